#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "onboarding/PasscodeField.h"
#include "onboarding/termsConditionDelegate.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class UITextFieldDiabledCP;

// The PIN screen: choose and confirm a PIN in registration (states 0, 1), log in (2), change
// the PIN from the settings (3 current, 5 new, 6 confirm) and choose a new PIN after a
// forgotten one (7, 8). There is no state 4. Digits arrive through a hidden number-pad field;
// four digits are checked 0.1 s after the fourth. Main thread only.
class PasscodeNewViewController : public BaseViewViewController,
                                  public plat::ui::TextFieldShouldBeginEditing,
                                  public plat::ui::TextFieldShouldChangeCharacters,
                                  public termsConditionDelegate {
public:
    static constexpr int64_t kMaximumAttemptsAlertTag = 100027;
    // The service's answer to a fingerprint login past her PIN's twelve hours.
    static constexpr int64_t kPinAskedCode = 4043;
    // The trivial PINs a new PIN must not be: equal digits and runs up or down (not wrapping
    // around from 9 to 0).
    static bool isTrivialPIN(const std::string& pin);

    PasscodeNewViewController();
    ~PasscodeNewViewController() override;

    int64_t selectScreen = 0;
    void setSelectScreen(int64_t screen) { selectScreen = screen; }

    std::shared_ptr<PasscodeField> passcodeView;
    std::shared_ptr<UITextFieldDiabledCP> dummyTextField;
    std::shared_ptr<plat::ui::Label> lblEnterPasscode;
    std::shared_ptr<plat::ui::Label> wrongPasswordLabel;
    std::shared_ptr<plat::ui::Button> forgotPINLabel;
    std::shared_ptr<plat::ui::Label> changePINLabel;
    std::shared_ptr<plat::ui::Label> lblSuggestion;
    std::shared_ptr<plat::ui::BarButtonItem> barButtonItem;
    std::shared_ptr<plat::ui::ImageView> imageViewSpalsh;
    plat::ui::TextField* txtTemp = nullptr;

    // The pending PIN and the accepted current PIN live only here, and are wiped when they go.
    std::string tempPasscodeString;
    std::string existingPIN;
    int64_t wrongAttempts = 0;
    bool isWebServiceCalling = false;
    bool isForTermsAccepted = false;
    std::string tempPassString;
    bool isGodirectlyPaymentScreen = false;
    bool isForBankID = false;
    bool isForBankIDMobile = false;
    // After a card proof: the card number as typed on the forgotten-PIN screen, masked
    // ("123456******7890").
    std::string maskedCardNo;

    // Why the session before ended when nobody asked to end it (the idle logout), shown on
    // the error line until an error of the entry takes its place.
    std::string strLogoutReason;
    void showLogoutReason(const std::string& text);

    // The entry as typed so far.
    const std::string& entry() const;
    // True from the start of a login attempt (fresh session, token, login) to its end.
    bool isLoginUnderWay() const { return loginUnderWay_; }

    // --- life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void initializeControls();

    // --- entry
    bool textFieldShouldBeginEditing(plat::ui::TextField& textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;
    void keyPressed(const std::string& digit);
    void ValidatethePINCode();
    void showKeyboard();
    void hideKeyBoard() override;
    void updatePasscodeScreen();

    // --- login
    void callTouchID();
    void loginUser();
    void loginFromTouchId(bool touch);
    void termsAcceptedWithSuccess(bool success) override;
    void navigateTohomeScreen();
    void gotoHomeScreen();
    void showDefaultImage();

    // --- PIN creation and change
    void addPIN();
    void validateCurrentPIN();
    void updatePIN();

    // --- new PIN after a forgotten one: the proof of the forgotten-PIN screen and the new PIN
    void reactivateProfileByBankID();
    void reactivateProfileByCard();

    // --- buttons, alerts and observers
    void ForgotPin();
    void cancelButtonAction();
    void backButtonClickForHome() override;
    void showForgotPasscodeButton();
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    void removeMemory() override;
    void removeAllnotificaton();

private:
    using Reply = std::function<void(const std::optional<plat::net::HttpResponse>&, const std::optional<std::string>&,
                                     const std::optional<plat::net::HttpError>&)>;
    void runUnderFreshSession(std::function<void()> step);
    // Starts a login attempt under the fresh-session rule unless one is under way already.
    bool startLogin(bool touch);
    void sendLogin(bool touch);
    void loginAnswer(const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
                     const std::optional<plat::net::HttpError>& error, const std::string& nextPayloadKey);
    void loginSucceeded(const class LoginP2PUserParser& reply, const std::string& lockScreenToken,
                        const std::string& nextPayloadKey);
    void loginFailedWithCode(int64_t code);
    // Ends an attempt that failed before its answer: the flag, the indicator, the keyboard.
    void endLoginAttempt();
    void clearEntry();
    void redraw();
    void showError(const std::string& text);
    // A new PIN refused locally: the key's text on the error line, the entry cleared.
    void refuseEntry(const char* key);
    void acceptFirstEntry(int64_t nextState, const std::string& prompt);
    void mismatch(int64_t backState);
    bool transportFailed(const std::optional<plat::net::HttpResponse>& response,
                         const std::optional<plat::net::HttpError>& error);
    void observeLoginFailures();
    void reactivationSucceeded();
    std::shared_ptr<PasscodeNewViewController> self();

    bool loginUnderWay_ = false;
};

}  // namespace tovan
