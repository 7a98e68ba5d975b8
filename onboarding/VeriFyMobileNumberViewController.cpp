/*
 * Runs the entry of an SMS code: the key handler keeps the Next button in step with the field,
 * Next sends the encrypted code and mobile number, and the answer handler either pushes the next
 * screen or clears the field and shows the error. A second request asks for a new code.
 * otpValidationScreen chooses the screen after success and the way Cancel leaves, so it has to be
 * set before either happens. Both requests hold the screen weakly, and an answer that comes after
 * the screen is gone is dropped.
 */
#include "onboarding/VeriFyMobileNumberViewController.h"

#include "core/Localized.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/UtilityServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/ForGotPinViewController.h"
#include "onboarding/GenerateOTPParser.h"
#include "onboarding/PasscodeNewViewController.h"
#include "onboarding/RegistrationForm.h"
#include "onboarding/ValidateOTPParser.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;
namespace Form = RegistrationForm;

constexpr int64_t kAnalyticsParameter = 11;
// This refusal shuts the entry for a while through freeze().
constexpr int64_t kFrozen = 2006;
// This refusal leads on to the forgotten PIN screen instead of another try here.
constexpr int64_t kProfileLocked = 4046;

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }

}  // namespace

VeriFyMobileNumberViewController::VeriFyMobileNumberViewController() {
    storyboardIdentifier = "VeriFyMobileNumberViewController";
}

// The overlay hangs on the window and not on this screen's view, so it would stay and dim the app
// after the screen is gone unless it is removed here. The timer is held weakly: lock() gives null
// once it no longer exists, and then there is nothing to cancel.
VeriFyMobileNumberViewController::~VeriFyMobileNumberViewController() {
    if (auto pending = timer.lock()) pending->invalidate();
    if (backgroundView) backgroundView->removeFromSuperview();
}

void VeriFyMobileNumberViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Wraps a method as a callback that holds the screen weakly. The bar buttons and the resend
    // button belong to the screen, so a strong capture would form a cycle and the destructor would
    // never run.
    auto call = [weak](void (VeriFyMobileNumberViewController::*method)()) {
        return [weak, method] {
            if (auto s = std::dynamic_pointer_cast<VeriFyMobileNumberViewController>(weak.lock())) (s.get()->*method)();
        };
    };
    navigationItem.setLeftBarButtonItem(
        Form::barButton(L("CANCEL_BUTTON_TEXT"), call(&VeriFyMobileNumberViewController::cancelButtonClicked)));
    navigationItem.setRightBarButtonItem(
        Form::barButton(L("NEXT_BUTTON_TEXT"), call(&VeriFyMobileNumberViewController::nextBtnAction)));
    navigationItem.rightBarButtonItem()->accessibilityIdentifier = "next";
    navigationItem.hidesBackButton = true;
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("OTP_TITLE"), true, true);
    disableNextButton();
    view()->backgroundColor = Color::rgb255(249, 249, 249);

    const double width = view()->bounds().size.width;
    view()->addSubview(Form::makeHeader(64, width, L("ENTER_CODE_FROM_SMS_TEXT")));
    otpTxtField = std::make_shared<UITextFieldDiabledCP>();
    otpTxtField->keyboardType = plat::ui::KeyboardType::NumberPad;
    otpTxtField->secureTextEntry = true;
    otpTxtField->setReadablePlaceholder(L("1234"));
    otpTxtField->accessibilityIdentifier = "smsCode";
    otpTxtField->delegate = this;
    view()->addSubview(Form::makeRow(109, width, L("SMS_CODE_TEXT"), otpTxtField));

    // "No code?" is short and the button's text longer, in Norwegian too: the button takes the
    // wider part of the line, so its text is never cut.
    lblVerifyFooterTitle = std::make_shared<plat::ui::Label>(Rect{15, 160, width * 0.4, 30});
    lblVerifyFooterTitle->setText(L("OTP_INFO_TEXT"));
    lblVerifyFooterTitle->font = Font::fontWithNameSize("FedraSansAltPro-Book", 12);
    lblVerifyFooterTitle->textColor = Color::grayColor();
    view()->addSubview(lblVerifyFooterTitle);
    // At a width of 320 the label spans 15 to 143 and the button 148 to 305. The gap of 5 and the
    // right margin of 15 are the same for any width, because the two shares add up to the whole.
    sendNewCodeLabel = std::make_shared<plat::ui::Button>(Rect{width * 0.4 + 20, 160, width * 0.6 - 35, 30});
    sendNewCodeLabel->setTitleForState(L("TRY_AGAIN_TEXT"), plat::ui::ControlState::Normal);
    sendNewCodeLabel->setTitleColorForState(Color::rgb255(0, 114, 114), plat::ui::ControlState::Normal);
    sendNewCodeLabel->backgroundColor = Color::whiteColor();
    sendNewCodeLabel->layer.cornerRadius = 3;
    sendNewCodeLabel->accessibilityIdentifier = "resendCode";
    sendNewCodeLabel->addTargetActionForControlEvents(
        this, [resend = call(&VeriFyMobileNumberViewController::sendNewSmsCodeAction)](plat::ui::Control&) { resend(); },
        plat::ui::ControlEvents::TouchUpInside);
    view()->addSubview(sendNewCodeLabel);

    otpTxtField->becomeFirstResponder();
    // This is a borrowed pointer, valid as long as otpTxtField keeps the same field.
    txtTemp = otpTxtField.get();
}

// Decides on an edit before it is applied, so field.text() is still the old text here. Returning
// true lets the field make the change; returning false leaves the text as it is.
bool VeriFyMobileNumberViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    plat::ui::TextField& field, plat::ui::Range range, const std::string& string) {
    const bool inserts = !string.empty();
    // Only the number pad reaches this field on a phone; anything else typed is refused so
    // that no code with other characters is ever sent.
    if (inserts && !Form::isDigits(string)) return false;
    // Next goes off with each accepted kind of edit and comes back on for an insertion at position
    // 3 or later. Typing 4 after "123" arrives at location 3 and turns it on; deleting a digit
    // leaves it off.
    disableNextButton();
    if (inserts && range.location >= kCodeLength - 1) enableNextButton();
    const size_t length = plat::utf16Length(field.text());
    // The length is the one before the edit, so with two digits or fewer the field cannot become
    // complete by one more key.
    if (length <= 2) disableNextButton();
    // A fifth digit typed at the end arrives at location 4, so Next has been turned on again
    // before the digit is refused, and the four digits can still be sent.
    if (length >= kCodeLength && inserts) return false;
    return true;
}

bool VeriFyMobileNumberViewController::textFieldShouldReturn(plat::ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void VeriFyMobileNumberViewController::hideKeyBoard() {
    if (otpTxtField && otpTxtField->isFirstResponder()) otpTxtField->resignFirstResponder();
}

// Empties the field and turns Next off in one step, so the button does not stay on without a code.
void VeriFyMobileNumberViewController::clearCode() {
    otpTxtField->setText("");
    disableNextButton();
}

void VeriFyMobileNumberViewController::nextBtnAction() {
    // The button's state alone does not guarantee the length: inserting "45" after "123" turns
    // Next on with five digits in the field. This check keeps such a code from being sent.
    if (plat::utf16Length(otpTxtField->text()) != kCodeLength) return;
    Utils::checkNetworkConnection();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    std::make_shared<UtilityServiceAccess>()->validateOTPforTokenIDWithOtpNumberMobileNumberCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(otpTxtField->text()), Utils::encryptData(Utils::getMobileNumber()),
        [weak](const auto& response, const auto& body, const auto& error) {
            if (auto s = std::dynamic_pointer_cast<VeriFyMobileNumberViewController>(weak.lock()))
                s->handleValidateOTPforTokenIDCompletionBlockWithResponseBodyStringAndError(response, body, error);
        });
}

void VeriFyMobileNumberViewController::handleValidateOTPforTokenIDCompletionBlockWithResponseBodyStringAndError(
    const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
    const std::optional<plat::net::HttpError>& error) {
    // The status in the body counts only with HTTP 200 and no transport error. Everything else
    // ends at the bottom of the method, where the typed code is cleared as well.
    if (!error && response && response->statusCode == 200) {
        const int64_t status = ValidateOTPParser().parseJSONResponse(body);
        if (status == 9000) {
            hideKeyBoard();
            trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Reg_sms", "Reg_sms_next", kAnalyticsParameter);
            auto* navigation = navigationController();
            if (otpValidationScreen == 1) {
                auto next = Utils::getViewControllerObjectFromStoryBoard("AccountNumberViewController");
                if (next && navigation) navigation->pushViewControllerAnimated(next, true);
            } else if (otpValidationScreen == 0) {
                // The number is stored before the next screen is created, so it is in the keychain
                // even if that screen cannot be made or pushed.
                Utils::setMobileNumberInKeychain(Utils::getMobileNumber());
                auto next = std::dynamic_pointer_cast<PasscodeNewViewController>(
                    Utils::getViewControllerObjectFromStoryBoard("PasscodeNewViewController"));
                if (next && navigation) {
                    next->setSelectScreen(2);
                    navigation->pushViewControllerAnimated(next, true);
                }
            }
            return;
        }
        // A refused code is cleared before the status is looked at, so every refusal starts the
        // entry afresh. The two special statuses then act first and still fall through to the
        // error message: the locked profile has its new screen pushed, and the frozen entry its
        // overlay placed, before the message is shown.
        clearCode();
        if (status == kProfileLocked) {
            Utils::setMobileNumberInKeychain(Utils::getMobileNumber());
            auto next = std::dynamic_pointer_cast<ForGotPinViewController>(
                Utils::getViewControllerObjectFromStoryBoard("ForGotPinViewController"));
            if (next && navigationController()) {
                next->setForgotScreen(1);
                navigationController()->pushViewControllerAnimated(next, true);
            }
        } else if (status == kFrozen) {
            freeze();
        }
        Utils::showErrorMessage(status);
        return;
    }
    clearCode();
    Form::transportFailed(response, error);
}

void VeriFyMobileNumberViewController::freeze() {
    // A standing overlay marks the entry as frozen already. A second refusal then neither stacks
    // another overlay nor starts another timer.
    if (backgroundView) return;
    auto window = delegate().window;
    if (window) {
        backgroundView = std::make_shared<plat::ui::View>(window->bounds());
        backgroundView->backgroundColor = Color::blackColor();
        backgroundView->alpha = 0.5;
        backgroundView->accessibilityIdentifier = "otpFreeze";
        window->addSubview(backgroundView);
    }
    // The field is locked even when there is no window to cover, and giving up focus takes the
    // keyboard away.
    otpTxtField->userInteractionEnabled = false;
    otpTxtField->resignFirstResponder();
    // The timer holds the screen until it fires, so the entry always comes back.
    auto screen = std::static_pointer_cast<VeriFyMobileNumberViewController>(shared_from_this());
    timer = plat::Timer::scheduled(double(Utils::getOtpFreezeTime()), false,
                                   [screen](plat::Timer&) { screen->removeScreen(); });
}

// Undoes freeze() step by step and tolerates a missing overlay or timer. Resetting backgroundView
// matters beyond releasing the view: freeze() returns early while it is set, so a later freeze
// would have no effect. The field must be enabled again before it takes the focus.
void VeriFyMobileNumberViewController::removeScreen() {
    if (backgroundView) backgroundView->removeFromSuperview();
    backgroundView.reset();
    if (auto pending = timer.lock()) pending->invalidate();
    timer.reset();
    otpTxtField->userInteractionEnabled = true;
    otpTxtField->becomeFirstResponder();
}

// Asks for another code for the same number and passes on whether this is a profile reactivation.
// Digits already typed and the state of Next are left alone, here and in the answer handler.
void VeriFyMobileNumberViewController::sendNewSmsCodeAction() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    std::make_shared<UtilityServiceAccess>()->generateOTPforTokenIDForMobileNumberIsForProfileReactivationCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(Utils::getMobileNumber()), isProfileReactive,
        [weak](const auto& response, const auto& body, const auto& error) {
            if (auto s = std::dynamic_pointer_cast<VeriFyMobileNumberViewController>(weak.lock()))
                s->handleGenerateOTPforTokenIDCompletionBlockWithResponseBodyStringAndError(response, body, error);
        });
}

void VeriFyMobileNumberViewController::handleGenerateOTPforTokenIDCompletionBlockWithResponseBodyStringAndError(
    const std::optional<plat::net::HttpResponse>&, const std::optional<std::string>& body,
    const std::optional<plat::net::HttpError>& error) {
    // The HTTP response is ignored: without a transport error, the status in the body alone
    // decides. The raw body goes along with a refusal as well, because the status is not all that
    // showCodeRefusal takes.
    if (Form::transportErrorOnly(error)) return;
    const int64_t status = GenerateOTPParser().parseJSONResponse(body);
    if (status != 9000) {
        Form::showCodeRefusal(status, body);
        return;
    }
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Reg_sms", "Reg_new_sms", kAnalyticsParameter);
    delegate().customAlertMessageButton("", L("OTP_AGAIN_MESSAGE"), L("OK_BUTTON_TEXT"));
}

void VeriFyMobileNumberViewController::cancelButtonClicked() {
    if (otpValidationScreen == 1) {
        returnToRootView();
    } else if (otpValidationScreen == 0) {
        if (auto* navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
    }
}

}  // namespace tovan
