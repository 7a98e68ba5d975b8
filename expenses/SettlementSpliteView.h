#pragma once
#include <memory>
#include <string>

#include "platform/ui/AlertView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"

namespace plat {
struct Notification;
}

namespace tovan {

class SplitSettlementBO;

// Told which settlement row the user pays or requests.
class SettlementSpliteView_delegate : public virtual plat::ui::Object {
public:
    virtual void meakeSettlementFroUser(const std::shared_ptr<SplitSettlementBO>& row) = 0;
};

// The settlement pivot of the group screen: the current group's settlement rows, or the
// empty-settlement row. A row the user pays slides open to the right onto its send button, a
// row the user receives (or, as admin, requests for another) to the left onto its request
// button; at most one row is open, and a reload closes it. A button hands the row to the
// delegate.
class SettlementSpliteView : public plat::ui::View,
                             public plat::ui::TableViewDataSource,
                             public plat::ui::TableViewDelegate,
                             public plat::ui::TableViewHeightForRowAtIndexPath,
                             public plat::ui::AlertViewClickedButtonAtIndex {
public:
    static constexpr double kRowHeight = 95;
    static constexpr int64_t kSendTagBase = 10000;
    static constexpr int64_t kRequestTagBase = 100000;

    explicit SettlementSpliteView(plat::ui::Rect frame) : plat::ui::View(frame) {}
    ~SettlementSpliteView() override;

    plat::ui::Weak<SettlementSpliteView_delegate> callbackSettlement;
    std::shared_ptr<plat::ui::TableView> tblSettlement;
    bool openCell = false;
    plat::ui::IndexPath pathSelectRow{0, 0};

    void setCallbackSettlement(SettlementSpliteView_delegate* delegate) { callbackSettlement = delegate; }
    void designSelfView();
    // Reloads from the current group's settlement rows.
    void updateSettlement();
    void removeMemory();
    void showMessageAlertMessageForSettlement() {}

    // "Kr 1 234,50": the amount text rounded to øre in exact decimal; "" for no number.
    static std::string displayAmount(const std::string& amount);

    void gestureClick(const plat::Notification& notification);
    void tapGestureClick(plat::ui::GestureRecognizer& recognizer);
    void cellSwipeRight(plat::ui::GestureRecognizer& recognizer);
    void cellSwipeLeft(plat::ui::GestureRecognizer& recognizer);
    void checkCellPrevioslyOpenOrNot();
    void btnSendtMoneyClick(int64_t tag);
    void btnRequestMoneyClick(int64_t tag);
    bool isRegisteredParticipant(const std::string& participantId) const;
    // The row is the one whose drawer is open.
    bool isOpenRow(int64_t row) const;

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    void alertViewClickedButtonAtIndex(plat::ui::AlertView&, int64_t) override {}

private:
    void slideOpen(plat::ui::GestureRecognizer& recognizer, double x);
    void slideClosed(const plat::ui::IndexPath& path, double duration);
};

}  // namespace tovan
