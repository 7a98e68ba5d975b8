/*
 * Runs the bank account screen around one value, the digits in the text field. An edit is rebuilt
 * by textFieldShouldChangeCharactersInRangeReplacementString, written by textFieldTextWithRange
 * and, once eleven digits pass the account rule, sent out by callGetBankNameService. The answer is
 * stored with the digits it was asked for, and lookupClearsShownDigits compares those with the
 * field both when Done is enabled and when it is pressed. New code that changes the field has to
 * keep the bank name, the error look and Done in step with it, as these methods do.
 */
#include "profile/MyProfileAccountViewController.h"

#include <algorithm>
#include <cctype>

#include "core/Localized.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/ProfileServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/ForGotPinViewController.h"
#include "onboarding/GetBankNameForAccountNumberParser.h"
#include "onboarding/RegistrationForm.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/BaseTableViewCell.h"
#include "ui/HeaderViewCustomView.h"
#include "ui/UITextFieldDiabledCP.h"
#include "ui/ValidationClass.h"
#include "platform/base/Formatters.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;
namespace Form = RegistrationForm;

namespace {

// Counted without the dots: 1234.56.78901 is 13 characters but 11 digits.
constexpr size_t kDigits = 11;
const Color kErrorRow = Color::rgb255(236, 207, 224);
const Color kErrorText = Color::rgb255(224, 0, 118);

// Only dots are dropped, so 1234.56.78901 becomes 12345678901; a blank or letter would stay and
// make the account rule see it.
std::string withoutDots(const std::string& text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c != '.'; });
    return digits;
}

}  // namespace

MyProfileAccountViewController::MyProfileAccountViewController() {
    storyboardIdentifier = kIdentifier;
    setTitle(kIdentifier);
}

// Before viewDidLoad has made the field, the number handed in by the opener stands in for its
// text, so the answer is usable at either time.
std::string MyProfileAccountViewController::shownDigits() const {
    return withoutDots(txtAccount ? txtAccount->text() : strAccountNumber);
}

// All four conditions are needed: the last lookup succeeded, it left a result, that result belongs
// to the digits now shown, and the account is not registered already. Editing one digit makes the
// comparison fail at once, without the stored result having to be cleared.
bool MyProfileAccountViewController::lookupClearsShownDigits() const {
    const std::string digits = shownDigits();
    return bankNameSucceeded && bankNameResult && bankNameDigits == digits && !bankNameResult->isAccountExist;
}

void MyProfileAccountViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    view()->backgroundColor = Color::rgb255(249, 249, 249);
    // An empty result lets the bank row draw before a lookup has answered; bankNameSucceeded is
    // still false, so it cannot clear Done.
    bankNameResult = std::make_shared<BankNameBO>();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Wraps a method for a bar button. The button is held by the screen's own navigation item, so
    // the handler keeps a weak pointer and does nothing once the screen is gone.
    auto call = [weak](void (MyProfileAccountViewController::*method)()) {
        return [weak, method] {
            if (auto s = std::dynamic_pointer_cast<MyProfileAccountViewController>(weak.lock())) (s.get()->*method)();
        };
    };
    navigationItem.setRightBarButtonItem(Form::barButton(L("Done_Text"), call(&MyProfileAccountViewController::saveBtnAction)));
    navigationItem.rightBarButtonItem()->accessibilityIdentifier = "done";
    // With selectScreen 0 the system back button gives way to Cancel, which pops the screen; other
    // values get the profile back button instead.
    if (selectScreen == 0) {
        navigationItem.hidesBackButton = true;
        navigationItem.setLeftBarButtonItem(
            Form::barButton(L("CANCEL_BUTTON_TEXT"), call(&MyProfileAccountViewController::backButtonClickForHome)));
    } else {
        customBackButton(L("PROFILE_BUTTON_TEXT"));
    }
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("Account_Number_Title"), true, true);
    // Done starts disabled. It is enabled in one place only, the lookup's answer in
    // callGetBankNameService.
    disableNextButton();

    const double width = view()->bounds().size.width;
    txtAccount = std::make_shared<UITextFieldDiabledCP>(Rect{width - 165, 0, 150, 45});
    txtAccount->keyboardType = plat::ui::KeyboardType::NumberPad;
    txtAccount->clearButtonMode = plat::ui::TextFieldViewMode::Always;
    txtAccount->autocorrectionType = plat::ui::TextAutocorrectionType::No;
    txtAccount->accessibilityIdentifier = "accountNumber";
    // The values keep to the row's right edge, clear of the row's label however wide its
    // language makes it.
    txtAccount->textAlignment = plat::ui::TextAlignment::Right;
    // The opener must have set strAccountNumber, dots included, before the view loads; the field
    // copies it here and later edits write both.
    txtAccount->setText(strAccountNumber);
    txtAccount->delegate = this;
    lblBankName = makeClearLabel({width - 165, 0, 150, 45}, "", plat::ui::TextAlignment::Right, Color::grayColor(),
                                 Font::fontWithNameSize("FedraSansStd-Book", 14));
    lblBankName->adjustsFontSizeToFitWidth = true;
    lblBankName->accessibilityIdentifier = "bankName";

    tblAccount = plat::ui::TableView::initWithFrameStyle(boundsBelowBars(), plat::ui::TableViewStyle::Plain);
    tblAccount->scrollEnabled = false;
    tblAccount->backgroundColor = Color::rgb255(249, 249, 249);
    auto footer = std::make_shared<plat::ui::View>(Rect{0, 0, width, 40});
    auto info = makeClearLabel({15, 0, width - 30, 40}, L("ACCOUNT_NUMBER_SCREEN_INFO"), plat::ui::TextAlignment::Left,
                               Color::grayColor(), Font::fontWithNameSize("FedraSansAltPro-Book", 12));
    info->numberOfLines = 0;
    footer->addSubview(info);
    tblAccount->setTableFooterView(footer);
    tblAccount->dataSource = this;
    tblAccount->delegate = this;
    view()->addSubview(tblAccount);

    lblError = Form::makeErrorLabel(view()->bounds().size.width);
    view()->addSubview(lblError);
    tblAccount->reloadData();
}

void MyProfileAccountViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    // The check flag is off for the number the profile already has and is turned on in
    // textFieldTextWithRange once a new number is complete. It must be reset before the lookup
    // below, which sends it along.
    isAccountCheckRequired = false;
    // The current account's bank is shown on arrival; a number that cannot be an account is
    // never sent.
    if (ValidationClass::isValidAccountNumber(shownDigits())) callGetBankNameService();
}

std::shared_ptr<plat::ui::TableViewCell> MyProfileAccountViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView&, const plat::ui::IndexPath& indexPath) {
    // The two cells are kept in members instead of the table's reuse queue, because each holds a
    // view that exists once: the text field in row 0, the bank label in row 1. The views are added
    // only when the cell is made, so reloads do not add them again.
    auto& cell = indexPath.row == 0 ? accountCell : bankCell;
    if (!cell) {
        cell = plat::ui::TableViewCell::initWithStyleReuseIdentifier(plat::ui::TableViewCellStyle::Default,
                                                                     indexPath.row == 0 ? "account" : "bank");
        cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
        cell->backgroundColor = Color::whiteColor();
        cell->textLabel()->setText(L(indexPath.row == 0 ? "Account_Number_Title" : "ASSOCIATED_BANK_NAME_TEXT"));
        cell->contentView->addSubview(indexPath.row == 0 ? std::static_pointer_cast<plat::ui::View>(txtAccount)
                                                         : std::static_pointer_cast<plat::ui::View>(lblBankName));
    }
    // Set on every request, not just at creation: reloading row 1 is how a new or cleared bank
    // name reaches the label.
    if (indexPath.row == 1) lblBankName->setText(bankNameResult ? bankNameResult->bankName : "");
    return cell;
}

std::shared_ptr<plat::ui::View> MyProfileAccountViewController::tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                                                int64_t) {
    auto header = HeaderViewCustomView::initWithReuseIdentifierWithWidthWithHeight(
        HeaderViewCustomView::kProfileSectionIdentifier, tableView.frame.size.width, 45);
    header->lblHeaderView->setText(plat::uppercasedForLanguage(L("YOUR_NORWEGIAN_BANK_ACCOUNT_TEXT")));
    return header;
}

// Undoes what showAccountError sets. The cell is null until the table has first asked for row 0,
// hence the check.
void MyProfileAccountViewController::normalLook() {
    lblError->hidden = true;
    if (accountCell) {
        accountCell->backgroundColor = Color::whiteColor();
        accountCell->textLabel()->textColor = Color::blackColor();
    }
}

void MyProfileAccountViewController::showAccountError() { showAccountError("ERROR_ACCOUNTNUMBER_VALID"); }

void MyProfileAccountViewController::showAccountError(const std::string& key) {
    Form::showError(*lblError, *view(), L(key));
    if (accountCell) {
        accountCell->backgroundColor = kErrorRow;
        accountCell->textLabel()->textColor = kErrorText;
    }
}

bool MyProfileAccountViewController::textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField&,
                                                                                           plat::ui::Range range,
                                                                                           const std::string& replacement) {
    // The method writes the field itself and returns false on each path, so the field does not
    // apply the same key a second time.
    std::string number = txtAccount->text();
    // With eleven digits in place a further key is refused before anything changes, so the bank
    // name and the state of Done stay valid. Deleting has an empty replacement and passes.
    if (!replacement.empty() && withoutDots(number).size() >= kDigits) {
        showAccountError("ACCOUNT_NUMBER_11_DIGITS_TEXT");
        return false;
    }
    disableNextButton();
    Form::placeAboveKeyboard(*lblError, *view());
    // The key that could not be taken, if any: said under the field once the number is shown.
    const char* refused = nullptr;
    // A deletion goes through the same formatter as a key, so the dots are kept in order; if it
    // gives nothing back, the text stays as it was.
    if (replacement.empty()) {
        number = Form::accountNumberAfterKey(number, "").value_or(number);
    } else {
        // Only the digits of a key or a paste count, one at a time, up to the eleventh.
        for (char c : replacement) {
            if (auto next = Form::accountNumberAfterKey(number, std::string(1, c))) {
                number = *next;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                // This reason replaces an earlier one, while the digits-only reason below is set
                // only if there is none. Pasting 12 after ten digits takes the 1 and refuses the 2
                // here; pasting 12a into an empty field keeps 12 and reports the letter.
                refused = "ACCOUNT_NUMBER_11_DIGITS_TEXT";
            } else if (c != '.' && c != ' ' && !refused) {
                // Dots and blanks of a number written in groups are the field's own.
                refused = "FIELD_DIGITS_ONLY_TEXT";
            }
        }
    }
    // True only for the edit that brings the number from fewer than eleven digits to exactly
    // eleven, whether by a key or a paste, so one completed number starts one lookup.
    const bool completed = !replacement.empty() && withoutDots(number).size() == kDigits &&
                           withoutDots(txtAccount->text()).size() < kDigits;
    // Position 12 with length 0 is the signal for a complete number: 1234.56.7890 has 12
    // characters, so the eleventh digit lands at index 12. Length 1 marks other edits and keeps
    // them out of the lookup, whatever their position.
    textFieldTextWithRange(number, completed ? plat::ui::Range{12, 0} : plat::ui::Range{range.location, 1});
    // textFieldTextWithRange has just cleared the old error. If the finished number broke the
    // account rule, a new error is up by now and is kept in place of the refused key's.
    if (refused && lblError->hidden) showAccountError(refused);
    return false;
}

// Keeps strAccountNumber equal to the field and hides the bank name, which belonged to the
// previous digits, until a lookup has answered for the new ones.
void MyProfileAccountViewController::textFieldTextWithRange(const std::string& number, plat::ui::Range range) {
    txtAccount->setText(number);
    strAccountNumber = number;
    lblBankName->hidden = true;
    normalLook();
    // Only the completed-number signal gets in here. Done was already disabled by the caller, so
    // this branch does not need to do it again.
    if (range.location >= 12 && range.length == 0) {
        if (ValidationClass::isValidAccountNumber(shownDigits())) {
            isAccountCheckRequired = true;
            // Done waits for this lookup's answer.
            callGetBankNameService();
        } else {
            showAccountError();
        }
        return;
    }
    disableNextButton();
}

void MyProfileAccountViewController::callGetBankNameService() {
    // Without a network nothing is sent and the stored result is left alone; Done keeps the state
    // it had before the call.
    if (!Utils::isReachableOnNetWork()) {
        AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), L("NETWORK_NOT_AVAILABLE"),
                                                               L("OK_BUTTON_TEXT"));
        return;
    }
    lblBankName->hidden = true;
    // The digits are copied now and compared again in the answer, since the person can go on
    // typing while the request is under way.
    const std::string digits = shownDigits();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    std::make_shared<ProfileServiceAccess>()->getBankNameForAccountNumberWithTokenIdWithAccountNumberWithAccountExistStatusCompletionBlock(
        Utils::getTokenID(), Utils::encryptData(digits), isAccountCheckRequired,
        [weak, digits](const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
                       const std::optional<plat::net::HttpError>& error) {
            auto s = std::dynamic_pointer_cast<MyProfileAccountViewController>(weak.lock());
            // An answer for digits no longer shown says nothing about the number now typed.
            if (!s || s->shownDigits() != digits) return;
            const bool transportFailed = Form::transportFailed(response, error);
            GetBankNameForAccountNumberParser parser;
            auto result = parser.parseJSONResponse(body);
            if (result) {
                // Result and digits are stored as a pair. Updating one without the other would let
                // an old answer vouch for a new number.
                s->bankNameResult = result;
                s->bankNameDigits = digits;
            }
            // A result can be parsed from an answer that still carries an error status, so
            // transport, status 9000 and result must all be good before it counts.
            s->bankNameSucceeded = !transportFailed && parser.statusCode == 9000 && result;
            if (s->bankNameSucceeded) {
                if (s->lookupClearsShownDigits()) {
                    s->enableNextButton();
                } else {
                    s->disableNextButton();
                    // The service knows the account as another person's: Done cannot go on, and
                    // the person is told why rather than left at a grey button.
                    if (result->isAccountExist) s->showAccountError("ACCOUNT_HELD_BY_ANOTHER_TEXT");
                }
                s->lblBankName->hidden = false;
                // The reload makes the table ask for row 1 again, and that is where the bank name
                // is copied into the label.
                if (s->tblAccount)
                    s->tblAccount->reloadRowsAtIndexPathsWithRowAnimation({{0, 1}}, plat::ui::TableViewRowAnimation::None);
            } else {
                s->disableNextButton();
                // The status code says something only if an answer arrived, so a failed transport
                // shows no code message.
                if (!transportFailed) Utils::showErrorMessage(parser.statusCode);
            }
        });
}

// Clears result, digits and success together, so no part of the old lookup can clear Done, then
// redraws the bank row with an empty name.
void MyProfileAccountViewController::resetBankNameField() {
    bankNameResult = std::make_shared<BankNameBO>();
    bankNameDigits.clear();
    bankNameSucceeded = false;
    if (tblAccount) tblAccount->reloadRowsAtIndexPathsWithRowAnimation({{0, 1}}, plat::ui::TableViewRowAnimation::None);
}

bool MyProfileAccountViewController::textFieldShouldClear(plat::ui::TextField&) {
    disableNextButton();
    // Emptying the field here makes shownDigits empty straight away; an answer still under way for
    // the old number no longer matches and is dropped.
    txtAccount->setText("");
    strAccountNumber.clear();
    normalLook();
    resetBankNameField();
    return true;
}

bool MyProfileAccountViewController::textFieldShouldReturn(plat::ui::TextField& textField) {
    const size_t length = textField.text().size();
    if (length == 0) {
        AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), L("Please enter your account number."),
                                                               L("OK_BUTTON_TEXT"));
    } else if (length <= 10) {
        AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), L("ERROR_ACCOUNTNUMBER_VALID"),
                                                               L("OK_BUTTON_TEXT"));
    }
    // The keyboard goes away even after an alert, and Return does not save; that is left to Done.
    textField.resignFirstResponder();
    return true;
}

// Checks run from cheapest to strictest: empty, account rule, unchanged number, then the lookup.
// Each one leaves the method, so the identity check is reached only when all have passed.
void MyProfileAccountViewController::saveBtnAction() {
    const std::string digits = shownDigits();
    if (digits.empty()) {
        showAccountError();
        return;
    }
    if (!ValidationClass::isValidAccountNumber(digits)) return;
    // The profile's number is compared without dots, as shownDigits gives it. An unchanged number
    // simply closes the screen, with no identity check.
    if (objLoginUserDetail && digits == objLoginUserDetail->accountNumber) {
        backButtonClickForHome();
        return;
    }
    // Only a lookup of exactly these digits that found them free lets the change go on.
    if (!lookupClearsShownDigits()) {
        // The message is given only if the stored result is about these very digits; a result for
        // another number says nothing here.
        if (bankNameResult && bankNameDigits == digits && bankNameResult->isAccountExist)
            showAccountError("ACCOUNT_HELD_BY_ANOTHER_TEXT");
        return;
    }
    moveToVerificationDetails();
}

// Everything the next screen needs is set before the push. If the storyboard does not give the
// expected class, the method returns with nothing changed.
void MyProfileAccountViewController::moveToVerificationDetails() {
    auto verify = std::dynamic_pointer_cast<ForGotPinViewController>(
        instantiateShellScreen("MainStoryboard", "ForGotPinViewController"));
    if (!verify) return;
    verify->objMyProfileAccountScreen = std::static_pointer_cast<MyProfileAccountViewController>(shared_from_this());
    verify->setForgotScreen(0);
    auto profile = objLoginUserDetail ? objLoginUserDetail : CustomerProfile::customerProfileShareInstance();
    // The loop does not stop at a match, so if several cards were marked as default the last would
    // be used; with none, objCard is left untouched.
    for (const auto& card : profile->paymentCardInfoArray)
        if (card && card->isDefaultCard) verify->objCard = card;
    verify->objCustProfileMyProfileAccount = profile;
    // Stored without dots, and on this screen: the verification screen reads it back through
    // objMyProfileAccountScreen.
    strChangedAccountNumber = shownDigits();
    if (navigationController()) navigationController()->pushViewControllerAnimated(verify, true);
}

void MyProfileAccountViewController::backButtonClickForHome() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

}  // namespace tovan
