/*
 * Collects the identity number, the names and the mobile number of a new customer, checks them
 * while they are typed and again on Next, and has the service validate them before the mobile
 * verification screen opens. The typing callback runs before a field takes a change, so the two
 * numbers are also kept in shadow strings that are already up to date, while the fields are still
 * one step behind. The fields open one after another, each unlocked by the one before it. Next
 * passes two rounds of checks, opens a channel if the session has no token of its own, sends the
 * request and handles the reply. checkUnderWay_ and the activity overlay span that whole path and
 * are both released in endCheck.
 */
#include "onboarding/CustomerIdentificationViewController.h"

#include "core/Localized.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/DelegateChannel.h"
#include "core/net/ProfileServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "onboarding/RegistrationForm.h"
#include "onboarding/ValidateSSNANDMobileNumberParser.h"
#include "onboarding/VeriFyMobileNumberViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "ui/ErrorCell.h"
#include "ui/UITextFieldDiabledCP.h"
#include "ui/ValidationClass.h"
#include "ui/ReadableGrey.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Rect;
namespace Form = RegistrationForm;

constexpr int64_t kAnalyticsParameter = 11;
// The country code is grey until the mobile number is typed, and still readable on white.
const Color kCountryCodeIdleColor = readableGrey();

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }

// Counts UTF-16 units, not the bytes of the string, so a letter such as "ø" counts as one.
size_t lengthOf(const plat::ui::TextField& field) { return plat::utf16Length(field.text()); }

// A digit not typed yet reads as '0', the lowest value, so a short number passes the upper limits
// tested on it.
char digitAt(const std::string& digits, size_t i) { return i < digits.size() ? digits[i] : '0'; }

// An identity number begins with the day (first digit 0 to 3) and the month (first digit 0 or
// 1) of birth; digits not typed yet may still make it one.
bool mayBeginWithBirthDate(const std::string& digits) {
    // Only the first and third digits are tested: "39" still passes, "4" fails at once, and "312"
    // fails on its third digit.
    return digitAt(digits, 0) <= '3' && digitAt(digits, 2) <= '1';
}

}  // namespace

CustomerIdentificationViewController::CustomerIdentificationViewController() {
    storyboardIdentifier = "CustomerIdentificationViewController";
}

// The view may never have loaded, in which case the identity field does not exist; the shadows are
// members and can be wiped regardless.
CustomerIdentificationViewController::~CustomerIdentificationViewController() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    Form::wipe(mutableStringSSN);
    Form::wipe(mutableStringMobile);
    // The field's own text, not a copy of it.
    if (_custSecNumTextField) _custSecNumTextField->wipeText();
}

// The tag is the field's row number. The editing callbacks choose their branch by it and use it as
// an index into rows, so it must be a valid index there.
std::shared_ptr<UITextFieldDiabledCP> CustomerIdentificationViewController::makeField(int64_t tag,
                                                                                    const std::string& placeholder,
                                                                                    const char* id) {
    auto field = std::make_shared<UITextFieldDiabledCP>();
    field->tag = tag;
    field->setReadablePlaceholder(placeholder);
    field->accessibilityIdentifier = id;
    field->autocorrectionType = plat::ui::TextAutocorrectionType::No;
    field->delegate = this;
    return field;
}

// Builds the screen in dependency order: bar buttons before Next is disabled, fields before the
// rows that hold them, and the mobile row before the country code placed in it.
void CustomerIdentificationViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    initialiseVariables();
    delegate().isFromBackGround = false;
    backGroudColorForCreateProfile();

    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Wraps a method for a bar button with a weak reference, so a button neither keeps the screen
    // alive nor calls into one that is gone. The screen must already be held by a shared_ptr here.
    auto call = [weak](void (CustomerIdentificationViewController::*method)()) {
        return [weak, method] {
            if (auto s = std::dynamic_pointer_cast<CustomerIdentificationViewController>(weak.lock())) (s.get()->*method)();
        };
    };
    navigationItem.setLeftBarButtonItem(
        Form::barButton(L("CANCEL_BUTTON_TEXT"), call(&CustomerIdentificationViewController::identificationCancelButtonClicked)));
    navigationItem.setRightBarButtonItem(
        Form::barButton(L("NEXT_BUTTON_TEXT"), call(&CustomerIdentificationViewController::identificationNextBtnAction)));
    navigationItem.rightBarButtonItem()->accessibilityIdentifier = "next";
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("CUSTOMER_IDENTIFICATION_TITLE"), true, true);
    disableNextButton();

    const double width = view()->bounds().size.width;
    view()->addSubview(Form::makeHeader(64, width, L("TELL_US_WHO_YOU_ARE")));

    _custSecNumTextField = makeField(kIdentityRow, L("DIGIT_PLACEHOLDER"), "identityNumber");
    _custSecNumTextField->keyboardType = plat::ui::KeyboardType::NumberPad;
    _firstNameTextField = makeField(kFirstNameRow, L("FIRST_NAME_PLACEHOLDER"), "firstName");
    _firstNameTextField->autocapitalizationType = plat::ui::TextAutocapitalizationType::Words;
    _lastNameTextField = makeField(kLastNameRow, L("LAST_NAME_PLACEHOLDER"), "lastName");
    _mobileNumTextField = makeField(kMobileRow, " 99 88 77 66", "mobileNumber");
    _mobileNumTextField->keyboardType = plat::ui::KeyboardType::NumberPad;

    const std::array<std::string, 4> titles = {L("IDENTITY_NUMBER_TEXT"), L("FIRST_NAME"), L("LAST_NAME_TEXT"),
                                               L("MOBILE_NUMBER")};
    // The order must agree with the row constants: rows are filled by position here but looked up
    // by a field's tag elsewhere, so swapping two entries would mark the wrong row.
    const std::array<std::shared_ptr<UITextFieldDiabledCP>, 4> fields = {_custSecNumTextField, _firstNameTextField,
                                                                        _lastNameTextField, _mobileNumTextField};
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows start at 109 and are 45 apart, which puts the four at 109, 154, 199 and 244.
        rows[i] = Form::makeRow(109 + 45.0 * double(i), width, titles[i], fields[i]);
        view()->addSubview(rows[i]);
    }
    lblCountryCode = Form::addCountryCode(*rows[kMobileRow], *_mobileNumTextField, width);
    // A valid identity number opens the first name, typing there opens the last name, and typing
    // there opens the mobile number.
    for (auto* later : {_firstNameTextField.get(), _lastNameTextField.get(), _mobileNumTextField.get()})
        later->enabled = false;

    errorLabel = Form::makeErrorLabel(width);
    view()->addSubview(errorLabel);
    // Typing can begin from here on, and its callback uses errorLabel and rows without a null
    // test, so both have to be in place first.
    _custSecNumTextField->becomeFirstResponder();
}

// The shadows have to start empty, like the new fields, because later edits are applied to them by
// position. The two active flags start false so that checkEmptyFields expects complete fields.
void CustomerIdentificationViewController::initialiseVariables() {
    Form::wipe(mutableStringSSN);
    Form::wipe(mutableStringMobile);
    isSSNFieldActive = false;
    isMobileNumberFieldActive = false;
    maxRange = 0;
    txtTemp = nullptr;
}

// Any value other than the first three rows gives the mobile field, even one out of range.
plat::ui::TextField* CustomerIdentificationViewController::fieldForRow(int64_t row) const {
    switch (row) {
        case kIdentityRow: return _custSecNumTextField.get();
        case kFirstNameRow: return _firstNameTextField.get();
        case kLastNameRow: return _lastNameTextField.get();
        default: return _mobileNumTextField.get();
    }
}

void CustomerIdentificationViewController::showErrorText(const std::string& key) {
    Form::showError(*errorLabel, *view(), L(key));
}

// The row is used as an index without a range test.
void CustomerIdentificationViewController::markRow(int64_t row) { ErrorCell::errorCellView(rows[size_t(row)]); }

// Reads the fields themselves, so during a typing callback it sees the names as they were before
// the change.
bool CustomerIdentificationViewController::namesPresent() const {
    return !_firstNameTextField->text().empty() && !_lastNameTextField->text().empty();
}

// --- typing

bool CustomerIdentificationViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    plat::ui::TextField& field, plat::ui::Range range, const std::string& string) {
    // Returning true lets the field apply the change and false drops it. Until then field.text()
    // is the old text, which is why the lengths tested below are one less than what a typed digit
    // will give. The message and mark of the previous change are cleared first, so that what
    // remains afterwards belongs to this one.
    delegate().isFromBackGround = false;
    const int64_t row = field.tag;
    // An empty replacement string is a deletion.
    const bool inserts = !string.empty();
    errorLabel->hidden = true;
    Form::placeAboveKeyboard(*errorLabel, *view());
    ErrorCell::removeErrorView(rows[size_t(row)]);

    if (row == kMobileRow && inserts && range.location >= 7 && !ValidationClass::validateMobileNumber(field.text())) {
        showErrorText("ERROR_MOBILE_NUMBER_VALID");
        markRow(kMobileRow);
    }

    if (row == kFirstNameRow || row == kLastNameRow) {
        // A name cannot start with a typed blank; blanks inside it are left to validateName.
        if (string == " " && field.text().empty()) return false;
        if (!inserts) {
            // Deleting the whole name leaves the form incomplete, so Next goes off; deleting part
            // of it leaves Next as it is.
            if (range.length >= lengthOf(field)) disableNextButton();
            return true;
        }
        // An insert can complete the form, and it also enables the field that follows: the last
        // name after the first, the mobile number after the last.
        if (checkEmptyFields()) enableNextButton();
        (row == kFirstNameRow ? _lastNameTextField : _mobileNumTextField)->enabled = true;
        // The length is that of the text before the insert, so a name already at kNameLimit takes
        // no more.
        if (lengthOf(field) >= kNameLimit) {
            showErrorText(row == kFirstNameRow ? "ERROR_FIRST_NAME_LENGTH_EXCEEDED" : "ERROR_LAST_NAME_LENGTH_EXCEEDED");
            return false;
        }
        // A character outside the name set is refused and the line says why, so that a
        // name never loses a letter without a word.
        if (!ValidationClass::validateName(string)) {
            showErrorText("FIELD_NAME_CHARACTERS_ONLY_TEXT");
            return false;
        }
        return true;
    }

    // The number fields take digits only. The shadows are touched only after this test, so
    // a refused character can never make the shadow and the field disagree.
    if (inserts && !Form::isDigits(string)) {
        showErrorText("FIELD_DIGITS_ONLY_TEXT");
        return false;
    }

    if (row == kIdentityRow) {
        // Any change to the number makes the earlier verdict void; Next stays off until
        // checkEmptyFields holds again.
        disableNextButton();
        // The longest old text that still accepts an insert, one less than the full 11 digits; the
        // test is at the end of the method.
        maxRange = 10;
        if (!inserts) {
            Form::eraseAt(mutableStringSSN, range.location);
        } else if (mutableStringSSN.size() <= 10) {
            Form::insertAt(mutableStringSSN, range.location, string);
            // A paste can overrun: 9 digits plus 4 would make 13, so the shadow is cut back to 11.
            if (mutableStringSSN.size() > 11) mutableStringSSN.resize(11);
        }
        // Every digit is taken as typed: a number that cannot begin with a date of birth is
        // told so at once, where dropping the digit would silently make another number of the
        // rest (12345678901 became 1201). The full number's check says the rest.
        if (mutableStringSSN.size() == 11) {
            // The result is not needed here, since the check itself opens the first name or shows
            // the error.
            checkSSNWithTableViewCell(mutableStringSSN, kIdentityRow);
        } else if (!mayBeginWithBirthDate(mutableStringSSN)) {
            showErrorText("ERROR_NATIONAL_IDENTITY_DATE");
            markRow(kIdentityRow);
        }
        // The field already held 11 digits, so this one is too many. If a valid number has opened
        // the first name, the cursor moves there; the extra digit itself is refused below.
        if (inserts && lengthOf(field) >= 11 && _firstNameTextField->enabled) _firstNameTextField->becomeFirstResponder();
        // This is the eleventh digit: the shadow has it but the field still shows 10. The flag
        // tells checkEmptyFields to accept that one-digit lag.
        if (inserts && lengthOf(field) == 10) {
            isSSNFieldActive = true;
            if (checkEmptyFields()) enableNextButton();
        }
    } else {
        disableNextButton();
        // One less than the full 8 digits, used like the 10 of the identity number.
        maxRange = 7;
        if (!inserts) {
            Form::eraseAt(mutableStringMobile, range.location);
        } else if (mutableStringMobile.size() < 8) {
            Form::insertAt(mutableStringMobile, range.location, string);
            if (mutableStringMobile.size() > 8) mutableStringMobile.resize(8);
        }
        // Judged on the shadow, which already has the new digit. A ninth digit leaves the shadow
        // at 8, so Next, switched off above, can come back on through the test for complete
        // fields.
        if (mutableStringMobile.size() == 8) {
            if (ValidationClass::validateMobileNumber(mutableStringMobile)) {
                if (inserts) {
                    // With the eighth digit the field still shows 7, and the flag lets
                    // checkEmptyFields accept that.
                    isMobileNumberFieldActive = true;
                    if (checkEmptyFields()) enableNextButton();
                }
            } else {
                showErrorText("ERROR_MOBILE_NUMBER_VALID");
                markRow(kMobileRow);
            }
        }
    }

    // Measures the text before the insert. With maxRange 10, the eleventh digit finds 10 and is
    // let in, while the twelfth finds 11 and is refused; with 7, the eighth is let in and the
    // ninth refused. Deletions are not held back by the limit.
    const std::string trimmed = Form::trimmedBlanksAndLines(field.text());
    if (int64_t(plat::utf16Length(trimmed)) > maxRange && inserts) {
        showErrorText(row == kIdentityRow ? "ERROR_NATIONAL_IDENTITY_11_DIGIT" : "ERROR_MOBILE_NUMBER_8_DIGIT");
        return false;
    }
    field.setText(trimmed);
    return true;
}

// More than a test: success enables the first name and hides the error line, failure shows the
// error, marks the row and switches Next off. It does not switch Next on; that is left to the
// callers, through checkEmptyFields.
bool CustomerIdentificationViewController::checkSSNWithTableViewCell(const std::string& ssn, int64_t row) {
    Form::placeAboveKeyboard(*errorLabel, *view());
    if (ValidationClass::isValidSSN(ssn)) {
        _firstNameTextField->enabled = true;
        errorLabel->setText("");
        errorLabel->hidden = true;
        return true;
    }
    showErrorText("ERROR_NATIONAL_IDENTITY_SSN_NUMBER");
    markRow(row);
    disableNextButton();
    return false;
}

// Tells whether the form is complete, counting the digit being typed. Lengths come from the fields
// and number checks from the shadows, so an identity number at 10 or a mobile number at 7 is
// accepted just when its flag says that the last digit is on its way. Because && stops early, the
// identity check and its error message come into play only once the lengths and names are in
// order.
bool CustomerIdentificationViewController::checkEmptyFields() {
    const size_t ssn = lengthOf(*_custSecNumTextField);
    const size_t mobile = lengthOf(*_mobileNumTextField);
    if (isSSNFieldActive) {
        // The flag holds for a single call; left set, it would let a later call accept a field
        // that really is one digit short.
        isSSNFieldActive = false;
        if (ssn == 10 && namesPresent() && mobile == 8 && ValidationClass::validateMobileNumber(mutableStringMobile) &&
            checkSSNWithTableViewCell(mutableStringSSN, kIdentityRow))
            return true;
    }
    if (isMobileNumberFieldActive) {
        isMobileNumberFieldActive = false;
        // The mirror case: the identity number is complete at 11 and the mobile field shows 7 of
        // its 8 digits.
        if (ssn == 11 && namesPresent() && mobile == 7 && checkSSNWithTableViewCell(mutableStringSSN, kIdentityRow) &&
            ValidationClass::validateMobileNumber(mutableStringMobile))
            return true;
    }
    // The plain case, with no digit on its way: both fields show their full length.
    return ssn == 11 && namesPresent() && mobile == 8 && checkSSNWithTableViewCell(mutableStringSSN, kIdentityRow) &&
           ValidationClass::validateMobileNumber(mutableStringMobile);
}

void CustomerIdentificationViewController::textFieldDidBeginEditing(plat::ui::TextField& field) {
    delegate().isFromBackGround = false;
    // A plain pointer that owns nothing; the field belongs to the screen.
    txtTemp = &field;
    if (field.tag == kMobileRow) lblCountryCode->textColor = Color::blackColor();
}

bool CustomerIdentificationViewController::textFieldShouldEndEditing(plat::ui::TextField& field) {
    // While the flag is set the field refuses to give up the focus. Typing, starting to edit and
    // hideKeyBoard each clear it.
    if (delegate().isFromBackGround) return false;
    if (field.tag == kIdentityRow && !mutableStringSSN.empty()) {
        bool fine = checkSSNWithTableViewCell(mutableStringSSN, kIdentityRow);
        // Stricter than the check above: a first or third digit of 4 or more marks the row even
        // when isValidSSN accepts the number. Next then stays on only if checkEmptyFields still
        // finds the form complete.
        if (mutableStringSSN.size() >= 3 && (mutableStringSSN[0] >= '4' || digitAt(mutableStringSSN, 2) >= '4'))
            fine = false;
        if (!fine) {
            markRow(kIdentityRow);
            if (!checkEmptyFields()) disableNextButton();
        }
    }
    // A wrong number is marked but does not hold the user in the field.
    return true;
}

void CustomerIdentificationViewController::textFieldDidEndEditing(plat::ui::TextField& field) {
    if (delegate().isFromBackGround) return;
    errorLabel->hidden = true;
    // Editing is over, so this is the final text, without the one-digit lag of the typing
    // callback.
    const size_t length = lengthOf(field);
    switch (field.tag) {
        case kFirstNameRow:
        case kLastNameRow:
            if (length == 0) {
                markRow(field.tag);
                showErrorText(field.tag == kFirstNameRow ? "ERROR_FIRST_NAME" : "ERROR_LAST_NAME");
            } else if (Utils::checkOnlyNumbers(field.text())) {
                markRow(field.tag);
                showErrorText("Please enter valid name");
            }
            break;
        case kIdentityRow:
            if (length == 0) {
                markRow(kIdentityRow);
                showErrorText("ERROR_EMPTY_NATIONAL_IDENTITY_NUMBER");
            } else if (length < 11) {
                markRow(kIdentityRow);
                showErrorText("ERROR_NATIONAL_IDENTITY_11_DIGIT");
            }
            break;
        default:
            if (length == 0) {
                markRow(kMobileRow);
                showErrorText("ERROR_EMPTY_MOBILE_NUMBER");
                // Undoes the black set when editing began, but only for an empty field; beside a
                // typed number the code stays black.
                lblCountryCode->textColor = kCountryCodeIdleColor;
            } else if (length < 8) {
                markRow(kMobileRow);
                showErrorText("ERROR_MOBILE_NUMBER_8_DIGIT");
            }
            break;
    }
}

void CustomerIdentificationViewController::hideKeyBoard() {
    // Has to come before the fields resign, because textFieldShouldEndEditing refuses while the
    // flag is set.
    delegate().isFromBackGround = false;
    for (auto* field : {_custSecNumTextField.get(), _firstNameTextField.get(), _lastNameTextField.get(),
                        _mobileNumTextField.get()})
        if (field && field->isFirstResponder()) field->resignFirstResponder();
}

// --- Next

bool CustomerIdentificationViewController::validateFields() {
    // First round of Next, on the texts as typed. It stops at the first failure, and a row is
    // marked only where the call to fail names one.
    const std::string& ssn = _custSecNumTextField->text();
    const std::string& first = _firstNameTextField->text();
    const std::string& last = _lastNameTextField->text();
    const std::string& mobile = _mobileNumTextField->text();
    auto fail = [this](const char* key, std::optional<int64_t> row = std::nullopt) {
        showErrorText(key);
        if (row) markRow(*row);
        return false;
    };
    if (ssn.empty()) return fail("ERROR_EMPTY_NATIONAL_IDENTITY_NUMBER");
    if (plat::utf16Length(ssn) <= 10) return fail("ERROR_NATIONAL_IDENTITY_11_DIGIT");
    if (!ValidationClass::isValidSSN(ssn)) return fail("ERROR_NATIONAL_IDENTITY_SSN_NUMBER");
    if (first.empty()) return fail("ERROR_FIRST_NAME");
    if (Utils::checkOnlyNumbers(first)) return fail("ERROR_INVALID_FIRST_NAME", kFirstNameRow);
    if (last.empty()) return fail("ERROR_LAST_NAME");
    if (Utils::checkOnlyNumbers(last)) return fail("ERROR_INVALID_LAST_NAME", kLastNameRow);
    if (mobile.empty()) return fail("ERROR_EMPTY_MOBILE_NUMBER");
    // A mobile number of another length passes this round; secondCheckList refuses one shorter
    // than 8.
    if (plat::utf16Length(mobile) == 8 && !ValidationClass::validateMobileNumber(mobile))
        return fail("ERROR_MOBILE_NUMBER_VALID");
    errorLabel->hidden = true;
    return true;
}

// Second round, run after the names were trimmed, so a name that the trimming left empty is caught
// here. It stops at the first failure and marks that field's border with its message.
bool CustomerIdentificationViewController::secondCheckList() {
    auto fail = [this](plat::ui::TextField& field, const char* key) {
        ChangeBorderToredColorOftextFiledWithtext(field, key);
        return false;
    };
    const std::string& ssn = _custSecNumTextField->text();
    const std::string& first = _firstNameTextField->text();
    const std::string& last = _lastNameTextField->text();
    const std::string& mobile = _mobileNumTextField->text();
    if (ssn.empty()) return fail(*_custSecNumTextField, "ERROR_NATIONAL_IDENTITY");
    if (plat::utf16Length(ssn) <= 10) return fail(*_custSecNumTextField, "ERROR_NATIONAL_IDENTITY_11_DIGIT");
    if (!ValidationClass::isValidSSN(ssn)) return fail(*_custSecNumTextField, "ERROR_NATIONAL_IDENTITY_SSN_NUMBER");
    if (first.empty() || Utils::checkOnlyNumbers(first)) return fail(*_firstNameTextField, "ERROR_FIRST_NAME");
    if (last.empty() || Utils::checkOnlyNumbers(last)) return fail(*_lastNameTextField, "ERROR_LAST_NAME");
    if (mobile.empty()) return fail(*_mobileNumTextField, "ERROR_MOBILE_NUMBER");
    if (plat::utf16Length(mobile) < 8) return fail(*_mobileNumTextField, "ERROR_MOBILE_NUMBER_8_DIGIT");
    if (!ValidationClass::validateMobileNumber(mobile)) return fail(*_mobileNumTextField, "ERROR_MOBILE_NUMBER_VALID");
    return true;
}

void CustomerIdentificationViewController::identificationNextBtnAction() {
    // A second tap while a check is running is ignored. Every way out after the flag is set has to
    // reach endCheck, or Next would stay dead and the overlay would remain.
    if (checkUnderWay_) return;
    if (!validateFields()) return;
    _firstNameTextField->setText(Form::trimmedBlanks(_firstNameTextField->text()));
    _lastNameTextField->setText(Form::trimmedBlanks(_lastNameTextField->text()));
    if (!secondCheckList()) return;

    checkUnderWay_ = true;
    Utils::showActivityIndicatorMessage(true, L("Loading..."));
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto step = [weak] {
        if (auto s = std::dynamic_pointer_cast<CustomerIdentificationViewController>(weak.lock()))
            s->validateSSNAndGenerateOTP();
    };
    const std::string token = Utils::getTokenID();
    // A token that differs from the auth token is used straight away; an empty one, or one equal
    // to it, means that the channel has to be opened first, with the same step run on completion.
    if (!token.empty() && token != Utils::getAuthToken()) {
        step();
        return;
    }
    // The channel shows its own alert when it fails and never runs the step; the overlay of
    // Next must not outlive that.
    auto& center = plat::NotificationCenter::defaultCenter();
    // Removing first keeps a single observer, however often Next is tried.
    center.removeObserver(this, DelegateChannel::kOpenChannelDidFailNotification);
    center.addObserver(this, DelegateChannel::kOpenChannelDidFailNotification, [weak](const auto&) {
        if (auto s = std::dynamic_pointer_cast<CustomerIdentificationViewController>(weak.lock())) s->endCheck();
    });
    DelegateChannel::openChannelforDHACompletedHandler(false, step);
}

// The one place that releases what Next took: the failure observer, the flag and the overlay. It
// is also reached when the observer has already been removed, as from validateSSNAndGenerateOTP.
void CustomerIdentificationViewController::endCheck() {
    plat::NotificationCenter::defaultCenter().removeObserver(this, DelegateChannel::kOpenChannelDidFailNotification);
    checkUnderWay_ = false;
    Utils::showActivityIndicatorMessage(false, L("Loading..."));
}

void CustomerIdentificationViewController::validateSSNAndGenerateOTP() {
    // The channel is past its part now, so a later failure notice must not end the check while the
    // request is running.
    plat::NotificationCenter::defaultCenter().removeObserver(this, DelegateChannel::kOpenChannelDidFailNotification);
    if (!Utils::isReachableOnNetWork()) {
        endCheck();
        delegate().customAlertMessageButton(L("ERROR_TEXT"), L("NETWORK_NOT_AVAILABLE"), L("OK_BUTTON_TEXT"));
        return;
    }
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto access = std::make_shared<ProfileServiceAccess>();
    // The overlay put up by Next already covers the request, so the service's own indicator is
    // turned off.
    access->setIsActivityIndicatorRequired(false);
    // The transport shows the refused-key message itself and sends no answer.
    access->onRefusedTrust = [weak] {
        if (auto s = std::dynamic_pointer_cast<CustomerIdentificationViewController>(weak.lock())) s->endCheck();
    };
    // The identity number is read from its field and the mobile number from its shadow, and both
    // go through encryptData before they are passed on.
    access->validateSSNAndMobileNumForTokenIDWithSSNMobileNumberFirstNameLastNameCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(_custSecNumTextField->text()), Utils::encryptData(mutableStringMobile),
        _firstNameTextField->text(), _lastNameTextField->text(),
        [weak](const auto& response, const auto& body, const auto& error) {
            // If the screen is gone there is no endCheck to call, but the overlay is not part of
            // the screen and still has to be taken down.
            if (auto s = std::dynamic_pointer_cast<CustomerIdentificationViewController>(weak.lock()))
                s->handleValidateSSNAndGenerateOTPWithResponseAndBodyStringAndError(response, body, error);
            else
                Utils::showActivityIndicatorMessage(false, L("Loading..."));
        });
}

void CustomerIdentificationViewController::handleValidateSSNAndGenerateOTPWithResponseAndBodyStringAndError(
    const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
    const std::optional<plat::net::HttpError>& error) {
    // Comes before any return, so that Next works again whatever the reply holds.
    endCheck();
    if (Form::transportFailed(response, error)) return;
    ValidateSSNANDMobileNumberParser reply;
    reply.parseJSONResponse(body);
    // The names in the reply replace the typed ones before the status is looked at, so they also
    // appear when the request is refused; an empty name leaves the field alone.
    if (!reply.firstName().empty()) _firstNameTextField->setText(reply.firstName());
    if (!reply.lastName().empty()) _lastNameTextField->setText(reply.lastName());
    // 9000 is the one status that leads on; with any other the user stays here and sees the
    // refusal.
    if (reply.statusCode() != 9000) {
        Form::showCodeRefusal(reply.statusCode(), body);
        return;
    }
    Utils::setMobileNumber(mutableStringMobile);
    hideKeyBoard();
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Reg_identity", "Reg_identity_next", kAnalyticsParameter);
    auto next = std::dynamic_pointer_cast<VeriFyMobileNumberViewController>(
        Utils::getViewControllerObjectFromStoryBoard("VeriFyMobileNumberViewController"));
    if (!next) return;
    // Set before the push, so that the values are in place when the next screen appears.
    next->isProfileReactive = false;
    next->otpValidationScreen = 1;
    if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(next, true);
}

void CustomerIdentificationViewController::identificationCancelButtonClicked() { cancelButtonClickToRoot(); }

}  // namespace tovan
