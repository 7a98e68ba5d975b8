#pragma once
#include <memory>
#include <string>

#include "p2p/P2PPaymentInfo.h"
#include "p2p/d3SecurevalidationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "shell/BaseViewViewController.h"
#include "ui/PaymentSourceCardPopOver.h"
#include "ui/PaymentSourceCardPopover_delegate.h"

namespace tovan {

// The confirmation screen of a person-to-person payment or request: the counterpart, a
// preview row with amount and message, the fee and (to send or pay) the card, which the card
// picker changes. Pay approves the payment or sends the request; when the card issuer asks
// for it the 3-D Secure page comes first and authenticate completes the payment. The flow
// then opens the conversation or closes. Every opening starts with the profile's default
// card; a payment with no card, or with an expired one, is never sent. Main thread.
class P2PProcessViewController : public BaseViewViewController,
                                 public PaymentSourceCardPopoverSelectCardDetail,
                                 public PaymentSourceCardPopoverDisMissCardInfoView,
                                 public d3SecurevalidationDelegate,
                                 public plat::ui::TableViewDataSource,
                                 public plat::ui::TableViewDelegate,
                                 public plat::ui::TableViewHeightForRowAtIndexPath {
public:
    static constexpr int64_t kExpiredCardAlertTag = 23232;
    static constexpr double kPickerFade = 0.3;

    std::shared_ptr<P2PPaymentInfo> processTransaction;
    void setProcessTransaction(std::shared_ptr<P2PPaymentInfo> payment) { processTransaction = std::move(payment); }

    // --- views
    std::shared_ptr<plat::ui::ImageView> imgUser;
    std::shared_ptr<plat::ui::Label> lblUserName;
    std::shared_ptr<plat::ui::Label> lblMobileNumber;
    std::shared_ptr<plat::ui::TableView> previewTable;
    std::shared_ptr<plat::ui::Button> btnPay;
    std::shared_ptr<plat::ui::Label> lblFee;
    std::shared_ptr<plat::ui::View> cardView;
    std::shared_ptr<plat::ui::Button> btnCard;
    std::shared_ptr<plat::ui::ImageView> imgUpArrow;
    std::shared_ptr<PaymentSourceCardPopOver> paymentSourcePopover;

    ~P2PProcessViewController() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;

    // --- actions
    void makePayment();
    void showPaymentCard();
    void backButtonClickForHome() override;

    // --- card picker
    void selectCardDetail(const std::shared_ptr<CardInfoBO>& card) override;
    void disMissCardInfoView() override;
    void removePaymentSourcePopoverView() override;
    void showExpireCardmessage();

    // --- payment
    void processTransactonResponse(const std::shared_ptr<Response>& response);
    void navigateTo3durlPage(const std::string& url);
    void d3SecureValidationSucceedWithTransactionID(bool succeeded, const std::string& transactionId) override;
    void autheticateStatus(bool outcome);
    void processAuthenticateReponseResponseInfo(const std::shared_ptr<ResponseInfo>& info);
    void navigateToTransactionHistory();
    void dismissViewController();
    void navigateTransactionHistoryPage();

    // The preview row's height: the message in the row font within the screen width less 58
    // points, plus 73.
    double previewRowHeight();

    // --- preview table
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(
        plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;

private:
    bool paysWithCard() const;
    void showSelectedCard();
    void updateUserInfo();

    std::shared_ptr<void> imageListener_;
};

}  // namespace tovan
