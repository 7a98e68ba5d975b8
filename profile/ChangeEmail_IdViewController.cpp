/*
 * Lets the user edit the profile's e-mail address in a one-row table and sends it to the service.
 * Edits are copied to strEmail, which decides whether Done is enabled and is the value that gets
 * validated and sent. Saving takes two requests in a row: the address update, then a fresh read of
 * the profile, after which the screen closes. Invalid input stops before the first request and
 * shows an error label with a tinted row until the next edit.
 */
#include "profile/ChangeEmail_IdViewController.h"

#include <algorithm>
#include <cctype>

#include "core/Localized.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/RegistrationForm.h"
#include "platform/ui/NavigationController.h"
#include "ui/HeaderViewCustomView.h"
#include "ui/UITextFieldDiabledCP.h"
#include "ui/ValidationClass.h"
#include "ui/ViewHelpers.h"
#include "platform/base/Formatters.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Rect;

namespace {

const Color kErrorRow = Color::rgb255(236, 207, 224);

// Works byte by byte. The unsigned char parameter is needed because std::tolower is undefined for
// negative values, which bytes above 127 would be where char is signed.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

ChangeEmail_IdViewController::ChangeEmail_IdViewController() { storyboardIdentifier = kIdentifier; }

// The order matters: the text field is made before the table, because the table's single cell
// takes it as a subview, and the error label is added after the table so that it lies on top of
// it.
void ChangeEmail_IdViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    view()->backgroundColor = Color::rgb255(249, 249, 249);
    // Starts from the stored address, so the field opens filled in and strEmail is valid before
    // any edit.
    strEmail = CustomerProfile::customerProfileShareInstance()->emailAddress;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // The button belongs to this controller's navigation item, so capturing the controller
    // strongly would make a cycle that keeps both alive. The weak pointer avoids that.
    navigationItem.setRightBarButtonItem(RegistrationForm::barButton(L("Done_Text"), [weak] {
        if (auto s = std::dynamic_pointer_cast<ChangeEmail_IdViewController>(weak.lock())) s->doneBtnAction();
    }));
    navigationItem.rightBarButtonItem()->accessibilityIdentifier = "done";
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("E-MAIL_LABEL"), false, true);
    customBackButton(L("PROFILE_BUTTON_TITLE"));
    // Nothing differs from the stored address yet; textFieldDidChange enables the button once
    // something does.
    disableNextButton();

    const double width = ViewHelpers::applicationWindowWidth();
    txtEmail = std::make_shared<UITextFieldDiabledCP>(Rect{15, 0, width - 30, 45});
    txtEmail->keyboardType = plat::ui::KeyboardType::EmailAddress;
    txtEmail->autocapitalizationType = plat::ui::TextAutocapitalizationType::None;
    txtEmail->autocorrectionType = plat::ui::TextAutocorrectionType::No;
    txtEmail->clearButtonMode = plat::ui::TextFieldViewMode::Always;
    txtEmail->accessibilityIdentifier = "email";
    txtEmail->setText(strEmail);
    txtEmail->delegate = this;
    // This is how typed text reaches strEmail; without it Done would stay disabled and the old
    // address would be the one sent.
    txtEmail->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto s = std::dynamic_pointer_cast<ChangeEmail_IdViewController>(weak.lock())) s->textFieldDidChange();
        },
        plat::ui::ControlEvents::EditingChanged);

    tblView = plat::ui::TableView::initWithFrameStyle(boundsBelowBars(), plat::ui::TableViewStyle::Plain);
    tblView->backgroundColor = Color::rgb255(249, 249, 249);
    tblView->setTableFooterView(std::make_shared<plat::ui::View>());
    tblView->dataSource = this;
    tblView->delegate = this;
    view()->addSubview(tblView);

    lblError = std::make_shared<plat::ui::Label>(Rect{0, 0, view()->bounds().size.width, 30});
    lblError->textAlignment = plat::ui::TextAlignment::Center;
    lblError->textColor = Color::rgb255(224, 0, 118);
    lblError->setText(L("ERROR_VALID_EMAILID"));
    lblError->hidden = true;
    view()->addSubview(lblError);
    placeErrorLabel();
    tblView->reloadData();
}

// Called on loading and again on each edit, so the label's place is worked out anew for the
// keyboard's current state.
void ChangeEmail_IdViewController::placeErrorLabel() { RegistrationForm::placeAboveKeyboard(*lblError, *view()); }

std::shared_ptr<plat::ui::TableViewCell> ChangeEmail_IdViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView&, const plat::ui::IndexPath&) {
    // One row, made once with its field.
    if (!emailCell) {
        // The cell is kept for the controller's lifetime, so a reload returns the same field with
        // its typed text, and the row's error tint can be set directly on the cell.
        emailCell = plat::ui::TableViewCell::initWithStyleReuseIdentifier(plat::ui::TableViewCellStyle::Default, "emailCell");
        emailCell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
        emailCell->backgroundColor = Color::whiteColor();
        emailCell->contentView->addSubview(txtEmail);
    }
    return emailCell;
}

std::shared_ptr<plat::ui::View> ChangeEmail_IdViewController::tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                                              int64_t) {
    auto header = HeaderViewCustomView::initWithReuseIdentifierWithWidthWithHeight(
        HeaderViewCustomView::kProfileSectionIdentifier, tableView.frame.size.width, 45);
    header->lblHeaderView->setText(plat::uppercasedForLanguage(L("CHANGE_EMAIL_DESCRIPTION")));
    return header;
}

// Clears the error state left by showErrorMessage, then decides on Done by comparing with the
// profile's current address. Empty text and the unchanged address both disable it.
void ChangeEmail_IdViewController::textFieldDidChange() {
    strEmail = txtEmail->text();
    lblError->hidden = true;
    placeErrorLabel();
    if (emailCell) emailCell->backgroundColor = Color::whiteColor();
    // Exact: another letter case is a change worth sending.
    if (!strEmail.empty() && strEmail != CustomerProfile::customerProfileShareInstance()->emailAddress)
        enableNextButton();
    else
        disableNextButton();
}

// The keyboard's return key takes the same path as Done, including the validation. Returning false
// declines the field's default handling of the key.
bool ChangeEmail_IdViewController::textFieldShouldReturn(plat::ui::TextField&) {
    doneBtnAction();
    return false;
}

// Validation sees a lower-case copy, so capitals don't make an address fail, while the service
// gets the text exactly as typed. Invalid text ends here without a request.
void ChangeEmail_IdViewController::doneBtnAction() {
    if (!ValidationClass::validateEmailWithString(lowerCase(strEmail))) {
        showErrorMessage(L("ERROR_VALID_EMAILID"));
        return;
    }
    callWebserForChangeEmailId(strEmail);
}

// The cell doesn't exist until the table has asked for it, hence the check. Both the label and the
// tint last until textFieldDidChange resets them.
void ChangeEmail_IdViewController::showErrorMessage(const std::string& message) {
    RegistrationForm::showError(*lblError, *view(), message);
    if (emailCell) emailCell->backgroundColor = kErrorRow;
}

// The keyboard goes away before the loader appears. The reply is handled through a weak pointer,
// so it is dropped if the user has left the screen by then.
void ChangeEmail_IdViewController::callWebserForChangeEmailId(const std::string& email) {
    hideKeyBoard();
    showLoader();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    CustomerProfile::customerProfileShareInstance()->updateMailIdWithBLock(
        email, [weak](const std::any& result, int64_t code, int64_t tag) {
            if (auto s = std::dynamic_pointer_cast<ChangeEmail_IdViewController>(weak.lock()))
                s->checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
        });
}

// Second step of saving: rereads the profile from the service after the address update, so the
// shared profile can match what was stored.
void ChangeEmail_IdViewController::getUserDetail() {
    showLoader();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    CustomerProfile::customerProfileShareInstance()->getUserdetailfromWebservice(
        [weak](const std::any& result, int64_t code, int64_t tag) {
            // The strong pointer is held for the whole callback, because handling the reply may
            // pop this screen, and hideLoader is still called on it afterwards. That last call
            // takes the loader down whatever the reply's outcome.
            auto s = std::dynamic_pointer_cast<ChangeEmail_IdViewController>(weak.lock());
            if (!s) return;
            s->checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
            s->hideLoader();
        });
}

// Chains the two steps by tag: the e-mail reply starts the profile read, and the profile reply
// closes the screen. Other tags are ignored.
void ChangeEmail_IdViewController::webserviceResponceWithServiceTag(const std::any&, int64_t tag) {
    if (tag == CustomerProfile::kEmailTag) {
        getUserDetail();
    } else if (tag == CustomerProfile::kProfileTag) {
        hideLoader();
        if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
    }
}

// Leaves without sending anything; edited text is lost with the screen.
void ChangeEmail_IdViewController::backButtonClickForHome() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void ChangeEmail_IdViewController::btnCrossClick() { txtEmail->setText(""); }

// Does nothing before the field exists or when it doesn't have the focus.
void ChangeEmail_IdViewController::hideKeyBoard() {
    if (txtEmail && txtEmail->isFirstResponder()) txtEmail->resignFirstResponder();
}

}  // namespace tovan
