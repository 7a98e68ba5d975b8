/*
 * Collects an eight-digit mobile number, asks the service to send a code to it and, once that is
 * accepted, opens the code screen. Each edit passes through the text field's change callback,
 * which keeps its own copy of the digits in mutableStringMobile; validation and the request use
 * that copy, not the field's text. Next becomes available only when the copy is complete and
 * valid. Pressing it makes sure a session token is in place before the request goes out. Replies
 * and button presses reach the screen through weak pointers, so they do nothing once it is gone.
 */
#include "onboarding/ReactivateViewContoller.h"

#include "core/Localized.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/DelegateChannel.h"
#include "core/net/UtilityServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "onboarding/GenerateOTPParser.h"
#include "onboarding/RegistrationForm.h"
#include "onboarding/VeriFyMobileNumberViewController.h"
#include "platform/ui/NavigationController.h"
#include "ui/ErrorCell.h"
#include "ui/UITextFieldDiabledCP.h"
#include "ui/ValidationClass.h"

namespace tovan {

namespace {

namespace Form = RegistrationForm;

}  // namespace

ReactivateViewContoller::ReactivateViewContoller() { storyboardIdentifier = "ReactivateViewContoller"; }

void ReactivateViewContoller::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Wraps a method as a button action. The screen owns its navigation item, and so the actions
    // stored there; a strong pointer captured here would keep the screen alive in a cycle.
    auto call = [weak](void (ReactivateViewContoller::*method)()) {
        return [weak, method] {
            if (auto s = std::dynamic_pointer_cast<ReactivateViewContoller>(weak.lock())) (s.get()->*method)();
        };
    };
    navigationItem.setLeftBarButtonItem(
        Form::barButton(L("CANCEL_BUTTON_TEXT"), call(&ReactivateViewContoller::reactivateCancelButtonClicked)));
    navigationItem.setRightBarButtonItem(Form::barButton(L("NEXT_BUTTON_TEXT"), call(&ReactivateViewContoller::btnNextClick)));
    navigationItem.rightBarButtonItem()->accessibilityIdentifier = "next";
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("RE-ACTIVATE_SCREEN_TITLE"), true, true);
    disableNextButton();
    backGroudColorForCreateProfile();

    const double width = view()->bounds().size.width;
    view()->addSubview(Form::makeHeader(64, width, L("RE-ACTIVATE_SCREEN_TEXT")));
    _mobileNumTextField = std::make_shared<UITextFieldDiabledCP>();
    _mobileNumTextField->keyboardType = plat::ui::KeyboardType::NumberPad;
    _mobileNumTextField->autocorrectionType = plat::ui::TextAutocorrectionType::No;
    _mobileNumTextField->setReadablePlaceholder("99 88 77 66");
    _mobileNumTextField->accessibilityIdentifier = "mobileNumber";
    _mobileNumTextField->delegate = this;
    backgroundTableCell = Form::makeRow(109, width, L("MOBILE_NUMBER"), _mobileNumTextField);
    // Takes the finished row and the field in it, so it has to follow makeRow.
    lblCountryCode = Form::addCountryCode(*backgroundTableCell, *_mobileNumTextField, width);
    view()->addSubview(backgroundTableCell);
    errorLabel = Form::makeErrorLabel(width);
    view()->addSubview(errorLabel);
    _mobileNumTextField->becomeFirstResponder();
}

// Runs before the field applies the change; the result says whether it may. The copy is therefore
// updated by hand here, from the range and the inserted text.
bool ReactivateViewContoller::textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& field,
                                                                                     plat::ui::Range range,
                                                                                     const std::string& string) {
    const bool inserts = !string.empty();
    // The number pad keeps a phone's field to digits; anything else is refused before the
    // shadow copy, the number that is sent, can take it.
    if (inserts && !Form::isDigits(string)) return false;
    errorLabel->hidden = true;
    // Every accepted edit starts with Next off, so only the complete, valid case below can turn it
    // on again.
    disableNextButton();
    Form::placeAboveKeyboard(*errorLabel, *view());
    ErrorCell::removeErrorView(backgroundTableCell);
    if (!inserts) {
        disableNextButton();
        Form::eraseAt(mutableStringMobile, range.location);
    } else if (mutableStringMobile.size() < 8) {
        // An insertion can overshoot: "9988776" with "65" added at the end gives "998877665", cut
        // to "99887766". With eight digits already held, this branch is skipped and the copy stays
        // as it is, but the check below still runs and turns Next back on.
        Form::insertAt(mutableStringMobile, range.location, string);
        if (mutableStringMobile.size() > 8) mutableStringMobile.resize(8);
    }
    maxRange = 7;
    if (mutableStringMobile.size() == 8) {
        if (!ValidationClass::validateMobileNumber(mutableStringMobile)) {
            Form::showError(*errorLabel, *view(), L("ERROR_MOBILE_NUMBER_VALID"));
            ErrorCell::errorCellView(backgroundTableCell);
        } else if (inserts) {
            enableNextButton();
        }
    }
    // field.text() is still the text before this edit. With seven characters the eighth is let in;
    // with eight, 8 > 7 refuses another insertion while a deletion still passes.
    if (int64_t(plat::utf16Length(Form::trimmedBlanksAndLines(field.text()))) > maxRange) return !inserts;
    return true;
}

void ReactivateViewContoller::hideKeyBoard() {
    // The field exists only after viewDidLoad, hence the null check.
    if (_mobileNumTextField && _mobileNumTextField->isFirstResponder()) _mobileNumTextField->resignFirstResponder();
}

void ReactivateViewContoller::btnNextClick() {
    if (mutableStringMobile.size() != 8 || !ValidationClass::validateMobileNumber(mutableStringMobile)) return;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto step = [weak] {
        if (auto s = std::dynamic_pointer_cast<ReactivateViewContoller>(weak.lock())) s->verifyMobileAndGenerateOTP();
    };
    const std::string token = Utils::getTokenID();
    // A token that is empty or equal to the auth token does not serve for this request; the
    // channel is then opened first and given the step to run.
    if (!token.empty() && token != Utils::getAuthToken()) {
        step();
        return;
    }
    DelegateChannel::openChannelforDHA(step);
}

void ReactivateViewContoller::verifyMobileAndGenerateOTP() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Copied so that the number stored on success is the one that was sent, even if the field is
    // edited while the request is pending.
    const std::string number = mutableStringMobile;
    std::make_shared<UtilityServiceAccess>()->generateOTPforTokenIDForMobileNumberIsForProfileReactivationCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(number), true,
        [weak, number](const auto&, const auto& body, const auto& error) {
            auto s = std::dynamic_pointer_cast<ReactivateViewContoller>(weak.lock());
            // Transport errors are dealt with before the body is parsed, so a status is read only
            // from a reply that arrived.
            if (!s || Form::transportErrorOnly(error)) return;
            const int64_t status = GenerateOTPParser().parseJSONResponse(body);
            // 9000 is the one status that leads on; any other leaves the user here with the
            // refusal shown, and the stored number untouched.
            if (status != 9000) {
                Form::showCodeRefusal(status, body);
                return;
            }
            Utils::setMobileNumber(number);
            auto next = std::dynamic_pointer_cast<VeriFyMobileNumberViewController>(
                Utils::getViewControllerObjectFromStoryBoard("VeriFyMobileNumberViewController"));
            if (!next) return;
            // Both values are set before the push, so the code screen has its mode by the time it
            // appears.
            next->isProfileReactive = true;
            next->otpValidationScreen = 0;
            if (auto* navigation = s->navigationController()) navigation->pushViewControllerAnimated(next, true);
        });
}

void ReactivateViewContoller::reactivateCancelButtonClicked() {
    if (auto* navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

}  // namespace tovan
