#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/Object.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

class P2BTransactionBMO;

// Told which drawer button of a due row was tapped, with the row's index path.
class paymentTableCellDelegate : public virtual plat::ui::Object {
public:
    virtual void cellRightFirstButtonTappedForIndexPath(plat::ui::Button& button, const plat::ui::IndexPath& indexPath) = 0;
    virtual void cellRightSecondButtonTappedForIndexPath(plat::ui::Button& button, const plat::ui::IndexPath& indexPath) = 0;
};

// One row of the due list: the calendar box (when it is due, or expired, or archived), the
// merchant's name, the amount, a status text, the approval pill, the time of the request, and
// a drawer of one or two buttons (reject or remove, accept) under the row's main view, which
// slides left to uncover it. The drawer's buttons show only while it is open.
class P2PDuePaymentTableViewCell : public plat::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "invoiceCellIdentifier";

    P2PDuePaymentTableViewCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier);

    plat::ui::IndexPath cellIndexPath;
    int32_t cellRightDrawerWidth = 0;  // -140 both buttons, -70 the first only, 0 none
    bool isArchiveButtonVisible = false;
    plat::ui::Weak<paymentTableCellDelegate> delegate;

    std::shared_ptr<plat::ui::View> mainView;  // slides by cellRightDrawerWidth
    std::shared_ptr<plat::ui::Label> paymentNameLabel;
    std::shared_ptr<plat::ui::Label> paymentAmountLabel;
    std::shared_ptr<plat::ui::ImageView> calenderImageView;
    std::shared_ptr<plat::ui::Label> paymentDueDateLabel;
    std::shared_ptr<plat::ui::Label> paymentStatusLabel;
    std::shared_ptr<plat::ui::Label> duePaymentStatusLabel;
    std::shared_ptr<plat::ui::Label> transactionTimeStampLabel;
    std::shared_ptr<plat::ui::Button> rightFirstButton;
    std::shared_ptr<plat::ui::Button> rightSecondButton;

    void updateTableCellvalueWithIndexpath(const std::shared_ptr<P2BTransactionBMO>& row,
                                           const plat::ui::IndexPath& indexPath);
    void animateCellMainViewForArchiveButtonVisibility(bool open);
    void rightFirstButtonTapped();
    void rightSecondButtonTapped();

    void resetCellWithCellForTransaction(const P2BTransactionBMO& row);
    void updateCalenderViewForTransactionBMO(const P2BTransactionBMO& row);
    // "transactionDueBy" (the box's text), "transactionDueSatus", "calenderImage",
    // "paymentAmountLabelTextColor", "approvalLabelBGColor".
    struct CalendarData {
        plat::ui::AttributedString transactionDueBy;
        std::string transactionDueSatus;
        std::string calenderImage;
        plat::ui::Color paymentAmountLabelTextColor;
        plat::ui::Color approvalLabelBGColor;
    };
    static CalendarData retriveCalenderDataForTransaction(const P2BTransactionBMO& row);
    static plat::ui::AttributedString transactionPendingDaysForTransactionBMO(const P2BTransactionBMO& row);
    // " HH:mm" for a request of today, "dd.MM.yyyy" for an earlier day, "" without a time.
    static std::string transactionDateTimeFromTransactionBMO(const P2BTransactionBMO& row);
    struct PillSettings {
        std::string approvalstatusString;
        plat::ui::Color approvalLabelBGColor, approvalLabelBorderColor, approvalLabelTextColor;
    };
    void updateDuePaymentStatusLabel(const std::optional<PillSettings>& settings);
    void makeButtonImageAndTextCenterAllignWithButtonTitleImageNameAndBackGroundColor(plat::ui::Button& button,
                                                                                      const std::string& title,
                                                                                      const std::string& imageName,
                                                                                      plat::ui::Color colour);
};

}  // namespace tovan
