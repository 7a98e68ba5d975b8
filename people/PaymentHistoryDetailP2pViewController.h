#pragma once
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "shell/BaseViewViewController.h"
#include "ui/LazypicView.h"

namespace plat {
class Image;
}

namespace tovan {

class P2PPaymentInfo;

// The receipt of one money movement between the user and a person: who, when, how much, the
// fee, the message, the status, and the card that paid or the account that received. It lays
// out what it is given (the counterpart and the transaction with its details) and can share
// itself as a JPEG picture; it makes no request of its own.
class PaymentHistoryDetailP2pViewController : public BaseViewViewController {
public:
    static constexpr const char* kStoryboard = "P2PPayment";
    static constexpr const char* kIdentifier = "PaymentHistoryDetailP2pViewController";

    std::shared_ptr<P2PPaymentInfo> transctionDetail;
    void setTransctionDetail(std::shared_ptr<P2PPaymentInfo> detail) { transctionDetail = std::move(detail); }

    std::shared_ptr<plat::ui::ScrollView> scrTransactionDetail;  // everything that is shared
    std::shared_ptr<plat::ui::ImageView> bgImage;
    std::shared_ptr<LazypicView> userImage;
    std::shared_ptr<plat::ui::Label> receiverName, mobileNumber, transactionId, transactionDate, amount,
        transactionFee, TransactionMessage, transactionTitle, trasnactionStatus, creditedAmountTitle, paymentInfo;
    std::shared_ptr<plat::ui::ImageView> cardInfo;
    std::shared_ptr<plat::ui::LayoutConstraint> cardImageWidth, cardImageHeight;
    std::shared_ptr<plat::ui::Button> shareButton;

    void viewDidLoad() override;
    void designScreen();
    void designUserInfo();
    void designTrasnactionInfo();
    // The scheme's small logo name ("logo_visa_small", "logo_mastercard_small"), or "".
    static std::string getCardType(const std::string& scheme);
    void shareReceipt();
    void backButtonClickForHome() override;

    // The last picture shared from any receipt, until the next share replaces it.
    static std::shared_ptr<plat::Image>& capturedScreen();
    // "1234.56.78901": a point after the 4th and the 6th digit of a number of 10 or more.
    static std::string accountNumberText(const std::string& account);

private:
    static constexpr double kMessageTop = 296;
    // The part of the message's width its lines are counted on (see layOutBelowMessage).
    static constexpr double kMeasuredWidthShare = 0.8;
    void buildViews();
    void layOutBelowMessage();
    // Keeps the picture listener of the person shown.
    std::shared_ptr<void> imageListener_;
};

// Registers the screens of the people subsystem that are built here.
void registerPeopleScreens();

}  // namespace tovan
