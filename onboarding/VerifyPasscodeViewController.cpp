/*
 * Confirms a four-digit PIN and stores the token that comes back. A text field of zero size brings
 * up the keyboard, but its delegate refuses each edit and appends the digits to the string of
 * passcodeView, which shows them as dots. The fourth digit sets verifying_ and starts the check
 * through TouchId; the answer releases verifying_ and either stores the token and leaves, or shows
 * an error and wipes the entry. The forgotten PIN button leads to another screen, for which a
 * channel may have to be opened first.
 */
#include "onboarding/VerifyPasscodeViewController.h"

#include "core/Localized.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/DelegateChannel.h"
#include "core/net/Response.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/ForGotPinViewController.h"
#include "onboarding/RegistrationForm.h"
#include "onboarding/TouchId.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

constexpr int64_t kProfileLocked = 4046;
constexpr int64_t kAnalyticsParameter = 11;

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }

std::shared_ptr<plat::ui::Label> makeLabel(Rect frame, const std::string& text, const char* font, double size,
                                           Color color) {
    auto label = std::make_shared<plat::ui::Label>(frame);
    label->setText(text);
    label->textAlignment = plat::ui::TextAlignment::Center;
    label->font = Font::fontWithNameSize(font, size);
    label->textColor = color;
    return label;
}

}  // namespace

VerifyPasscodeViewController::VerifyPasscodeViewController() { storyboardIdentifier = "VerifyPasscodeViewController"; }

// The view is shared and may outlive this screen, so the digits are wiped here and not left to its
// release. It is null if the view was never loaded.
VerifyPasscodeViewController::~VerifyPasscodeViewController() {
    if (passcodeView) RegistrationForm::wipe(passcodeView->mutablePasscode);
}

// Returns a reference, so the case without a dots view needs a string that outlives the call: the
// static empty one. Callers can ask for the size before the controls exist.
const std::string& VerifyPasscodeViewController::entry() const {
    static const std::string none;
    return passcodeView ? passcodeView->mutablePasscode : none;
}

void VerifyPasscodeViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    initializeControls();
}

void VerifyPasscodeViewController::initializeControls() {
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    // The callbacks end up in the navigation item and a button that this screen owns. They hold it
    // weakly, since a strong capture would keep the screen alive for good and its destructor would
    // never wipe the PIN.
    auto call = [weak](void (VerifyPasscodeViewController::*action)()) {
        return [weak, action] {
            if (auto self = std::dynamic_pointer_cast<VerifyPasscodeViewController>(weak.lock())) (self.get()->*action)();
        };
    };
    navigationItem.setLeftBarButtonItem(plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L("CANCEL_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain,
        [action = call(&VerifyPasscodeViewController::cancelButtonClicked)](plat::ui::BarButtonItem&) { action(); }));
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("CONFIRM_PIN"), true, false);

    // The field has no size and is never seen, but it has to be in the view tree to take the focus
    // and open the keyboard.
    dummyTextField = std::make_shared<UITextFieldDiabledCP>(Rect{0, 0, 0, 0});
    dummyTextField->secureTextEntry = true;
    dummyTextField->keyboardType = plat::ui::KeyboardType::NumberPad;
    dummyTextField->autocorrectionType = plat::ui::TextAutocorrectionType::No;
    dummyTextField->accessibilityIdentifier = "pinEntry";
    // The digits live in the dots view; the field is listed as holding as many.
    dummyTextField->heldSecureLength = [weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this())] {
        auto s = std::dynamic_pointer_cast<VerifyPasscodeViewController>(weak.lock());
        return s ? s->entry().size() : size_t{0};
    };
    dummyTextField->delegate = this;
    view()->addSubview(dummyTextField);

    const Rect bounds = view()->bounds();
    const double width = bounds.size.width;
    const std::string type = delegate().iPhoneType;
    // The other controls are placed relative to this value, so they move together. With 170 the
    // title starts at 110, the dots at 170, the error at 220 and the forgotten PIN button at 265.
    const double dotsTop = type == "iPhone4s" ? 110 : type == "iPhone5s" ? 140 : 170;

    lblEnterPasscode = makeLabel({20, dotsTop - 60, width - 40, 40}, L("ENTER_PIN_TITLE"), "FedraSansStd-Light", 18,
                                 Color::blackColor());
    lblEnterPasscode->adjustsFontSizeToFitWidth = true;
    view()->addSubview(lblEnterPasscode);

    passcodeView = std::make_shared<PasscodeField>();
    passcodeView->initialize();
    // Centres the dots: at a width of 320 the left edge is (320 - 193) / 2 = 63.5.
    passcodeView->setFrame({(width - 193) / 2, dotsTop, 193, 40});
    passcodeView->backgroundColor = Color::rgb255(249, 249, 249);
    passcodeView->layer.masksToBounds = true;
    passcodeView->accessibilityIdentifier = "pinDots";
    view()->addSubview(passcodeView);

    wrongPasswordLabel = makeLabel({20, dotsTop + 50, width - 40, 40}, "", "FedraSansStd-Light", 13,
                                   Color::rgb255(224, 0, 118));
    wrongPasswordLabel->numberOfLines = 2;
    wrongPasswordLabel->accessibilityIdentifier = "pinError";
    // Stays hidden until a check fails. loadForgotControl reads this flag too, so showing the
    // label for another purpose affects which state that screen opens in.
    wrongPasswordLabel->hidden = true;
    view()->addSubview(wrongPasswordLabel);

    forgotPINLabel = std::make_shared<plat::ui::Button>(Rect{20, dotsTop + 95, width - 40, 30});
    forgotPINLabel->setTitleForState(L("FORGOT_PIN_TEXT"), plat::ui::ControlState::Normal);
    forgotPINLabel->setTitleColorForState(Color::rgb255(0, 114, 114), plat::ui::ControlState::Normal);
    forgotPINLabel->exclusiveTouch = true;
    forgotPINLabel->addTargetActionForControlEvents(
        this, [action = call(&VerifyPasscodeViewController::ForgotPin)](plat::ui::Control&) { action(); },
        plat::ui::ControlEvents::TouchUpInside);
    view()->addSubview(forgotPINLabel);
}

void VerifyPasscodeViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    // The status bar style belongs to the whole application, so viewWillDisappear sets it to 1
    // again, whatever it was before this screen.
    plat::ui::Application::sharedApplication().statusBarStyle = 0;
    showKeyboard();
}

void VerifyPasscodeViewController::viewDidAppear(bool animated) {
    BaseViewViewController::viewDidAppear(animated);
    // The request made in viewWillAppear does nothing if the field had no window at that moment;
    // this one covers that case. It is left out while an external payment is waiting or the user
    // is logged in, so the keyboard is not asked for again then.
    if (!delegate().objExternalPaymentRequest && !delegate().objExternalPaymentP2p && !delegate().isUserLogin)
        showKeyboard();
}

void VerifyPasscodeViewController::viewWillDisappear(bool animated) {
    BaseViewViewController::viewWillDisappear(animated);
    plat::ui::Application::sharedApplication().statusBarStyle = 1;
}

// --- keys

bool VerifyPasscodeViewController::textFieldShouldBeginEditing(plat::ui::TextField& textField) {
    txtTemp = &textField;
    return true;
}

bool VerifyPasscodeViewController::textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField&,
                                                                                           plat::ui::Range,
                                                                                           const std::string& string) {
    // The entry lives in the dots view alone: the hidden field never holds a digit, and keys
    // beyond the fourth wait for the answer to the four already sent.
    if (string.empty()) {
        // An empty replacement string means a deletion. It is carried out on the digits in the
        // dots view, as the field has none to delete.
        backspaceButtonClicked();
        return false;
    }
    const bool digits = string.find_first_not_of("0123456789") == std::string::npos;
    // Input is taken whole or not at all: with "12" entered, "34" fits, while "345" would make
    // five and is refused entirely.
    if (!digits || verifying_ || entry().size() + string.size() > 4) return false;
    keyPressed(string);
    if (entry().size() == 4) {
        // Set before the delay and not when the check starts, so that no key or backspace in that
        // tenth of a second can change the four digits. The delay also gives the fourth dot time
        // to be drawn.
        verifying_ = true;
        auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
        plat::dispatchMainAfter(0.1, [weak] {
            if (auto self = std::dynamic_pointer_cast<VerifyPasscodeViewController>(weak.lock()))
                self->ValidatethePINCode();
        });
    }
    passcodeView->setNeedsDisplay();
    return false;
}

// Appends without any check; the caller has already made sure of digits, length and verifying_.
void VerifyPasscodeViewController::keyPressed(const std::string& digit) { passcodeView->mutablePasscode += digit; }

void VerifyPasscodeViewController::backspaceButtonClicked() {
    // Removing a digit now would leave fewer than four for the check that is already scheduled.
    if (verifying_) return;
    if (!passcodeView->mutablePasscode.empty()) passcodeView->mutablePasscode.pop_back();
    passcodeView->setNeedsDisplay();
}

void VerifyPasscodeViewController::showKeyboard() {
    // The field is in the window once the appearance has run.
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    // Waits for a later turn of the main queue. By then the screen may be gone or its field
    // outside a window, and in both cases nothing happens.
    plat::dispatchMainAsync([weak] {
        auto self = std::dynamic_pointer_cast<VerifyPasscodeViewController>(weak.lock());
        if (self && self->dummyTextField && self->dummyTextField->window()) self->dummyTextField->becomeFirstResponder();
    });
}

void VerifyPasscodeViewController::hideKeyBoard() {
    // txtTemp is set when editing begins, so it is null if the field never had the focus.
    if (txtTemp && txtTemp->isFirstResponder()) txtTemp->resignFirstResponder();
}

void VerifyPasscodeViewController::updatePasscodeScreen() { showKeyboard(); }

// The dots are drawn from the string, so wiping it needs a redraw to show.
void VerifyPasscodeViewController::clearEntry() {
    RegistrationForm::wipe(passcodeView->mutablePasscode);
    passcodeView->setNeedsDisplay();
}

// --- verification

void VerifyPasscodeViewController::ValidatethePINCode() {
    // No request is sent without four digits, so no answer would come to release verifying_;
    // without this the keys would stay blocked.
    if (entry().size() != 4) {
        verifying_ = false;
        return;
    }
    Utils::checkNetworkConnection();
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    TouchId::authenticateTouchIdWithPINWithCompletionHandler(entry(), [weak](std::shared_ptr<Response> response) {
        if (auto self = std::dynamic_pointer_cast<VerifyPasscodeViewController>(weak.lock()))
            self->verificationAnswered(response);
    });
}

// Handles both outcomes of the check. A missing response, a result of another type and a token
// that is empty or does not decrypt all take the failure path below.
void VerifyPasscodeViewController::verificationAnswered(const std::shared_ptr<Response>& response) {
    // Released before anything else, so every way out of this method lets the user type again.
    verifying_ = false;
    auto result = response ? std::dynamic_pointer_cast<TouchId>(response->result) : nullptr;
    if (response && response->isSuccess() && result) {
        // Only a token that decrypts is stored; anything else is a failed verification.
        const auto token = Utils::decryptData(result->touchIdToken);
        if (token && !token->empty()) {
            // The token is in the keychain before the notification goes out, so observers that
            // look for it find it. The entry is wiped before the screen is popped.
            Utils::setTouchIdTokenInKeychain(*token);
            clearEntry();
            plat::NotificationCenter::defaultCenter().post("TouchEnabled");
            pop();
            return;
        }
    }
    const std::string responseCode = response && response->responseInfo ? response->responseInfo->responseCode : "";
    // A response that reports success but brought no usable token is shown as error 0 and not
    // under its own response code, which would belong to a success.
    const int64_t code = response && response->isSuccess() ? 0 : plat::loose::integerValue(responseCode);
    // A locked profile does not end the handling: after the message and the logout, the label is
    // still filled and the entry wiped as for other failures.
    if (code == kProfileLocked) {
        Utils::showErrorMessage(kProfileLocked);
        AppDelegateExtension::sharedManager().logoutApplication();
    }
    wrongPasswordLabel->setText(Utils::getErrorMessage(code));
    wrongPasswordLabel->hidden = false;
    clearEntry();
}

// --- navigation

void VerifyPasscodeViewController::pop() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void VerifyPasscodeViewController::cancelButtonClicked() { pop(); }

void VerifyPasscodeViewController::backButtonClickForHome() { pop(); }

void VerifyPasscodeViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView,
                                                                 int64_t buttonIndex) {
    // Button 1 leaves the screen; another index keeps the user here with the entry unchanged.
    if (buttonIndex == 1) pop();
}

void VerifyPasscodeViewController::ForgotPin() {
    delegate().checkConnectivityAndSendSyncOrAsyncDataToWatch({{"dataType", "keyPress"}});
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Login", "Forgot pin", kAnalyticsParameter);
    const std::string token = Utils::getTokenID();
    // A token id that is set and differs from the auth token is enough to go straight on. If it is
    // empty or equal to the auth token, a channel is opened first and the screen is loaded from
    // its callback, provided this one still exists.
    if (!token.empty() && token != Utils::getAuthToken()) {
        loadForgotControl();
        return;
    }
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    DelegateChannel::openChannelforDHA([weak] {
        if (auto self = std::dynamic_pointer_cast<VerifyPasscodeViewController>(weak.lock())) self->loadForgotControl();
    });
}

void VerifyPasscodeViewController::loadForgotControl() {
    auto forgot = std::dynamic_pointer_cast<ForGotPinViewController>(
        instantiateShellScreen("MainStoryboard", "ForGotPinViewController"));
    if (!forgot) return;
    // The lock is recognised by the visible error text, as no separate flag is kept. Changing how
    // that text is produced, or the localized string, changes the result: 1 opens the screen for a
    // locked profile, 2 for the ordinary case.
    const bool locked = !wrongPasswordLabel->hidden && wrongPasswordLabel->text() == L("PROFILE_LOCKED_TEXT");
    forgot->setForgotScreen(locked ? 1 : 2);
    if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(forgot, true);
}

}  // namespace tovan
