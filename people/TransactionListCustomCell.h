#pragma once
#include <any>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableViewCell.h"
#include "ui/LazypicView.h"

namespace tovan {

class P2BTransactionBMO;

// One row of the people tab (a P2PPaymentInfo: picture, name, preview, time, unread badge,
// pending mark) or of the purchases tab (a P2BTransactionBMO: merchant logo, name, preview,
// time, open requests), over a back face with the send, request, accept and reject buttons
// that a swipe uncovers. Each button's tag is its row's index plus the button's offset.
class TransactionListCustomCell : public plat::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "TransactionListCustomCell";
    static constexpr int64_t kSendTagOffset = 100;
    static constexpr int64_t kRejectTagOffset = 10000;
    static constexpr int64_t kAcceptTagOffset = 100000;
    static constexpr int64_t kRequestTagOffset = 10000000;
    static constexpr double kSwipeDuration = 0.4;
    static constexpr const char* kDefaultPicture = "tovan_contact";  // detail::kDefaultPersonPicture
    static constexpr const char* kMerchantPicture = "icnbusinessmain";

    // The cell as its layout resource builds it.
    explicit TransactionListCustomCell(plat::ui::TableViewCellStyle style = plat::ui::TableViewCellStyle::Default,
                                       std::string reuseIdentifier = kReuseIdentifier);

    std::shared_ptr<plat::ui::View> viewFront;
    std::shared_ptr<plat::ui::View> viewBack;
    // The front face's horizontal offset; 0 is closed.
    std::shared_ptr<plat::ui::LayoutConstraint> centerView;
    std::shared_ptr<LazypicView> userImage;
    std::shared_ptr<plat::ui::LayoutConstraint> heightImage;
    std::shared_ptr<plat::ui::LayoutConstraint> widthImage;
    std::shared_ptr<plat::ui::Label> userName;
    std::shared_ptr<plat::ui::Label> lastTransactionInfoLable;
    std::shared_ptr<plat::ui::Label> transactionTimeLabel;
    std::shared_ptr<plat::ui::View> unreadCountView;
    std::shared_ptr<plat::ui::Label> unreadCount;
    std::shared_ptr<plat::ui::ImageView> assosoryArrowImage;
    std::shared_ptr<plat::ui::View> pendIngTransaction;
    std::shared_ptr<plat::ui::Button> sendMoneybtn;
    std::shared_ptr<plat::ui::Button> requestMoneybtn;
    std::shared_ptr<plat::ui::Button> acceptMoneyRequest;
    std::shared_ptr<plat::ui::Button> rejectMoneyRequest;

    void awakeFromNib();
    // The picture: 50 points times the screen-height factor, round.
    void updateUserImageFrame();
    // Fills the cell for the row: a std::shared_ptr of P2PPaymentInfo or P2BTransactionBMO;
    // any other row only resets the cell.
    void updateTableCellvalueWithIndexpath(const std::any& row, const plat::ui::IndexPath& indexPath);
    // Moves the front face to the offset (points) over 0.4 s.
    void swipeCell(double offset);
    // The button's title above its icon.
    static void makeButtonImageAndTextCenterAllign(plat::ui::Button& button);
    // "TODAY" for a purchase of today, else its day "dd.MM.yyyy".
    static std::string transactionTimeForHistoryTabForTransaction(const P2BTransactionBMO& row);
    void updateTableCellImageHeight() {}

    void layoutSubviews() override;

private:
    // Keeps the picture listener of the person shown; a reused cell drops it.
    std::shared_ptr<void> imageListener_;
};

}  // namespace tovan
