#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "merchant/P2BTransactionBMO.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/bankIDValidationDelegate.h"
#include "p2p/P2PPaymentInfo.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Object.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "shell/BaseViewViewController.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan {

// The screen that opened the amount screen for a merchant: its menu button goes back to the
// merchant's mini store.
class InitiatePaymentDelegate : public virtual plat::ui::Object {
public:
    virtual void loadMiniStore() = 0;
};

// The amount screen of every person-to-person payment (send, request, pay a request, a group
// settlement) and of a direct payment to a sale unit (merchant mode, when
// initiateP2bTransaction is set). The amount is whole kroner, at most six digits, kept as
// the typed text ("05" stays "05"); it is valid when its decimal value is above 0. The fee is
// asked for 0.5 s after the last valid edit (one request per pause). Next runs the
// blocked-counterpart and limit checks, then pushes the confirmation screen (or the merchant
// payment screen). Main thread.
class InitiatePaymentViewController : public BaseViewViewController,
                                      public CustomerProfileAlertViewTagWithClickedButtonAtIndex,
                                      public bankIDValidationDelegate,
                                      public plat::ui::TextFieldShouldChangeCharacters,
                                      public plat::ui::TextFieldShouldBeginEditing,
                                      public plat::ui::TextViewShouldBeginEditing,
                                      public plat::ui::TextViewShouldChangeText,
                                      public plat::ui::TextViewDidChange,
                                      public plat::ui::TextViewDidEndEditing {
public:
    static constexpr double kFeeDelay = 0.5;
    static constexpr size_t kMaxAmountDigits = 6;
    static constexpr size_t kMaxMessageLength = 511;  // UTF-16 units
    static constexpr int32_t kKeyboardNone = 3;
    static constexpr int32_t kKeyboardAmount = 1;
    static constexpr int32_t kKeyboardMessage = 2;

    InitiatePaymentViewController() = default;
    ~InitiatePaymentViewController() override;

    std::shared_ptr<P2PPaymentInfo> initiateP2PTransaction;
    std::shared_ptr<P2BTransactionBMO> initiateP2bTransaction;
    plat::ui::Weak<InitiatePaymentDelegate> initiatePaymentDelegate;
    bool isFromTransactionHistory = false;
    bool isFromSearchAndSendPaymentFlow = false;
    void setInitiateP2PTransaction(std::shared_ptr<P2PPaymentInfo> payment) { initiateP2PTransaction = std::move(payment); }
    void setInitiateP2bTransaction(std::shared_ptr<P2BTransactionBMO> payment) {
        initiateP2bTransaction = std::move(payment);
    }

    // --- screen state
    int32_t keyboardMode = kKeyboardNone;
    bool isNextPressed = false;
    bool isDeletion = false;
    std::shared_ptr<plat::Timer> feeTimer;

    // --- views
    std::shared_ptr<plat::ui::ScrollView> scrollView;
    std::shared_ptr<plat::ui::ImageView> imgUser;
    std::shared_ptr<plat::ui::Label> lblUserName;
    std::shared_ptr<plat::ui::Label> lblMobileNumber;
    std::shared_ptr<UITextFieldDiabledCP> txtAmount;
    std::shared_ptr<plat::ui::Label> lblKr;
    std::shared_ptr<plat::ui::Label> lblComma;
    std::shared_ptr<plat::ui::Label> lblDecimal;
    std::shared_ptr<plat::ui::Label> lblFee;
    // One line under the amount saying why a key was not taken; it stays until a deletion, so
    // that an amount typed with a refused key ("12,50" showing 1250) does not pass unnoticed.
    std::shared_ptr<plat::ui::Label> lblAmountHint;
    std::shared_ptr<plat::ui::View> messageView;
    std::shared_ptr<plat::ui::TextView> txtMessage;
    std::shared_ptr<plat::ui::Label> lblMessagePlaceholder;
    std::shared_ptr<plat::ui::Button> btnMenu;
    std::shared_ptr<plat::ui::LayoutConstraint> amountWidthConstraint;
    std::shared_ptr<plat::ui::LayoutConstraint> amountTrailingConstraint;
    std::shared_ptr<plat::ui::LayoutConstraint> messageHeightConstraint;
    std::shared_ptr<plat::ui::LayoutConstraint> messageBottomConstraint;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // --- actions
    void cancelButtonClicked();
    void nextButtonClick();
    void menuButtonTapped();
    void disMissViewControllerForNewPaymnet(bool animated);

    // --- amount and fee
    // True when the text, with "," read as "." and without its no-break grouping spaces, is a
    // decimal number above 0.
    static bool isValidAmount(const std::string& text);
    void textFieldChangeValue();
    void changeWidthofAmountfieldAtRuntime();
    void updateTransactionAmount();
    // Arms the delayed fee request (never for a person-to-person request).
    void getSurchargeFee();
    // Shows the fee while the field holds a valid amount.
    void getSurchargeFee(const std::string& fee);
    void fetchSurchargefeeForTransaction(bool navigateToProcess = false);
    void processSurchargeFeeP2PTransactionNavigateToPeocessController(const std::shared_ptr<Response>& response,
                                                                     bool navigate);
    void processSurchargeFeeP2BTransactionNavigateToPeocessController(const std::shared_ptr<Response>& response,
                                                                     bool navigate);
    void checkAmountLimitValidatonforSendMoney(const std::string& amount);
    void processTovanUserInfo(const std::shared_ptr<Response>& response);

    // --- next screens
    void navigateToP2PProcessController();
    void navigateP2BProcessViewController();

    // --- keyboard
    void showKeyBoard();
    void alertThenKeyboard(const std::string& message);
    void hideKeyBoard() override;
    void keyboardFrameDidChange(double keyboardHeight);

    // --- delegates
    void alertViewTagWithClickedButtonAtIndex(int64_t tag, int64_t buttonIndex) override;
    void bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;
    bool textFieldShouldBeginEditing(plat::ui::TextField& textField) override;
    bool textViewShouldBeginEditing(plat::ui::TextView& textView) override;
    bool textViewShouldChangeTextInRangeReplacementText(plat::ui::TextView& textView, plat::ui::Range range,
                                                        const std::string& text) override;
    void textViewDidChange(plat::ui::TextView& textView) override;
    void textViewDidEndEditing(plat::ui::TextView& textView) override;

private:
    bool isMerchantMode() const { return initiateP2bTransaction != nullptr; }
    int64_t personType() const { return initiateP2PTransaction ? initiateP2PTransaction->transactionType : 0; }
    // The stored amount of the payment (person or merchant).
    std::string storedAmount() const;
    void designScreen();
    void updateUserInfo();
    void configureMenuButton();
    void startByType();
    void refreshLimits();
    void layoutAmountRow();

    std::shared_ptr<void> imageListener_;
    uint64_t keyboardObserver_ = 0;
};

}  // namespace tovan
