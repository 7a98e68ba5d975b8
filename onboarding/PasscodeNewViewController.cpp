/*
 * Runs the four-digit PIN pad as a state machine on selectScreen: 2 logs in, 0 and 1 choose and
 * confirm a first PIN, 3, 5 and 6 change it, 7 and 8 replace a forgotten one. Digits pass through
 * a hidden text field into passcodeView's string, and the fourth schedules ValidatethePINCode,
 * which branches on the state. A login runs through startLogin, loginFromTouchId, sendLogin and
 * loginAnswer, with loginUnderWay_ marking an attempt in progress. A typed PIN is read from the
 * dots view when the request is built, so it must survive until then.
 */
#include "onboarding/PasscodeNewViewController.h"

#include <algorithm>
#include <array>


#include "core/Localized.h"
#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/DelegateChannel.h"
#include "core/net/ProfileServiceAccess.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilityServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "merchant/InterAppCommunicationManager.h"
#include "merchant/P2BTransactionBMO.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/ForGotPinViewController.h"
#include "onboarding/LoginP2PUserParser.h"
#include "onboarding/ReactiveProfileParser.h"
#include "onboarding/RegistrationForm.h"
#include "onboarding/TermConditonDetailViewController.h"
#include "onboarding/TouchId.h"
#include "onboarding/UpdatePINParser.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/security/SecretWipe.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/HomeTabBarController.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/UITextFieldDiabledCP.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

constexpr const char* kLaunchedFirstTimeKey = "Application Launched First Time";
constexpr int64_t kAnalyticsParameter = 11;

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }
AppDelegateExtension& coordinator() { return AppDelegateExtension::sharedManager(); }

// An empty string passes as well, since all_of is true for no elements. The text field handler
// therefore deals with the empty string, which means backspace, before it asks here.
bool isDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A payment request handed over by another application.
bool hasPendingInAppPayment() {
    // The request may be null, so it is tested before its type is read. No request, or one of a
    // type other than 22, counts as no pending payment.
    const auto& pending = delegate().objExternalPaymentRequest;
    return pending && pending->merchantTransactionType == 22;
}

// Builds a label without adding it to a view. The caller decides that, which is how changePINLabel
// can serve as keyboard accessory while the other labels become subviews.
std::shared_ptr<plat::ui::Label> makeLabel(Rect frame, const std::string& text, double size, Color color) {
    auto label = std::make_shared<plat::ui::Label>(frame);
    label->setText(text);
    label->textAlignment = plat::ui::TextAlignment::Center;
    label->font = Font::fontWithNameSize("FedraSansAltPro-Book", size);
    label->textColor = color;
    label->numberOfLines = 0;
    return label;
}

}  // namespace

// Matches the whole PIN against a fixed list: ten repeated digits, seven rising runs and seven
// falling ones. Nothing is computed, so a pattern outside the list passes: "1234" is refused,
// "7890" and "1212" are accepted. It is asked in states 0, 5 and 7, where a new PIN is chosen.
bool PasscodeNewViewController::isTrivialPIN(const std::string& pin) {
    // The size and the entries have to change together. Removing an entry but leaving 24 would
    // fill the last place with a null pointer, which the comparison below would then read as text.
    static const std::array<const char*, 24> kTrivial = {
        "1111", "2222", "3333", "4444", "5555", "6666", "7777", "8888", "9999", "0000", "1234", "2345",
        "3456", "4567", "5678", "6789", "0123", "9876", "8765", "7654", "6543", "5432", "4321", "3210"};
    return std::any_of(kTrivial.begin(), kTrivial.end(), [&pin](const char* entry) { return pin == entry; });
}

PasscodeNewViewController::PasscodeNewViewController() { storyboardIdentifier = "PasscodeNewViewController"; }

// Observers are registered under this object's address, so they go before the address dies. The
// plain pointer is used because self() has no owning shared_ptr left during destruction. The view
// check covers a screen destroyed before its controls were built.
PasscodeNewViewController::~PasscodeNewViewController() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    plat::wipeSecret(tempPasscodeString);
    plat::wipeSecret(existingPIN);
    plat::wipeSecret(tempPassString);
    if (passcodeView) plat::wipeSecret(passcodeView->mutablePasscode);
}

// Needs the screen to be owned by a shared_ptr already, so it cannot be called from the
// constructor. Callbacks take either a weak pointer made from it, to let the screen go, or the
// strong one, to keep it until a service answers.
std::shared_ptr<PasscodeNewViewController> PasscodeNewViewController::self() {
    return std::static_pointer_cast<PasscodeNewViewController>(shared_from_this());
}

// Returns a reference to the live string in the dots view, not a copy. Whoever holds it sees the
// digits vanish when clearEntry runs. Before the view exists it refers to a constant empty string,
// so callers need no null check.
const std::string& PasscodeNewViewController::entry() const {
    static const std::string none;
    return passcodeView ? passcodeView->mutablePasscode : none;
}

// --- life cycle

void PasscodeNewViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    isGodirectlyPaymentScreen = false;
    coordinator().isMyProfileButtonClick = true;
    initializeControls();
}

// Can run again on a screen that is already set up: controls are created when missing, while
// texts, visibility and counters are reset on each run. selectScreen must be set beforehand,
// because the navigation bar, the prompts and the login extras are chosen from it here.
void PasscodeNewViewController::initializeControls() {
    wrongAttempts = 0;
    txtTemp = nullptr;
    isForTermsAccepted = false;
    // The handlers below are stored in objects this screen itself holds, such as its bar button
    // and its link. A strong pointer in them would form a cycle and the screen would never be
    // freed.
    auto weak = std::weak_ptr<PasscodeNewViewController>(self());

    if (selectScreen == 2) {
        navigationItem.hidesBackButton = true;
        setNavigationTitleImage();
        plat::NotificationCenter::defaultCenter().addObserver(this, "removeNotificationPasscode", [weak](const auto&) {
            if (auto s = weak.lock()) s->removeAllnotificaton();
        });
    } else {
        navigationItem.setLeftBarButtonItem(plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
            L("CANCEL_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain, [weak](plat::ui::BarButtonItem&) {
                if (auto s = weak.lock()) s->cancelButtonAction();
            }));
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(
            selectScreen == 3 ? L("Change PIN-Code") : L("Set your pin"), true, false);
    }

    const Rect bounds = view()->bounds();
    const double width = bounds.size.width;
    const double keyboard = delegate().HeightOfkeyBoard > 0 ? delegate().HeightOfkeyBoard : 216;
    // Centres the dots in the space above the keyboard, but no higher than 120. With a view 568
    // high and the fallback keyboard of 216 this gives (568 - 216) / 2 - 20 = 156; a view 480 high
    // would give 112 and is raised to 120.
    const double dotsTop = std::max(120.0, (bounds.size.height - keyboard) / 2 - 20);

    if (!dummyTextField) {
        dummyTextField = std::make_shared<UITextFieldDiabledCP>(Rect{0, 0, 0, 0});
        dummyTextField->backgroundColor = Color::blackColor();
        dummyTextField->secureTextEntry = true;
        dummyTextField->keyboardType = plat::ui::KeyboardType::NumberPad;
        dummyTextField->autocorrectionType = plat::ui::TextAutocorrectionType::No;
        dummyTextField->accessibilityIdentifier = "pinEntry";
        // The digits live in the dots view; the field is listed as holding as many.
        dummyTextField->heldSecureLength = [weak = std::weak_ptr<PasscodeNewViewController>(self())] {
            auto s = weak.lock();
            return s ? s->entry().size() : size_t{0};
        };
        view()->addSubview(dummyTextField);
    }
    dummyTextField->delegate = this;

    if (!lblEnterPasscode) {
        lblEnterPasscode = makeLabel({20, dotsTop - 60, width - 40, 40}, "", 18, Color::blackColor());
        view()->addSubview(lblEnterPasscode);
    }
    lblEnterPasscode->setText(L("ENTER_PIN_TITLE"));

    // The entry survives a second set-up of a screen that already had one.
    std::string kept = passcodeView ? passcodeView->mutablePasscode : std::string();
    if (!passcodeView) {
        passcodeView = std::make_shared<PasscodeField>();
        view()->addSubview(passcodeView);
    }
    passcodeView->initialize();
    // Put back after initialize(), which empties the string, and before setFrame(), whose redraw
    // shows one mark for each digit kept.
    passcodeView->mutablePasscode = kept;
    plat::wipeSecret(kept);
    passcodeView->accessibilityIdentifier = "pinDots";
    // The frame is set after initialize() because setting it draws at once with the sizes in
    // force. Marks 18 wide with gaps of 25 start at 25, 68, 111 and 154, and the last ends at 172,
    // inside the 193.
    passcodeView->setFrame({(width - 193) / 2, dotsTop, 193, 40});
    passcodeView->hideRoundBorder();

    if (!wrongPasswordLabel) {
        wrongPasswordLabel = makeLabel({20, dotsTop + 50, width - 40, 40}, "", 12, Color::rgb255(224, 0, 118));
        wrongPasswordLabel->accessibilityIdentifier = "pinError";
        view()->addSubview(wrongPasswordLabel);
    }
    wrongPasswordLabel->hidden = true;
    // A logout reason can be handed over before the controls exist. showLogoutReason then merely
    // stores it, and it becomes visible here, after the label has been hidden by default.
    if (!strLogoutReason.empty()) showError(strLogoutReason);

    if (!forgotPINLabel) {
        forgotPINLabel = std::make_shared<plat::ui::Button>(Rect{20, dotsTop + 95, width - 40, 30});
        forgotPINLabel->setTitleForState(L("FORGOT_PIN_TEXT"), plat::ui::ControlState::Normal);
        // The screen is near-white: the link takes the PIN marks' teal, not a button's white.
        forgotPINLabel->setTitleColorForState(plat::ui::Color::rgb255(0, 114, 115), plat::ui::ControlState::Normal);
        forgotPINLabel->addTargetActionForControlEvents(
            this,
            [weak](plat::ui::Control&) {
                if (auto s = weak.lock()) s->ForgotPin();
            },
            plat::ui::ControlEvents::TouchUpInside);
        view()->addSubview(forgotPINLabel);
    }
    // A forgotten PIN is asked about only where a PIN is asked for to log in: a newcomer
    // choosing a PIN, a change and a new PIN after a forgotten one have none to forget.
    forgotPINLabel->hidden = true;

    // Unlike the other labels this one is not added to the view. It appears above the keyboard,
    // and just in state 0, where it becomes the field's accessory.
    if (!changePINLabel) {
        changePINLabel = makeLabel({0, 0, width, 30}, L("PIN_CHANGE_TEXT"), 12, Color::blackColor());
    }
    changePINLabel->hidden = true;
    if (!lblSuggestion) {
        lblSuggestion = makeLabel({20, dotsTop + 130, width - 40, 40}, L("PIN_SUGGESTION_TEXT"), 12, Color::grayColor());
        view()->addSubview(lblSuggestion);
    }
    lblSuggestion->hidden = true;

    // Covers the states a screen is opened in: 0, 2, 3 and 7. The others, 1, 5, 6 and 8, are
    // reached while the screen is showing, and the methods that move there set the prompt
    // themselves.
    switch (selectScreen) {
    case 0:
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("SET_YOUR_PIN_TITLE"), true, false);
        lblEnterPasscode->setText(L("ENTER_PIN_REGISTRATION_TITLE"));
        changePINLabel->hidden = false;
        dummyTextField->inputAccessoryView = changePINLabel;
        lblSuggestion->hidden = false;
        break;
    case 2:
        lblEnterPasscode->setText(L("ENTER_EXISTING_PIN_TITLE"));
        forgotPINLabel->hidden = false;
        break;
    case 3:
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("CHANGE_PIN_CODE_TEXT"), true, false);
        lblEnterPasscode->setText(L("CURRENT_PIN_TITLE"));
        break;
    case 7:
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("SET_YOUR_PIN_TITLE"), true, false);
        lblEnterPasscode->setText(L("SET_NEW_PIN"));
        lblSuggestion->hidden = false;
        break;
    default: break;
    }

    // Extras of the login state. A pending in-store payment sets the Bluetooth flag; otherwise a
    // stored in-store status starts the scan at once, and without such a status the Bluetooth
    // pop-over is shown.
    if (selectScreen == 2) {
        const auto& pending = delegate().objExternalPaymentRequest;
        if (pending && MerchantTransactionCategory::isInstoreTransactiontype(pending->merchantTransactionType)) {
            delegate().isBlueToothOn = true;
        } else if (!Utils::retriveInstorePayStausValue().empty()) {
            delegate().instoreActiveScanStarted();
        } else {
            showBlueToothPopOver();
        }
    }
}

void PasscodeNewViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    plat::ui::Application::sharedApplication().statusBarStyle = 0;
    // After accepted terms a login has already been started by termsAcceptedWithSuccess. Going on
    // would reset isWebServiceCalling under that running request and raise a fingerprint prompt
    // beside it.
    if (isForTermsAccepted) return;
    isWebServiceCalling = false;
    // The fingerprint prompt belongs to the login state alone. It is left out while
    // isGodirectlyPaymentScreen is set, which showDefaultImage does when it covers the screen for
    // an external payment.
    if (selectScreen == 2 && !isGodirectlyPaymentScreen) {
        showForgotPasscodeButton();
        callTouchID();
    }
}

void PasscodeNewViewController::viewDidAppear(bool animated) {
    BaseViewViewController::viewDidAppear(animated);
    // With a user logged in the forgotten-PIN button is taken away, and the keyboard comes up just
    // for the states that create or change a PIN. The rest of the method is for a screen shown
    // without a login.
    if (delegate().isUserLogin) {
        navigationItem.setRightBarButtonItem(nullptr);
        if (selectScreen != 2) showKeyboard();
        return;
    }
    wrongAttempts = 0;
    // initialize() restores the dot defaults but empties the string too, so the digits are carried
    // across it and the temporary copy is wiped. It does not draw, hence the redraw that follows.
    std::string kept = entry();
    passcodeView->initialize();
    passcodeView->mutablePasscode = kept;
    plat::wipeSecret(kept);
    redraw();
    showKeyboard();
}

void PasscodeNewViewController::viewWillDisappear(bool animated) {
    BaseViewViewController::viewWillDisappear(animated);
    plat::ui::Application::sharedApplication().statusBarStyle = 1;
}

// Called on each appearance in the login state, so it also gives back three fresh wrong attempts
// and reinstalls the right bar button, which viewDidAppear removes for a logged-in user.
void PasscodeNewViewController::showForgotPasscodeButton() {
    wrongAttempts = 0;
    dummyTextField->delegate = this;
    if (auto* navigation = navigationController()) navigation->navigationBar()->barTintColor = Color::rgb255(249, 249, 249);
    auto weak = std::weak_ptr<PasscodeNewViewController>(self());
    barButtonItem = plat::ui::BarButtonItem::initWithImageStyleTargetAction(
        plat::Image::imageNamed("forgot_pin_icon"), plat::ui::BarButtonItemStyle::Plain,
        [weak](plat::ui::BarButtonItem&) {
            if (auto s = weak.lock()) s->ForgotPin();
        });
    barButtonItem->imageName = "forgot_pin_icon";
    navigationItem.setRightBarButtonItem(barButtonItem);
    lblSuggestion->hidden = true;
}

// --- entry

bool PasscodeNewViewController::textFieldShouldBeginEditing(plat::ui::TextField& textField) {
    // Once a login request is being made the field refuses focus, so no digit can change the PIN
    // that sendLogin is about to read. The field is remembered for hideKeyBoard and for
    // loginAnswer, which gives it the focus back.
    if (isWebServiceCalling) return false;
    txtTemp = &textField;
    return true;
}

bool PasscodeNewViewController::textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField&,
                                                                                         plat::ui::Range,
                                                                                         const std::string& string) {
    // The entry lives in the dots view alone; the hidden field never holds a digit.
    std::string& pin = passcodeView->mutablePasscode;
    // An empty replacement is a backspace and takes one digit off the end, whatever range the
    // field reports. Each path of this method returns false, which is what keeps the text out of
    // the field.
    if (string.empty()) {
        if (!pin.empty()) pin.pop_back();
        redraw();
        return false;
    }
    // Input is taken whole or not at all. With "123" entered, "4" fits, while a pasted "45" would
    // make five digits and is refused without adding its first one.
    if (!isDigits(string) || pin.size() + string.size() > 4) return false;
    keyPressed(string);
    // pin refers to the string keyPressed has just extended, so this sees the new length. The
    // check is put off by 0.1 s so that the redraw below can show the fourth dot before the entry
    // is judged and perhaps cleared.
    if (pin.size() == 4) {
        auto weak = std::weak_ptr<PasscodeNewViewController>(self());
        plat::dispatchMainAfter(0.1, [weak] {
            if (auto s = weak.lock()) s->ValidatethePINCode();
        });
    }
    redraw();
    return false;
}

void PasscodeNewViewController::keyPressed(const std::string& digit) { passcodeView->mutablePasscode += digit; }

void PasscodeNewViewController::ValidatethePINCode() {
    // A backspace inside the 0.1 s leaves nothing to check.
    if (entry().size() != 4) return;
    // The entry itself, not a copy that would outlive it unwiped.
    const std::string& pin = entry();
    // States 0, 5 and 7 take a first entry and move on; 1, 6 and 8 compare with tempPasscodeString
    // and then call the service; 2 and 3 send the entry itself. pin is a reference into the dots
    // view, so it turns empty once a branch clears the entry and must not be used after that.
    switch (selectScreen) {
    case 0:
    case 7:
        if (isTrivialPIN(pin)) {
            refuseEntry("ERROR_INVALID_PIN");
            return;
        }
        // A new first entry gets a full set of confirmation attempts. This is also what resets the
        // counter after mismatch has sent the user back to 0 or 7.
        wrongAttempts = 0;
        if (selectScreen == 7) {
            trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Forgot pin", "Set new PIN",
                                                                          kAnalyticsParameter);
            changePINLabel->hidden = true;
            acceptFirstEntry(8, L("CONFIRM_PIN_TITLE"));
        } else {
            acceptFirstEntry(1, L("CONFIRM_PIN"));
        }
        return;
    case 1:
        if (pin == tempPasscodeString) addPIN(); else mismatch(0);
        return;
    case 2: startLogin(false); return;
    case 3: validateCurrentPIN(); return;
    case 5:
        // A changed PIN faces one more test than a first one: it must differ from existingPIN,
        // which validateCurrentPIN stored on leaving state 3.
        if (isTrivialPIN(pin)) {
            refuseEntry("ERROR_INVALID_PIN");
        } else if (pin == existingPIN) {
            refuseEntry("ERROR_SAME_PIN");
        } else {
            acceptFirstEntry(6, L("RE-ENTER_NEW_PIN_TITLE"));
        }
        return;
    case 6:
        if (pin == tempPasscodeString) updatePIN(); else mismatch(5);
        return;
    case 8:
        if (pin != tempPasscodeString) {
            mismatch(7);
        } else if (isForBankID) {
            reactivateProfileByBankID();
        } else {
            reactivateProfileByCard();
        }
        return;
    default: return;
    }
}

void PasscodeNewViewController::acceptFirstEntry(int64_t nextState, const std::string& prompt) {
    // Moves from choosing to confirming. The entry is copied into tempPasscodeString before it is
    // cleared, because the next state compares against that copy; with the order reversed, the
    // confirmation would be compared with an empty string. The older copy is wiped first instead
    // of being merely overwritten.
    if (auto* navigation = navigationController())
        navigation->view()->layer.addAnimationForKey(showPushAnimationFromRight(), "animation");
    selectScreen = nextState;
    lblEnterPasscode->setText(prompt);
    plat::wipeSecret(tempPasscodeString);
    tempPasscodeString = entry();
    clearEntry();
    passcodeView->hideRoundBorder();
    wrongPasswordLabel->hidden = true;
    lblSuggestion->hidden = true;
}

// Handles a confirmation that differs from the first entry. Two failures leave the state and
// tempPasscodeString alone, so the same PIN can be confirmed again. The third goes back to
// backState, where a PIN is chosen anew.
void PasscodeNewViewController::mismatch(int64_t backState) {
    animationShake(passcodeView.get());
    clearEntry();
    showError(L("ERROR_PINCODE_MISMATCH_TEXT"));
    // The old value is compared and then raised: 0 and 1 return here, 2 goes on. The third
    // mismatch therefore leaves the counter at 3.
    if (wrongAttempts++ < 2) return;
    if (auto* navigation = navigationController())
        navigation->view()->layer.addAnimationForKey(showPushAnimationFromLeft(), "animation");
    selectScreen = backState;
    lblEnterPasscode->setText(L("ENTER_PIN_TITLE"));
    plat::wipeSecret(tempPasscodeString);
    passcodeView->hideRoundBorder();
    wrongPasswordLabel->hidden = true;
    lblSuggestion->hidden = false;
    // State 5 does not reset the counter when it accepts an entry, as 0 and 7 do. Without this the
    // first mismatch after a fallback would count as the fourth and send the user back at once.
    if (backState == 5) wrongAttempts = 0;
}

// The one way the entry is emptied on this screen together with its dots. Wiping the string alone
// would leave the old marks in view, since the drawing is a record of the last pass.
void PasscodeNewViewController::clearEntry() {
    if (passcodeView) plat::wipeSecret(passcodeView->mutablePasscode);
    redraw();
}

void PasscodeNewViewController::redraw() {
    if (passcodeView) passcodeView->setNeedsDisplay();
}

// Refuses a newly chosen PIN without changing selectScreen, so another can be typed straight away
// for the same step.
void PasscodeNewViewController::refuseEntry(const char* key) {
    showError(L(key));
    clearEntry();
}

// May be called before the view is loaded. The text is stored for initializeControls in that case,
// and shown immediately if the label is already there.
void PasscodeNewViewController::showLogoutReason(const std::string& text) {
    strLogoutReason = text;
    if (wrongPasswordLabel) showError(text);
}

void PasscodeNewViewController::showError(const std::string& text) {
    wrongPasswordLabel->setText(text);
    wrongPasswordLabel->hidden = false;
}

void PasscodeNewViewController::showKeyboard() {
    auto weak = std::weak_ptr<PasscodeNewViewController>(self());
    // Even the zero delay goes through the run loop instead of focusing at once. By the time it
    // runs the screen may be gone or out of its window, so both are checked again. The BankID
    // mobile route waits two seconds.
    plat::dispatchMainAfter(isForBankIDMobile ? 2.0 : 0.0, [weak] {
        auto s = weak.lock();
        if (s && s->dummyTextField && s->dummyTextField->window()) s->dummyTextField->becomeFirstResponder();
    });
}

// Forgetting the field matters as much as dropping the focus: loginAnswer refocuses txtTemp when
// it is set, and would otherwise bring the keyboard back after it was put away.
void PasscodeNewViewController::hideKeyBoard() {
    if (txtTemp && txtTemp->isFirstResponder()) txtTemp->resignFirstResponder();
    txtTemp = nullptr;
}

void PasscodeNewViewController::updatePasscodeScreen() {
    showKeyboard();
    wrongAttempts = 0;
}

// --- the fresh-session rule

void PasscodeNewViewController::runUnderFreshSession(std::function<void()> step) {
    // Runs the step at once when there is a token and it differs from the auth token. An empty
    // token, or one equal to the auth token, needs a new channel first, and the step is handed
    // over to it. The step may thus run before this method returns or some time later, so callers
    // pass one that checks whether the screen still exists.
    const std::string token = Utils::getTokenID();
    if (!token.empty() && token != Utils::getAuthToken()) {
        step();
        return;
    }
    // Registered before the channel is asked for, so that a failure reported straight away is
    // heard as well.
    observeLoginFailures();
    DelegateChannel::openChannelforDHA(std::move(step));
}

// --- login

void PasscodeNewViewController::callTouchID() {
    auto& defaults = plat::UserDefaults::standard();
    // A one-time flag: it is switched off before anything else happens, so the stored PIN and data
    // are removed and the notice appears once, not on each visit to the login.
    if (defaults.boolForKey("switchKey")) {
        defaults.setBool("switchKey", false);
        Utils::removePinFromKeychain();
        delegate().clearStoredData();
        auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
            L("MESSAGES_TEXT"), L("TOUCHID_SECURITY_MESSAGE_TEXT"), this, L("OK_BUTTON_TEXT"));
        delegate().setSharedAlertView(alert);
        alert->show();
    }
    // These tests leave without a prompt when someone is already logged in, when no fingerprint
    // token is stored to log in with, or when the phone is deactivated.
    if (delegate().isUserLogin) return;
    if (Utils::getTouchIdTokenFromKeychain().empty()) return;
    if (delegate().isPhoneDeactivated) return;
    auto weak = std::weak_ptr<PasscodeNewViewController>(self());
    TouchId::shareInstance()->validateForTouchIdWithCompletionHandler([weak](bool success) {
        // The handler moves to the main loop before it touches the screen. The screen is held
        // weakly through both hops, because the customer may leave while the prompt is still open.
        plat::dispatchMainAsync([weak, success] {
            auto s = weak.lock();
            if (!s) return;
            if (!success) {
                s->showKeyboard();
                return;
            }
            // One login at a time: a typed PIN already on its way wins.
            if (s->startLogin(true)) s->hideKeyBoard();
        });
    });
}

// Goes straight to the PIN login. Unlike startLogin it neither looks at loginUnderWay_ nor makes
// sure of a fresh session, so a caller has to know that both are settled.
void PasscodeNewViewController::loginUser() { loginFromTouchId(false); }

// The gate for logins by PIN, fingerprint, accepted terms and reactivation. It answers false when
// an attempt is already running and true when this call started one. The flag is raised before the
// channel opens, since a second trigger could arrive during that wait.
bool PasscodeNewViewController::startLogin(bool touch) {
    if (loginUnderWay_) return false;
    loginUnderWay_ = true;
    // Offline the login reports it itself; opening a channel first would only add an alert.
    if (!delegate().IsInterNetAvailbaleOrnot) {
        loginFromTouchId(touch);
        return true;
    }
    auto weak = std::weak_ptr<PasscodeNewViewController>(self());
    runUnderFreshSession([weak, touch] {
        if (auto s = weak.lock()) s->loginFromTouchId(touch);
    });
    return true;
}

void PasscodeNewViewController::observeLoginFailures() {
    // Called from two places within one login, once before opening a channel and again before
    // asking for the request token. Removing the earlier registration first means that one failure
    // notice ends the attempt once.
    auto weak = std::weak_ptr<PasscodeNewViewController>(self());
    auto& center = plat::NotificationCenter::defaultCenter();
    center.removeObserver(this, DelegateChannel::kOpenChannelDidFailNotification);
    center.addObserver(this, DelegateChannel::kOpenChannelDidFailNotification, [weak](const auto&) {
        if (auto s = weak.lock()) s->endLoginAttempt();
    });
}

// Ends an attempt that stopped without a service answer: the channel failed, the server key was
// refused or no new key could be made. The entry is not touched here; sendLogin clears it itself
// after calling this.
void PasscodeNewViewController::endLoginAttempt() {
    plat::NotificationCenter::defaultCenter().removeObserver(this, DelegateChannel::kOpenChannelDidFailNotification);
    // Read before the flags are dropped. ForgotPin also opens channels under this observer, and
    // with no login running its failure should neither hide an activity indicator nor raise the
    // keyboard.
    const bool wasUnderWay = loginUnderWay_ || isWebServiceCalling;
    loginUnderWay_ = false;
    isWebServiceCalling = false;
    if (!wasUnderWay) return;
    Utils::showActivityIndicatorMessage(false, L("Loading..."));
    showKeyboard();
}

void PasscodeNewViewController::loginFromTouchId(bool touch) {
    delegate().checkConnectivityAndSendSyncOrAsyncDataToWatch({{"dataType", "keyPress"}});
    // startLogin comes here directly when offline, so loginUnderWay_ may already be set. It has to
    // be dropped, or later attempts would be turned away.
    if (!delegate().IsInterNetAvailbaleOrnot) {
        loginUnderWay_ = false;
        clearEntry();
        showKeyboard();
        showInternetConnectionError();
        return;
    }
    // Set again although startLogin has done so, because loginUser arrives without passing through
    // it. isWebServiceCalling is raised from here on and keeps the field from taking the focus.
    loginUnderWay_ = true;
    isWebServiceCalling = true;
    Utils::showActivityIndicatorMessage(true, L("Loading..."));
    observeLoginFailures();
    auto weak = std::weak_ptr<PasscodeNewViewController>(self());
    DelegateChannel::getRequestTokenIsAactivityRequiredWithBlock(false, false, [weak, touch] {
        if (auto s = weak.lock()) s->sendLogin(touch);
    });
}

void PasscodeNewViewController::sendLogin(bool touch) {
    // The channel stage is over, so its failure notice no longer concerns this login. From here
    // the request ends through its own answer or through onRefusedTrust.
    plat::NotificationCenter::defaultCenter().removeObserver(this, DelegateChannel::kOpenChannelDidFailNotification);
    // Makes the payload key for the session this login will open. It travels wrapped and is stored
    // by loginSucceeded alone, so a failed login leaves the present key in use. Without a key, or
    // without its wrapped form, nothing is sent.
    const auto nextKey = Utils::generateRandomData(32);
    const std::string wrappedKey = nextKey ? Utils::encryptKeyData(*nextKey) : std::string();
    if (!nextKey || wrappedKey.empty()) {
        endLoginAttempt();
        clearEntry();
        delegate().customAlertMessageButton(L("ERROR_TEXT"), L("SERVER_PROCESSING_ERROR"), L("OK_BUTTON_TEXT"));
        return;
    }
    const std::string mobileNumber = Utils::encryptData(Utils::getMobileNumberFromKeychain());
    std::string pinNumber;
    std::optional<std::string> touchToken;
    const std::string storedTouchToken = touch ? Utils::getTouchIdTokenFromKeychain() : std::string();
    const auto payloadKey = GZOEncodeDecode::decodeBase64WithString(Utils::getRandomKey());
    // One credential goes out, not both. A fingerprint login with a stored token and a readable
    // payload key sends an HMAC-SHA512 made from the two, and pinNumber stays empty; otherwise
    // touchToken stays unset and the encrypted entry is sent.
    if (touch && !storedTouchToken.empty() && payloadKey) {
        touchToken = delegate().doHmacSha512ToStringKeyData(plat::toBytes(storedTouchToken), *payloadKey);
    } else {
        pinNumber = Utils::encryptData(entry());
    }
    delegate().notificationTokenDuringLogin = Utils::getDeviceTokenForRemoteNotification();

    auto access = std::make_shared<UtilityServiceAccess>();
    access->setIsActivityIndicatorRequired(false);
    auto weak = std::weak_ptr<PasscodeNewViewController>(self());
    // A refused server key ends the request without an answer; the transport shows the error.
    access->onRefusedTrust = [weak] {
        if (auto s = weak.lock()) s->endLoginAttempt();
    };
    // Base64 is the form in which this method decodes the stored payload key, so the new one is
    // passed on in the same form. The lambda takes its own copy, because the answer arrives after
    // this method has returned.
    const std::string nextKeyText = GZOEncodeDecode::encodeByBase64(*nextKey);
    access->loginP2PForTokenIDWithPINNumberApplVersionDeviceIdEmailMobileNumberEncryptionKeyNotificationTokenIsForTermsWithTouchTokenCompletionBlock(
        Utils::getTokenID(), pinNumber, DelegateChannel::kApplicationShortVersion, deviceVendorIdentifier(), "",
        mobileNumber, wrappedKey, delegate().notificationTokenDuringLogin, isForTermsAccepted, touchToken,
        [weak, nextKeyText](const auto& response, const auto& body, const auto& error) {
            if (auto s = weak.lock()) s->loginAnswer(response, body, error, nextKeyText);
        });
}

// Tells whether the exchange itself failed, before any answer code is read. On true it has already
// shown the alert and cleared the entry, so callers just return.
bool PasscodeNewViewController::transportFailed(const std::optional<plat::net::HttpResponse>& response,
                                                const std::optional<plat::net::HttpError>& error) {
    // Success needs all three: no error, a response and status 200. A missing response without an
    // error therefore counts as a failure and gets the general message.
    if (!error && response && response->statusCode == 200) return false;
    // No answer at all says why (no network, the service not reached, ...); a bad answer is the
    // service's trouble.
    const std::string message =
        error ? Utils::transportErrorMessage("the PIN login", *error) : L("SERVER_PROCESSING_ERROR");
    delegate().customAlertMessageButton(L("ERROR_TEXT"), message, L("OK_BUTTON_TEXT"));
    clearEntry();
    return true;
}

void PasscodeNewViewController::loginAnswer(const std::optional<plat::net::HttpResponse>& response,
                                            const std::optional<std::string>& body,
                                            const std::optional<plat::net::HttpError>& error,
                                            const std::string& nextPayloadKey) {
    // Both flags fall before the first possible return, so whatever the answer turns out to be,
    // another attempt can start.
    loginUnderWay_ = false;
    isWebServiceCalling = false;
    Utils::showActivityIndicatorMessage(false, L("Loading..."));
    if (txtTemp) txtTemp->becomeFirstResponder();
    if (transportFailed(response, error)) return;

    LoginP2PUserParser reply;
    int64_t code = reply.parseJSONResponse(body);
    // Stored for a refused login too, since this comes before the code is looked at. An answer
    // without the id leaves the stored one alone.
    if (!reply.infoCardId.empty()) Utils::setInfoCardId(reply.infoCardId);
    CustomerProfile::customerProfileShareInstance()->setIsUserdetailmodified(true);

    if (code == 9000) {
        // Everything is checked before anything is stored: a success that cannot be used
        // leaves the session as it was.
        std::string lockScreenToken;
        // The authorised token is required, the lock-screen token is optional. If the latter is
        // present it must decrypt to something non-empty. A 9000 failing either test becomes 8787
        // and goes on to loginFailedWithCode like a refusal.
        bool usable = !reply.authorisedTokenID.empty();
        if (usable && !reply.lockScreenToken.empty()) {
            const auto clear = Utils::decryptData(reply.lockScreenToken);
            usable = clear && !clear->empty();
            if (usable) lockScreenToken = *clear;
        }
        if (usable) {
            loginSucceeded(reply, lockScreenToken, nextPayloadKey);
            return;
        }
        code = 8787;
    }
    // The service wants the terms accepted before it lets this login through. The PIN is set aside
    // in tempPassString, and termsAcceptedWithSuccess puts it back and logs in again or wipes it.
    if (code == 9139) {
        plat::wipeSecret(tempPassString);
        tempPassString = entry();
        auto terms = std::dynamic_pointer_cast<TermConditonDetailViewController>(
            instantiateShellScreen("MainStoryboard", "TermConditonDetailViewController"));
        if (!terms) return;
        terms->setTitle(L("TERMS_OF_SERVICE_SCREEN_TITLE"));
        terms->delegate = this;
        terms->setStrMessage(Utils::getTermsURL());
        terms->setDetailScreenType(2);
        if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(terms, false);
        return;
    }
    loginFailedWithCode(code);
}

// Turns a refusal code into side effects and a message. The special cases do not return, so the
// entry is cleared and the error text shown for them as well. A payment handed over by another
// application is told of the failure through the InterAppCommunicationManager.
void PasscodeNewViewController::loginFailedWithCode(int64_t code) {
    auto& inApp = InterAppCommunicationManager::sharedManager();
    if (code == 4002) {
        delegate().removeUserDetailsFromDevice();
        if (hasPendingInAppPayment()) inApp.openFallbackUrlWithStatusIsSuccessAndMessageWithInAppErrorCode(false, "", "302");
    }
    // The attempts are used up. With a payment waiting, the matter goes to the in-app manager;
    // otherwise an alert offers reactivation, and its tag leads the answer to this screen's own
    // branch in alertViewClickedButtonAtIndex.
    if (code == 4042 || code == 4046) {
        if (hasPendingInAppPayment()) {
            inApp.handleMaxLoginAttempsReached();
        } else {
            showAlertWithAlertMessageWithCancelbuttonWithOkButtonWithTag(
                L("ALERT_WRONG_PIN_INACTIVE_PROFILE_HEADING"), L("PIN_MAX_ATTEMPT_REACHED_TEXT"),
                L("OK_BUTTON_TEXT"), L("ALERT_REACTIVATE_BUTTON_TITLE"), kMaximumAttemptsAlertTag);
        }
    }
    clearEntry();
    showError(Utils::getErrorMessage(code));
    // A fingerprint login past the twelve hours its PIN binds it to: the service takes her PIN
    // only, so the screen takes it at once (the fingerprint prompt had put the keyboard away).
    if (code == kPinAskedCode) showKeyboard();
    if (code == 7000 && hasPendingInAppPayment()) inApp.fordMessage();
}

// Stores the new session first and navigates afterwards, so the next screen finds tokens, keys and
// alias in place. It runs only after loginAnswer has checked the reply, and so needs no failure
// path of its own.
void PasscodeNewViewController::loginSucceeded(const LoginP2PUserParser& reply, const std::string& lockScreenToken,
                                               const std::string& nextPayloadKey) {
    auto& center = plat::NotificationCenter::defaultCenter();
    center.removeObserver(this, "BankID_Notification");
    // Detection started with the screen only when the terminals already had an alias to know
    // the phone by; a login that gives the first one starts it below.
    const bool hadAlias = !Utils::getAliasProfileIdKeyChain().empty();
    // States 7 and 8 log in right after a reactivation, while selectScreen still names that flow.
    // The number held for it is then written to the keychain; an ordinary login leaves the
    // keychain number as it is.
    if (selectScreen == 7 || selectScreen == 8) Utils::setMobileNumberInKeychain(Utils::getMobileNumber());
    delegate().aliasProfileId = "";
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Login", "Login Event", kAnalyticsParameter);
    plat::UserDefaults::standard().setObject(kLaunchedFirstTimeKey, "Already Launched First");
    // An empty token means the reply carried none, and the one stored earlier stays.
    if (!lockScreenToken.empty()) Utils::setLockScreenToken(lockScreenToken);
    if (!reply.tovanAnonymousId.empty()) {
        delegate().aliasProfileId = reply.tovanAnonymousId;
        Utils::setAliasProfileIdKeychain(reply.tovanAnonymousId);
    }
    // The key the service received wrapped in this login takes effect now, together with the
    // tokens that belong to it. Both token stores get the same value.
    Utils::setRandomKey(nextPayloadKey);
    Utils::setDeviceTokenId(reply.authorisedTokenID);
    Utils::setAuthToken(reply.authorisedTokenID);
    delegate().isLoginFromNewDevice = reply.isNewDevice;
    delegate().duePaymentTabChangeCheckStatus = 0;
    // No PIN outlives the login: neither the entry nor the registration's PIN.
    clearEntry();
    plat::wipeSecret(tempPassString);
    Utils::clearPinNumber();

    // With no external payment or transfer waiting, the home screen follows directly. Otherwise
    // the payment is handled first, and the screen goes home when "gotoHome" is posted.
    if (!delegate().objExternalPaymentRequest && !delegate().objExternalPaymentP2p) {
        coordinator().makeExternalPaymentNil();
        navigateTohomeScreen();
    } else {
        hideKeyBoard();
        auto weak = std::weak_ptr<PasscodeNewViewController>(self());
        // Registered before the payment is looked at, so that a "gotoHome" posted during that call
        // is not lost.
        center.addObserver(this, "gotoHome", [weak](const auto&) {
            if (auto s = weak.lock()) s->gotoHomeScreen();
        });
        coordinator().checkForAnyExternalPayment();
        center.addObserver(this, "showFlashImage", [weak](const auto&) {
            if (auto s = weak.lock()) s->showDefaultImage();
        });
    }
    // An empty status marks a phone with no in-store choice stored yet: it is set to 1 and the
    // scan starts. With a status present, the scan starts here only if this login supplied the
    // first alias.
    if (Utils::retriveInstorePayStausValue().empty()) {
        Utils::setPayInstoreStatusToUserDefault(1);
        delegate().instoreActiveScanStarted();
    } else if (!hadAlias) {
        delegate().instoreActiveScanStarted();
    }
    delegate().shareDhkKeyiWatch();
}

void PasscodeNewViewController::termsAcceptedWithSuccess(bool success) {
    // Refusing the terms ends the attempt: the PIN set aside and the one in the dots are both
    // wiped, and the customer has to type it again.
    if (!success) {
        wrongPasswordLabel->hidden = true;
        plat::wipeSecret(tempPassString);
        clearEntry();
        return;
    }
    // The PIN goes back into the dots view because sendLogin reads it from there. The state and
    // isForTermsAccepted are set before startLogin, since the request carries that flag and
    // viewWillAppear uses it to leave the running login alone.
    passcodeView->mutablePasscode = tempPassString;
    plat::wipeSecret(tempPassString);
    selectScreen = 2;
    isForTermsAccepted = true;
    startLogin(false);
}

// The way home after a login with nothing pending. Clearing isForTermsAccepted makes later
// appearances of this screen behave normally again, and hiding the keyboard first keeps it from
// staying up over the push.
void PasscodeNewViewController::navigateTohomeScreen() {
    isForTermsAccepted = false;
    hideKeyBoard();
    auto home = instantiateShellScreen("TabMenu", "HomeTabBarController");
    if (auto tabs = std::dynamic_pointer_cast<HomeTabBarController>(home)) tabs->homeActionSelector = 1;
    if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(home, true);
    isGodirectlyPaymentScreen = false;
}

// The way home after an external payment, run by "gotoHome". It passes homeActionSelector 2 where
// the plain login passes 1, and also undoes what the payment left behind: the pending request, the
// covers and the two observers.
void PasscodeNewViewController::gotoHomeScreen() {
    hideKeyBoard();
    plat::ui::Application::sharedApplication().statusBarStyle = 1;
    coordinator().makeExternalPaymentNil();
    coordinator().isScreenFromPasscodeScreen = false;
    isForTermsAccepted = false;
    auto home = instantiateShellScreen("TabMenu", "HomeTabBarController");
    if (auto tabs = std::dynamic_pointer_cast<HomeTabBarController>(home)) tabs->homeActionSelector = 2;
    // showDefaultImage adds another cover tagged 1234 on each call, so they are looked up and
    // removed until none is found. One left behind would hide the home screen, as it lies on the
    // navigation controller's view.
    if (auto* navigation = navigationController()) {
        while (auto cover = navigation->view()->viewWithTag(1234)) cover->removeFromSuperview();
        navigation->pushViewControllerAnimated(home, true);
    }
    auto& center = plat::NotificationCenter::defaultCenter();
    center.removeObserver(this, "gotoHome");
    center.removeObserver(this, "showFlashImage");
    isGodirectlyPaymentScreen = false;
}

// Hides the PIN screen behind the splash picture while an external payment takes over. The flag it
// sets stops viewWillAppear from asking for a fingerprint in the meantime.
void PasscodeNewViewController::showDefaultImage() {
    isGodirectlyPaymentScreen = true;
    const Rect bounds = view()->bounds();
    auto cover = [&bounds](int64_t tag) {
        auto image = std::make_shared<plat::ui::ImageView>(bounds);
        image->image = plat::Image::imageNamed("splashScreen");
        image->imageName = "splashScreen";
        image->tag = tag;
        return image;
    };
    // Two separate image views are needed because a view can have one parent at a time. Tag 1235
    // marks the one on this screen and 1234 the one over the navigation controller, which
    // gotoHomeScreen looks for.
    imageViewSpalsh = cover(1235);
    view()->addSubview(imageViewSpalsh);
    if (auto* navigation = navigationController()) navigation->view()->addSubview(cover(1234));
}

// --- PIN creation and change

void PasscodeNewViewController::addPIN() {
    Utils::checkNetworkConnection();
    // The callback holds the screen strongly, so it stays alive until the service has answered,
    // even if it has been popped by then.
    auto screen = self();
    std::make_shared<ProfileServiceAccess>()->addPINForTokenIDWithNewPINCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(tempPasscodeString),
        [screen](const auto& response, const auto& body, const auto& error) {
            if (screen->transportFailed(response, error)) return;
            const int64_t code = UpdatePINParser().parseJSONResponse(body);
            if (code != 9000) {
                Utils::showErrorMessage(code);
                // The state stays 1 and tempPasscodeString is kept, so typing the confirmation
                // again repeats the request.
                screen->clearEntry();
                return;
            }
            screen->hideKeyBoard();
            screen->trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Reg_pincode", "Set new PIN",
                                                                                  kAnalyticsParameter);
            // Held for the rest of the registration, beyond the life of this screen.
            // loginSucceeded drops it through clearPinNumber, and abandoning the set-up forgets it
            // too.
            Utils::setPinNumber(screen->tempPasscodeString);
            auto terms = instantiateShellScreen("MainStoryboard", "TermsAndConditionViewController");
            if (auto* navigation = screen->navigationController()) navigation->pushViewControllerAnimated(terms, true);
        });
}

void PasscodeNewViewController::validateCurrentPIN() {
    // Step 3 of a change: the service judges the current PIN before a new one may be typed. On
    // 9000 the screen moves to state 5; on another code it stays in 3 and shows the error.
    Utils::checkNetworkConnection();
    auto screen = self();
    std::make_shared<ProfileServiceAccess>()->validatePINForTokenIDWithPINNumberMobileNumberCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(entry()), Utils::encryptData(Utils::getMobileNumberFromKeychain()),
        [screen](const auto& response, const auto& body, const auto& error) {
            if (screen->transportFailed(response, error)) return;
            const int64_t code = UpdatePINParser().parseJSONResponse(body);
            if (code == 9000) {
                // The accepted PIN is saved before clearEntry below empties the dots. State 5
                // compares the new PIN with it, and updatePIN sends it as the old one.
                plat::wipeSecret(screen->existingPIN);
                screen->existingPIN = screen->entry();
                if (auto* navigation = screen->navigationController())
                    navigation->view()->layer.addAnimationForKey(showPushAnimationFromRight(), "animation");
                screen->selectScreen = 5;
                screen->lblSuggestion->hidden = false;
                screen->lblEnterPasscode->setText(L("ENTER_NEW_PIN_TITLE"));
                screen->clearEntry();
                screen->passcodeView->hideRoundBorder();
                screen->wrongPasswordLabel->hidden = true;
                return;
            }
            // These two codes log the customer out, as no further attempt is left. The lines after
            // the block still run, so the entry is cleared in this case as well.
            if (code == 4042 || code == 4046) {
                Utils::showErrorMessage(code);
                coordinator().logoutApplication();
            }
            screen->showError(Utils::getErrorMessage(code));
            screen->clearEntry();
        });
}

void PasscodeNewViewController::updatePIN() {
    // Sends the new PIN from tempPasscodeString and the old one from existingPIN, so neither may
    // be wiped before the request is built. A failure keeps both and the state 6, and the
    // confirmation can simply be typed again.
    Utils::checkNetworkConnection();
    auto screen = self();
    std::make_shared<ProfileServiceAccess>()->updatePINForTokenIDWithNewPINWithOldPINCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(tempPasscodeString), Utils::encryptData(existingPIN),
        [screen](const auto& response, const auto& body, const auto& error) {
            if (screen->transportFailed(response, error)) return;
            const int64_t code = UpdatePINParser().parseJSONResponse(body);
            if (code != 9000) {
                Utils::showErrorMessage(code);
                screen->clearEntry();
                return;
            }
            screen->trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Edit pin code", "Pin code updated",
                                                                                  kAnalyticsParameter);
            delegate().customAlertMessageButton("", L("UPDATE_PIN_MESSAGE"), L("OK_BUTTON_TEXT"));
            // The change is done, so the old PIN, the new one and the entry are wiped before the
            // screen is popped.
            plat::wipeSecret(screen->tempPasscodeString);
            plat::wipeSecret(screen->existingPIN);
            screen->clearEntry();
            if (auto* navigation = screen->navigationController()) navigation->popViewControllerAnimated(true);
        });
}

// --- new PIN after a forgotten one

void PasscodeNewViewController::reactivateProfileByBankID() {
    // Offline the alert shows and the request goes all the same.
    Utils::checkNetworkConnection();
    auto screen = self();
    std::make_shared<ProfileServiceAccess>()->reactiveProfileByBankIDForTokenIdBankIDStatusMobileNumberNewPINCompletionBlock(
        Utils::getTokenID(), std::to_string(Utils::getBankIDStatus()), Utils::getMobileNumberFromKeychain(),
        tempPasscodeString, [screen](const auto&, const auto& body, const auto& error) {
            // The answer is read whatever the HTTP status.
            const int64_t code = ReactiveProfileParser().parseJSONResponse(body);
            if (!error && code == 9000) {
                screen->reactivationSucceeded();
            } else {
                Utils::showErrorMessage(code);
            }
        });
}

void PasscodeNewViewController::reactivateProfileByCard() {
    // Offline the entry is cleared but tempPasscodeString and state 8 remain, so the customer can
    // confirm the same PIN again once connected.
    if (!delegate().IsInterNetAvailbaleOrnot) {
        clearEntry();
        showKeyboard();
        showInternetConnectionError();
        return;
    }
    auto screen = self();
    std::make_shared<ProfileServiceAccess>()->reactiveProfileByCardForTokenIdMaskedCardNoMobileNumberCardIDNewPINCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(maskedCardNo), Utils::encryptData(Utils::getMobileNumberFromKeychain()),
        Utils::getMaskedCardID(), Utils::encryptData(tempPasscodeString),
        [screen](const auto& response, const auto& body, const auto& error) {
            if (RegistrationForm::transportFailed(response, error)) return;
            const int64_t code = ReactiveProfileParser().parseJSONResponse(body);
            if (code == 9000) {
                screen->reactivationSucceeded();
            } else {
                Utils::showErrorMessage(code);
            }
        });
}

// Goes from a reactivated profile straight into a login. selectScreen is still 8, which makes
// loginSucceeded write the mobile number to the keychain. The copy in tempPasscodeString has
// served its purpose once the service accepts the PIN.
void PasscodeNewViewController::reactivationSucceeded() {
    Utils::setMaskedCardID("");
    wrongAttempts = 0;
    plat::wipeSecret(tempPasscodeString);
    // The entry still holds the confirmed PIN: the login sends it.
    startLogin(false);
}

// --- buttons, alerts and observers

void PasscodeNewViewController::ForgotPin() {
    delegate().checkConnectivityAndSendSyncOrAsyncDataToWatch({{"dataType", "keyPress"}});
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Login", "Forgot pin", kAnalyticsParameter);
    auto weak = std::weak_ptr<PasscodeNewViewController>(self());
    // The forgotten-PIN screen is pushed from inside the step, once the session is fresh. If the
    // channel fails nothing is pushed, and endLoginAttempt finds no login to end.
    runUnderFreshSession([weak] {
        auto s = weak.lock();
        if (!s) return;
        auto forgot = std::dynamic_pointer_cast<ForGotPinViewController>(
            instantiateShellScreen("MainStoryboard", "ForGotPinViewController"));
        if (!forgot) return;
        // The shown text decides the mode: 1 for a locked profile, 2 otherwise. The comparison
        // works because the maximum-attempts alert puts the same localized text into the label
        // when it is dismissed.
        forgot->setForgotScreen(s->wrongPasswordLabel->text() == L("PROFILE_LOCKED_TEXT") ? 1 : 2);
        if (auto* navigation = s->navigationController()) navigation->pushViewControllerAnimated(forgot, true);
    });
}

void PasscodeNewViewController::cancelButtonAction() {
    // Where cancel leads depends on the flow: a change returns to the settings screen, a new PIN
    // after a forgotten one goes back one screen, and a first set-up leaves through the base
    // class. The login state shows no cancel button and falls to the default.
    auto* navigation = navigationController();
    switch (selectScreen) {
    case 3:
    case 5:
    case 6:
        if (!navigation) return;
        for (const auto& screen : navigation->viewControllers()) {
            if (screen->storyboardIdentifier == "KLV_Setting_ViewController") {
                // The PINs are wiped while the screen certainly exists, since the pop may release
                // it. The return right after also ends the walk over a stack the pop has changed.
                plat::wipeSecret(tempPasscodeString);
                plat::wipeSecret(existingPIN);
                navigation->popToViewControllerAnimated(screen.get(), true);
                return;
            }
        }
        return;
    case 7:
    case 8:
        if (navigation) navigation->popViewControllerAnimated(true);
        return;
    case 0:
    case 1: cancelButtonClickToRoot(); return;
    default: return;
    }
}

void PasscodeNewViewController::backButtonClickForHome() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void PasscodeNewViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    if (alertView.tag == kLeaveSetUpAlertTag && buttonIndex == 1) {
        // The set-up is abandoned: no chosen PIN stays behind (the base forgets the held one).
        plat::wipeSecret(tempPasscodeString);
        clearEntry();
    }
    // Only the maximum-attempts alert is this screen's own; the fingerprint notice has none.
    if (alertView.tag != kMaximumAttemptsAlertTag) {
        BaseViewViewController::alertViewClickedButtonAtIndex(alertView, buttonIndex);
        return;
    }
    // Fetched once and kept, because after the pop below this screen is no longer on the stack and
    // could not be relied on to find its navigation controller.
    auto* navigation = navigationController();
    if (selectScreen == 2) {
        if (buttonIndex == 1) {
            auto forgot = std::dynamic_pointer_cast<ForGotPinViewController>(
                instantiateShellScreen("MainStoryboard", "ForGotPinViewController"));
            if (!forgot || !navigation) return;
            forgot->setForgotScreen(1);
            // Popping without animation and then pushing replaces the PIN screen, so going back
            // from the forgotten-PIN screen does not return to a login that is locked.
            navigation->popViewControllerAnimated(false);
            navigation->pushViewControllerAnimated(forgot, true);
        } else if (buttonIndex == 0) {
            // OK leaves the customer on the login screen with the locked text showing. ForgotPin
            // reads that text later to open its screen in mode 1, just as the other button does
            // here.
            showError(L("PROFILE_LOCKED_TEXT"));
        }
        return;
    }
    if (buttonIndex == 1 && navigation) navigation->popToRootViewControllerAnimated(true);
}

// Drops the "gotoHome" observer alone and leaves the others in place; removeAllnotificaton is the
// one that clears the lot.
void PasscodeNewViewController::removeMemory() { plat::NotificationCenter::defaultCenter().removeObserver(this, "gotoHome"); }

// Removes each observer registered under this screen, including the "removeNotificationPasscode"
// one that calls it, so that notice works once for each set-up.
void PasscodeNewViewController::removeAllnotificaton() { plat::NotificationCenter::defaultCenter().removeObserver(this); }

}  // namespace tovan
