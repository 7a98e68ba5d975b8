#pragma once
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "ui/LazypicView.h"

namespace tovan {

class SplitSettlementBO;

// One settlement row: who owes whom how much over a back layer with the send button (left)
// and the request button (right). Only a row the user can act on slides open, to the right
// to pay, to the left to request. Every gesture of the cell is told to the pivot through
// kGestureNotification.
class SettlementTableViewCell : public plat::ui::TableViewCell {
public:
    static constexpr const char* kGestureNotification = "gestureFunctionClick";
    static constexpr const char* kGestureKey = "gesture";
    static constexpr const char* kCloseRequest = "closeCellIfopen";
    static constexpr double kButtonWidth = 70;

    SettlementTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width,
                            float height);
    ~SettlementTableViewCell() override;

    std::shared_ptr<plat::ui::View> viewBackView;
    std::shared_ptr<plat::ui::View> viewFrontView;
    std::shared_ptr<plat::ui::Button> btnSend;
    std::shared_ptr<plat::ui::Button> btnRequest;
    std::shared_ptr<LazypicView> imgUserFrom;
    std::shared_ptr<LazypicView> imgUserTo;
    std::shared_ptr<plat::ui::Label> lblFrom;
    std::shared_ptr<plat::ui::Label> lblTo;
    std::shared_ptr<plat::ui::Label> lblOwe;
    std::shared_ptr<plat::ui::Label> lblPrice;
    std::shared_ptr<plat::ui::Label> lblSwipetosettle;

    // Fits the swipe recognizers and the placeholder discs to the row.
    void addOrRemoveGesture(const SplitSettlementBO& row);
    // Shows the drawer's button that the front view at this x reveals: send when it slid
    // right, request when it slid left, neither when the drawer is closed (0).
    void showDrawerButton(double frontX);
    void addGesturetforSend();
    void addgestureForRequest();

    void touchesBegan(const std::vector<plat::ui::Touch>& touches, const plat::ui::Event& event) override;

private:
    void postNotification(plat::ui::GestureRecognizer& recognizer);
    static void showPlaceholder(plat::ui::Label& label, LazypicView& disc, const std::string& text);
    std::shared_ptr<plat::ui::Label> CreatAlableWithFrame(plat::ui::Rect frame, const std::string& title,
                                                          plat::ui::TextAlignment alignment, plat::ui::Color color,
                                                          plat::ui::Font font);
    std::shared_ptr<plat::ui::Button> makeButton(plat::ui::Rect frame, plat::ui::Color color, const std::string& title,
                                                 const std::string& image);
};

}  // namespace tovan
