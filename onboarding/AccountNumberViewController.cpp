/*
 * Takes a bank account number key by key, looks up the bank it belongs to, and on Next submits the
 * number and moves on to the card page. Accepted keys rebuild formattedNumber, from which the
 * field's text and the dot-free actualNumber are derived; checks and the lookup work on
 * actualNumber. A completed valid number starts the lookup, whose answer fills the bank row and
 * decides whether Next stays enabled. Both service answers reach the screen through weak pointers,
 * so a pending request does not keep a closed screen alive.
 */
#include "onboarding/AccountNumberViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/ProfileServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "onboarding/CardDetailsViewController.h"
#include "onboarding/GetBankNameForAccountNumberParser.h"
#include "onboarding/RegistrationForm.h"
#include "onboarding/UpdateBankDetailParser.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "ui/ErrorCell.h"
#include "ui/ReadableGrey.h"
#include "ui/UITextFieldDiabledCP.h"
#include "ui/ValidationClass.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Rect;
namespace Form = RegistrationForm;

constexpr int64_t kAnalyticsParameter = 11;
constexpr int64_t kAccountHeldByAnother = 4017;

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }

// Turns the displayed form into bare digits, so "1234.56.78903" becomes "12345678903". Only dots
// are dropped; other characters would pass through.
std::string withoutDots(const std::string& text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c != '.'; });
    return digits;
}

// Returns true when there is no network, after the alert has been shown, so callers simply return
// without adding a message of their own.
bool networkMissing() {
    if (Utils::isReachableOnNetWork()) return false;
    delegate().customAlertMessageButton(L("ERROR_TEXT"), L("NETWORK_NOT_AVAILABLE"), L("OK_BUTTON_TEXT"));
    return true;
}

}  // namespace

AccountNumberViewController::AccountNumberViewController() { storyboardIdentifier = "AccountNumberViewController"; }

void AccountNumberViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    // Must exist before the first key is handled: resetBankNameField and reloadBankRow dereference
    // it without a null check.
    bankNameObject = std::make_shared<BankNameBO>();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Wraps a member function as a button action. The weak capture keeps the buttons, which the
    // controller's own navigationItem holds, from owning the controller in a cycle; once it is
    // gone, the action does nothing.
    auto call = [weak](void (AccountNumberViewController::*method)()) {
        return [weak, method] {
            if (auto s = std::dynamic_pointer_cast<AccountNumberViewController>(weak.lock())) (s.get()->*method)();
        };
    };
    navigationItem.setLeftBarButtonItem(
        Form::barButton(L("CANCEL_BUTTON_TEXT"), call(&AccountNumberViewController::cancelButtonClicked)));
    navigationItem.setRightBarButtonItem(Form::barButton(L("NEXT_BUTTON_TEXT"), call(&AccountNumberViewController::nextBtnAction)));
    navigationItem.rightBarButtonItem()->accessibilityIdentifier = "next";
    navigationItem.hidesBackButton = true;
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("Account_Number_Title"), true, true);
    disableNextButton();
    backGroudColorForCreateProfile();

    const double width = view()->bounds().size.width;
    view()->addSubview(Form::makeHeader(64, width, L("YOUR_NORWEGIAN_BANK_ACCOUNT_TEXT")));
    accountField = std::make_shared<UITextFieldDiabledCP>();
    accountField->keyboardType = plat::ui::KeyboardType::NumberPad;
    accountField->autocorrectionType = plat::ui::TextAutocorrectionType::No;
    accountField->setReadablePlaceholder(L("7777.66.55555"));
    accountField->accessibilityIdentifier = "accountNumber";
    accountField->delegate = this;
    accountRow = Form::makeRow(109, width, L("Account_Number_Title"), accountField);
    view()->addSubview(accountRow);
    bankNameLabel = std::make_shared<plat::ui::Label>();
    // The bank the number belongs to is what the person checks here: grey, but readable.
    bankNameLabel->textColor = readableGrey();
    bankNameLabel->adjustsFontSizeToFitWidth = true;
    bankNameLabel->accessibilityIdentifier = "bankName";
    bankRow = Form::makeRow(154, width, L("ASSOCIATED_BANK_NAME_TEXT"), bankNameLabel);
    view()->addSubview(bankRow);
    auto info = std::make_shared<plat::ui::Label>(Rect{15, 205, width - 30, 60});
    info->setText(L("ACCOUNT_NUMBER_SCREEN_INFO"));
    info->numberOfLines = 0;
    info->textColor = Color::grayColor();
    view()->addSubview(info);
    errorLabel = Form::makeErrorLabel(width);
    view()->addSubview(errorLabel);
    accountField->becomeFirstResponder();
    // Remembered so that hideKeyBoard can make the field give up the keyboard later.
    focusedField = accountField.get();
}

// Returns false on each path, because the field's text is set by our own code and the platform
// must not apply the key a second time. A refused key leaves before anything changes, so the
// number, the error and the Next button stay as they were.
bool AccountNumberViewController::textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField&,
                                                                                         plat::ui::Range range,
                                                                                         const std::string& string) {
    const bool inserts = !string.empty();
    // One digit per key; the number pad sends nothing else, and nothing else is taken.
    const auto next = Form::accountNumberAfterKey(formattedNumber, string);
    if (!next) return false;
    disableNextButton();
    Form::placeAboveKeyboard(*errorLabel, *view());
    ErrorCell::removeErrorView(accountRow);
    // Has to be stored before the call below, which derives the field's text and actualNumber from
    // it.
    formattedNumber = *next;
    textFieldTextWithRangeWithTableViewCell(range, inserts);
    return false;
}

// Brings the screen in line with formattedNumber. Only an insertion that completes the number is
// validated; a deletion or a shorter number ends with Next disabled. Deleting one of eleven digits
// therefore hides the bank name and closes Next until a digit is typed again.
void AccountNumberViewController::textFieldTextWithRangeWithTableViewCell(plat::ui::Range, bool inserted) {
    accountField->setText(formattedNumber);
    actualNumber = withoutDots(formattedNumber);
    errorLabel->hidden = true;
    bankNameLabel->hidden = true;
    // With digits left, the old bank name is merely hidden; it is erased once the field is empty.
    if (actualNumber.empty()) resetBankNameField();
    // The eleventh digit completes the number: it is checked here and looked up at once.
    if (inserted && actualNumber.size() == kDigits) {
        if (ValidationClass::isValidAccountNumber(actualNumber)) {
            // Next is enabled without waiting for the bank name. The answer to the lookup then
            // confirms that or disables the button again.
            callGetBankNameService();
            enableNextButton();
        } else {
            Form::showError(*errorLabel, *view(), L("ACCOUNT_NOT_VALID"));
            ErrorCell::errorCellView(accountRow);
            disableNextButton();
        }
        return;
    }
    disableNextButton();
}

void AccountNumberViewController::resetBankNameField() {
    bankNameObject->bankName.clear();
    bankNameObject->isAccountExist = false;
    reloadBankRow();
}

void AccountNumberViewController::reloadBankRow() { bankNameLabel->setText(bankNameObject->bankName); }

void AccountNumberViewController::callGetBankNameService() {
    if (networkMissing()) return;
    bankNameLabel->hidden = true;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Each answer is tagged with the number it was asked for: an answer for a number that is
    // no longer in the field is dropped, so a late answer never names another account's bank.
    const std::string number = actualNumber;
    // Raised once for each request sent and lowered in its completion.
    ++pendingLookups_;
    std::make_shared<ProfileServiceAccess>()
        ->getBankNameForAccountNumberWithTokenIdWithAccountNumberWithAccountExistStatusCompletionBlock(
            Utils::getTokenID(), Utils::encryptData(number), false,
            [weak, number](const auto& response, const auto& body, const auto& error) {
                auto s = std::dynamic_pointer_cast<AccountNumberViewController>(weak.lock());
                if (!s) return;
                // Lowered before the number is compared, so dropped answers are counted too. If a
                // second number is asked for while the first is pending, the count goes from 2 to
                // 1 when the first answer is dropped.
                --s->pendingLookups_;
                if (number != s->actualNumber) return;
                if (Form::transportFailed(response, error)) {
                    s->disableNextButton();
                    return;
                }
                GetBankNameForAccountNumberParser reply;
                auto result = reply.parseJSONResponse(body);
                // An answer that gives no object is replaced by an empty one, keeping
                // bankNameObject non-null for the methods that dereference it.
                s->bankNameObject = result ? result : std::make_shared<BankNameBO>();
                if (reply.statusCode == 9000) {
                    s->enableNextButton();
                    s->bankNameLabel->hidden = false;
                    s->reloadBankRow();
                } else {
                    // The bank row stays hidden here, since only status 9000 reveals it.
                    s->disableNextButton();
                    Utils::showErrorMessage(reply.statusCode);
                }
            });
}

// Checks the length and validity again instead of relying on the button's state, then sends the
// encrypted number without its dots. The next page is pushed only on status 9000 with a
// transaction id; otherwise the person stays here.
void AccountNumberViewController::nextBtnAction() {
    if (actualNumber.size() != kDigits || !ValidationClass::isValidAccountNumber(actualNumber)) return;
    if (networkMissing()) return;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    std::make_shared<ProfileServiceAccess>()->addBankDetailsForTokenIDWithAccountNumberCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(withoutDots(accountField->text())),
        [weak](const auto& response, const auto& body, const auto& error) {
            auto s = std::dynamic_pointer_cast<AccountNumberViewController>(weak.lock());
            if (!s || Form::transportFailed(response, error)) return;
            UpdateBankDetailParser reply;
            const int64_t status = reply.parseJSONResponse(body);
            if (status == kAccountHeldByAnother) {
                // Said under the field, as the account change says it: this number goes no further.
                Form::showError(*s->errorLabel, *s->view(), L("ACCOUNT_HELD_BY_ANOTHER_TEXT"));
                ErrorCell::errorCellView(s->accountRow);
                s->disableNextButton();
                return;
            }
            if (status != 9000) {
                Utils::showErrorMessage(status);
                return;
            }
            s->hideKeyBoard();
            // Recorded as soon as the status is 9000, so the event is sent even when the
            // transaction id turns out to be empty below.
            s->trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Reg_account number",
                                                                            "Reg_account number_next", kAnalyticsParameter);
            if (reply.strPspTransactionId.empty()) {
                delegate().customAlertMessageButton(L("ERROR_TEXT"), L("Psp Connection error."), L("OK_BUTTON_TEXT"));
                return;
            }
            auto page = std::dynamic_pointer_cast<CardDetailsViewController>(
                Utils::getViewControllerObjectFromStoryBoard("CardDetailsViewController"));
            // The cast gives null when the storyboard object is not a CardDetailsViewController;
            // nothing is pushed then.
            if (!page) return;
            // These values are set before the push so that the page already has them when it
            // appears.
            page->cardDetailScreenName = 0;
            page->strPspTransactUrlForPayment = reply.strPspTransactUrlForPayment;
            page->strPspTransactionId = reply.strPspTransactionId;
            if (auto* navigation = s->navigationController()) navigation->pushViewControllerAnimated(page, true);
        });
}

void AccountNumberViewController::cancelButtonClicked() { returnToRootView(); }

// Clears focusedField afterwards, so calling it again without a new focused field does nothing.
void AccountNumberViewController::hideKeyBoard() {
    if (focusedField && focusedField->isFirstResponder()) focusedField->resignFirstResponder();
    focusedField = nullptr;
}

}  // namespace tovan
