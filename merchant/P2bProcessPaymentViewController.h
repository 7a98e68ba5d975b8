#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "merchant/P2BTransactionBMO.h"
#include "onboarding/bankIDValidationDelegate.h"
#include "p2p/d3SecurevalidationDelegate.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "shell/BaseViewViewController.h"
#include "ui/PaymentSourceCardPopover_delegate.h"

namespace tovan {

class CardInfoBO;
class LazypicView;
class PaymentProgressView;
class PaymentSourceCardPopOver;

// The one screen on which the user pays a merchant, whatever the kind: a direct payment, a
// merchant's request or checkout, an invoice, a mini-store order, a request handed over by
// another application, a shop terminal's payment. It shows merchant, amount, message, order
// id, fee and card, pays through the payment object (approve, the card issuer's check when
// asked, authenticate) and leads to the receipt; a failure turns it into a failure view whose
// tap leads on by outcome and kind. Also the invoice's due state and scheduling, the card
// test, and declining. Main thread.
//
// A payment whose transaction the service reports as no longer pending (paid, rejected,
// refunded, archived, expired) is refused before anything is sent.
class P2bProcessPaymentViewController : public BaseViewViewController,
                                        public bankIDValidationDelegate,
                                        public d3SecurevalidationDelegate,
                                        public NavigateToTransactionHistory,
                                        public PaymentSourceCardPopoverSelectCardDetail,
                                        public PaymentSourceCardPopoverDisMissCardInfoView {
public:
    static constexpr int64_t kCardAlertTag = 23232;

    P2bProcessPaymentViewController();
    ~P2bProcessPaymentViewController() override;

    std::shared_ptr<P2BTransactionBMO> transactionInProcess;
    void setTransactionInProcess(std::shared_ptr<P2BTransactionBMO> transaction) {
        transactionInProcess = std::move(transaction);
    }

    // --- state
    int64_t paymentProcessStatus = 0;
    bool isBankIdRequired = false;
    bool bankIdRequiredValidateInApp = false;
    bool isPaymentScheduled = false;
    bool invoiceSecureURLLoadingInAction = false;
    std::shared_ptr<PaymentSourceCardPopOver> popOverPaymentSource;
    std::shared_ptr<plat::Timer> timeOutInstore;
    bool isInstoreTransactionTimeOut = false;

    // --- views
    std::shared_ptr<LazypicView> merchantImage;
    std::shared_ptr<plat::ui::ImageView> merchantImagebackground;
    std::shared_ptr<plat::ui::Label> merchantName, merchantSerialNumber;
    std::shared_ptr<plat::ui::Label> transacationAmount, transctionFee, transactionMessage, orderIdLable;
    std::shared_ptr<plat::ui::Button> btnPay;
    std::shared_ptr<plat::ui::View> viewPaymentSource;
    std::shared_ptr<plat::ui::Button> btnSelectPaymentSource;
    std::shared_ptr<plat::ui::ImageView> imageBackground, imgUpArrow;
    double leftSpacingBtn = 0;
    std::shared_ptr<plat::ui::View> paymentFailureView;
    std::shared_ptr<plat::ui::ImageView> failureImage;
    std::shared_ptr<plat::ui::Label> paymentFailureReason;
    std::shared_ptr<plat::ui::Button> failureButton;
    std::shared_ptr<PaymentProgressView> dotAminationView;
    std::shared_ptr<plat::ui::View> invoiceView;
    double invoiceInfoHeight = 0;
    std::shared_ptr<plat::ui::Label> dueDateText, dueDateValue, expireInvoiceText, originalInvoiceText;
    std::shared_ptr<plat::ui::View> originalInvoiceView;
    std::shared_ptr<plat::ui::Switch> scheduleDueDateSwitch;
    double switchWidthConstant = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // --- presentation
    void showNavigationBarEntity();
    void showBackButton();
    void loadMerchantInfo();
    void loadPaymentInfo();
    void updateDesignScreen();
    void showAndHidePayButton(bool hide);

    // --- paying
    void btnPayClickTouchUpInsight();
    void startPaymentProcess();
    void makePaymentStartAnimation(const std::string& status);
    void processApprovePaymentResponce(const std::shared_ptr<Response>& response);
    void navigate3dSecurePage();
    // The card issuer's page reports its outcome here (YES checked, NO cancelled).
    void d3SecureValidationSucceedWithTransactionID(bool succeeded, const std::string& transactionId) override;
    void autheticateTransactionProcessPayment(bool succeeded);
    void processAutheticateResponce(const std::shared_ptr<Response>& response);
    void processSuccessPayment();
    void saveTransactionMerchantTodatabase();
    void screenFlowAfterSucessPayment();
    void processSucessInappTrasnaction();
    void screenFlowForInappTransaction();
    void errorWhileProcessingTransaction(const std::shared_ptr<Response>& response);

    // --- the failure view and where its tap leads
    void processFailurePaymentWithReasonOfError(const std::string& status, const std::string& reason);
    void tapOnPaymentFailed(plat::ui::GestureRecognizer& recognizer);
    void processFailTransactionForP2BSendMoney();
    void processFailedTransactionForMinistore();
    void processInappPaymentFailTransaction();
    void timeOutFunctionCall();

    // --- BankID step-up
    void showBankIdAutheticationForPendingTransaction();
    void showAlertForBankIdAuthetication();
    void bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) override;

    // --- where the screen leads
    void navigateTransactionDetail();
    void navigateToTransactionHistory() override;
    void navigateToMiniStoreReceipt();
    void navigateToHomeScreen();
    void backButtonClickForHome() override;
    void removeInstoreTimeOut();

    // --- the in-store part's hooks
    // Shows the screen for the in-store payment's current state.
    void instoreTransactionUpdate();
    bool instoreTransactonfail();
    // The wait for the terminal's amount.
    void connetTerminal();
    void transactionAvailableForInstore() override;
    void terminalError(unsigned reason) override;
    void instoreWebserviceError(const std::shared_ptr<ResponseInfo>& info) override;
    void startInstoreTimeOut();
    void timeOutInstoreTransaction();

    // --- invoices
    void loadInvoiceDetailsUI();
    void loadOverDueInvoicePaymentUI();
    void loadExpiredInvoicePaymentUI();
    void loadScheduledPaymentUI();
    void updateConfirmationForScheduledPayment();
    void schedulePaymentSwitchValueChanged(plat::ui::Switch& control);
    void initiateSchedulePayment();
    void processSchedulePaymentResponse(const std::shared_ptr<Response>& response);
    void navigateToHome();
    void loadInvoiceDetail();
    void processLoadInvoiceURLResponse(const std::shared_ptr<Response>& response);
    // Only web addresses are opened for an invoice document.
    static bool isWebAddress(const std::string& url);

    // --- card choice
    void showPaymentCard();
    void selectCardDetail(const std::shared_ptr<CardInfoBO>& card) override;
    void disMissCardInfoView() override;
    void removePaymentSourcePopoverView() override;
    bool isPossibleToMakeCurrentTransactionFromSelectedCard(const std::shared_ptr<CardInfoBO>& card);
    void showSelectedCard(const CardInfoBO& card);
    bool isCardExpiryReached(const CardInfoBO& card) const;
    std::string getFormattedTextForScheduledPaymentFailureScenarioForCard(const CardInfoBO& card) const;

    // --- declining
    void rejectTransaction();
    void removeInvoiceTransaction();
    void cancelInAppPayment();
    void cancelInstoreTransaction();
    void cancelMiniStoreTransaction();
    void rejectTransactionRequest();
    void processRejectTrasnactionRequestResponce(const std::shared_ptr<Response>& response);
    void navigateAfterRejectTransaction();
    void processInvoiceRemoveTransactionError();

    // The transaction is no longer waiting for the user (paid, refused, archived, expired).
    bool isAlreadyServed() const;
    // Tells the user so, and answers true, when the transaction is no longer waiting.
    bool refusedAsAlreadyServed();

private:
    template <class F>
    auto weakly(F f);
    void addBarButton(bool left, const std::string& title, void (P2bProcessPaymentViewController::*action)());
    void closeWhatCoversThePayment();
    void addFailureTap();
    void removeFailureTaps();
    bool observesTimeOut_ = false;
    std::vector<std::shared_ptr<plat::ui::GestureRecognizer>> failureTaps_;
    // The screen left while its failure view waited for a tap.
    bool failureTapAwaited_ = false;
    // The service's answer to an in-store end: a payment the operator paid already is shown
    // with its receipt, not as ended.
    void instoreEndAnswered(const std::shared_ptr<Response>& reply);
    // An approve (or its 3-D Secure check) is out; its answer shows what became of it.
    bool approving_ = false;
};

}  // namespace tovan
