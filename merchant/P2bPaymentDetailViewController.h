#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "merchant/P2BTransactionBMO.h"
#include "merchant/PaymentReceptInfoView.h"
#include "platform/ui/Button.h"
#include "shell/BaseViewViewController.h"

namespace plat {
class Image;
}

namespace tovan {

class Response;

// The receipt of one merchant transaction: pushed by the payment screen after a payment and
// from a merchant's purchase history, presented for an in-store receipt. It fetches the
// current details, shows them in a receipt view, offers the check-out a transaction still
// needs, shares the receipt as a picture, opens the mini store's receipt page and the
// merchant's web site, and leaves by Done or Back as the transaction's kind says. Main thread.
class P2bPaymentDetailViewController : public BaseViewViewController,
                                       public PaymentReceptInfoViewGotoMerchantWebsite,
                                       public PaymentReceptInfoViewLoadMiniStoreReceipt,
                                       public PaymentReceptInfoViewClikOnLocationButton,
                                       public PaymentReceptInfoViewClickOnLoyaltyProgram {
public:
    static constexpr int64_t kCheckOutAlertTag = 456789;
    // Answers to a check-out of a transaction that has already been checked out.
    static constexpr const char* kAlreadyCheckedOutCodes[] = {"7012", "7013"};

    P2bPaymentDetailViewController();
    ~P2bPaymentDetailViewController() override;

    std::shared_ptr<P2BTransactionBMO> transactionBMO;
    void setTransactionBMO(std::shared_ptr<P2BTransactionBMO> transaction) { transactionBMO = std::move(transaction); }
    bool isCheckOutAvailable = false;
    std::shared_ptr<PaymentReceptInfoView> viewInappDetail;
    std::shared_ptr<plat::ui::Button> btnCheckOut;
    std::shared_ptr<plat::Image> capturedScreen;
    bool isMinistoreReceiptLoadedForSingleTime = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void callWebserviceForTransactionDetail();
    void processTransactionHistoryDetailsForResponse(const std::shared_ptr<Response>& response);
    void designScreen();
    void designScreenIfRecept(bool unused = false);
    void designCheckoutButton();
    void designShareButton();
    void checkOutInstore();
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    void callWebserviceForChekoutDate();
    void processCheckOutResponse(const std::shared_ptr<Response>& response);
    void shareReceipt();
    void loadMiniStoreReceipt() override;
    std::shared_ptr<plat::ui::ViewController> fetchMiniStoreReceiptViewController();
    // The mini store's receipt page of the transaction: its receipt address, the transaction
    // and how it was opened (1 from the payment's result, 0 from this screen).
    static std::shared_ptr<plat::ui::ViewController> miniStoreReceiptViewControllerForTransaction(
        const std::shared_ptr<P2BTransactionBMO>& transaction, int64_t presentationStyle);
    void gotoMerchantWebsite() override;
    void clikOnLocationButton() override {}
    void clickOnLoyaltyProgram() override {}
    void doneButtonClick();
    void backButtonClickForHome() override;
    void simpleBackButton(const std::string& title);
    void webserviceResponceWithServiceTag(const std::any& result, int64_t tag) override;

    // The transaction's kinds as this screen reads them.
    bool isMiniStorePurchase() const;
    bool needsCheckOut() const;
    bool isArchivedInvoice() const;
    // Whether fetched details are of the payment shown: the same transaction and, where both
    // name one, the same sale unit.
    bool isDetailsOfThisPayment(const P2BTransactionBMO& details) const;

private:
    void checkedOut();
    void dropReceiptView();
};

}  // namespace tovan
