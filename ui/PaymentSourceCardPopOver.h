#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/AccessibilityModal.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "ui/PaymentSourceCardPopover_delegate.h"

namespace tovan {

class CardInfoBO;

// The card picker: a full-screen overlay that dims what is below and shows a white panel
// with one row per card of the logged-in profile, a check mark on the card the payment uses.
// It only reports: a tapped row's card, or a tap on the dimmed area, to its owner, who
// closes it (the picker never removes itself). The card list is a copy taken when the
// overlay is built; later profile changes do not reach an open picker. It is modal: nothing
// beneath it takes a touch while it shows, and back reaches its owner as a tap outside does.
// Main thread.
class PaymentSourceCardPopOver : public plat::ui::View,
                                 public plat::ui::AccessibilityModal,
                                 public plat::ui::TableViewDataSource,
                                 public plat::ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 46;
    static constexpr const char* kCellIdentifier = "tableCellIndifier";

    explicit PaymentSourceCardPopOver(plat::ui::Rect frame) : View(frame) {}

    // Not owned: the owner sets it after building and clears it before removing the picker.
    plat::ui::Weak<PaymentSourceCardPopover_delegate> callBackSelectCard;

    // Builds the whole overlay for the profile's cards with the payment's card (or none).
    void designTableView(std::shared_ptr<CardInfoBO> selectedCard);
    // The dimmed area's button.
    void dismissButton();
    // Back (the escape gesture) while the picker is up: reported as a tap outside the panel.
    bool accessibilityPerformEscape() override;

    const std::vector<std::shared_ptr<CardInfoBO>>& cards() const { return cards_; }
    const std::shared_ptr<CardInfoBO>& selectedCard() const { return selectedCard_; }

    std::shared_ptr<plat::ui::View> backgroundView;
    std::shared_ptr<plat::ui::Button> backgroundButton;
    std::shared_ptr<plat::ui::View> panelView;
    std::shared_ptr<plat::ui::Label> titleLabel;
    std::shared_ptr<plat::ui::TableView> cardTableView;

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(
        plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;

private:
    std::vector<std::shared_ptr<CardInfoBO>> cards_;
    std::shared_ptr<CardInfoBO> selectedCard_;
};

}  // namespace tovan
