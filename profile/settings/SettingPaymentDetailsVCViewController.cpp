/*
 * Builds an account-number form in code and checks the length of the number on save. viewDidLoad
 * makes the field, a note and the save button. This controller is the field's delegate, so typing
 * passes through the length check, and btnSaveClick measures the text again because the field may
 * hold too little. A full number leads to an action sheet, a shorter one to an alert. viewDidLoad
 * must run before btnCrossClick or btnSaveClick, since both use the field without testing it.
 */
#include "profile/settings/SettingPaymentDetailsVCViewController.h"

#include "core/Localized.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AttributedString.h"
#include "shell/AppDelegate.h"
#include "ui/BaseTableViewCell.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

SettingPaymentDetailsVCViewController::SettingPaymentDetailsVCViewController() {
    storyboardIdentifier = "SettingPaymentDetailsVCViewController";
}

void SettingPaymentDetailsVCViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(L("Account Number Title"));
    view()->backgroundColor = Color::rgb255(239, 239, 244);
    const double width = view()->bounds().size.width;

    accountNoTextField = std::make_shared<plat::ui::TextField>(Rect{15, 30, width - 30, 44});
    // An empty view, 10 points wide and always shown, keeps the text away from the field's left
    // edge.
    accountNoTextField->leftView = std::make_shared<plat::ui::View>(Rect{0, 0, 10, 44});
    accountNoTextField->leftViewMode = plat::ui::TextFieldViewMode::Always;
    accountNoTextField->setText(kSampleAccountNumber);
    accountNoTextField->textAlignment = plat::ui::TextAlignment::Left;
    accountNoTextField->keyboardType = plat::ui::KeyboardType::NumberPad;
    accountNoTextField->clearButtonMode = plat::ui::TextFieldViewMode::Always;
    accountNoTextField->accessibilityIdentifier = "accountNumber";
    accountNoTextField->delegate = this;
    view()->addSubview(accountNoTextField);

    lblComment = makeClearLabel({15, 80, width - 30, 40},
                                L("Change of account number require authetication using BankID or BankId mobile."),
                                plat::ui::TextAlignment::Left, Color::blackColor(),
                                Font::fontWithNameSize("FedraSansStd-Light", 11));
    lblComment->numberOfLines = 0;
    view()->addSubview(lblComment);

    btnSave = std::make_shared<plat::ui::Button>(Rect{15, 130, width - 30, 44});
    btnSave->backgroundColor = Color::whiteColor();
    btnSave->layer.borderWidth = 1;
    btnSave->layer.borderColor = Color::rgb255(203, 202, 207);
    btnSave->setTitleForState(L("SAVE_BUTTON_TEXT"), plat::ui::ControlState::Normal);
    btnSave->setTitleColorForState(Color::rgb255(0, 149, 206), plat::ui::ControlState::Normal);
    // shared_from_this needs a shared_ptr that already owns the controller, so this cannot move
    // into the constructor. The action holds the controller weakly because the controller owns the
    // button and the button owns the action; a strong pointer would close that circle.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    btnSave->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto s = std::dynamic_pointer_cast<SettingPaymentDetailsVCViewController>(weak.lock())) s->btnSaveClick();
        },
        plat::ui::ControlEvents::TouchUpInside);
    view()->addSubview(btnSave);
}

bool SettingPaymentDetailsVCViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    plat::ui::TextField& textField, plat::ui::Range, const std::string& replacement) {
    // A deletion arrives as an empty replacement. It has to pass before the length test, or the
    // prefilled 11 characters could not be shortened.
    if (replacement.empty()) return true;
    // The length is the one before the edit: with 10 characters a typed digit is accepted, with 11
    // it is refused.
    return plat::ui::utf16::length(textField.text()) < kAccountLength;
}

bool SettingPaymentDetailsVCViewController::textFieldShouldReturn(plat::ui::TextField& textField) {
    textField.resignFirstResponder();
    return true;
}

void SettingPaymentDetailsVCViewController::btnCrossClick() { accountNoTextField->setText(""); }

void SettingPaymentDetailsVCViewController::btnSaveClick() {
    const size_t length = plat::ui::utf16::length(accountNoTextField->text());
    // An empty field gets the request to enter a number, 1 to 10 characters get the request for a
    // valid one, and 11 go on to the sheet.
    if (length == 0 || length < kAccountLength) {
        auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
            "Error !", length == 0 ? "Plase enter your account number." : "Plase enter valid account number.", nullptr,
            "Ok", {});
        AppDelegate::sharedDelegate().setSharedAlertView(alert);
        alert->show();
        return;
    }
    auto sheet = plat::ui::ActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        "Confirm change using", this, "Cancel", std::nullopt, {"BankId mobile", "BankId"});
    AppDelegate::sharedDelegate().setSharedActionSheet(sheet);
    sheet->showInView(view().get());
}

}  // namespace tovan
