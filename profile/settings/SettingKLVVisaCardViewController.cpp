/*
 * Shows one payment card in a two-section table and lets the user remove it. The opener sets
 * objcardSeleted; the first section shows its number and expiry, the second a list of options with
 * switches. Removal runs in steps: the button calls deleteCreditCard, which only asks, the alert's
 * answer reaches alertViewClickedButtonAtIndex, and that calls removeCard to send the request.
 * Success marks the customer profile as modified, posts a notification and leaves the screen,
 * while a refusal shows a message and stays.
 */
#include "profile/settings/SettingKLVVisaCardViewController.h"

#include "core/Localized.h"
#include "core/net/ProfileServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/detail/AnswerReader.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "ui/BaseTableViewCell.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

namespace {

constexpr const char* kCellIdentifier = "tableCellIndifier";
// Lets a reused cell's value label be found again. Only cells of section 0 have such a label, and
// the tag lies apart from the switch tags, which start at kSwitchTagBase (1000).
constexpr int64_t kValueLabelTag = 500;
// The code that makes a refused removal show the network message in place of the general error
// text.
constexpr int64_t kNoNetwork = 123456789;

}  // namespace

SettingKLVVisaCardViewController::SettingKLVVisaCardViewController() {
    storyboardIdentifier = "SettingKLVVisaCardViewController";
}

void SettingKLVVisaCardViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle("KLV visa card");
    view()->backgroundColor = Color::rgb255(239, 239, 239);
    const double width = view()->bounds().size.width;
    lblDetCardList = makeClearLabel({15, 10, width - 30, 30}, L("Class Aptent Label"), plat::ui::TextAlignment::Left,
                                    Color::blackColor(), Font::fontWithNameSize("FedraSansStd-Light", 12));
    view()->addSubview(lblDetCardList);
    // The order is tied to tableViewCellForRowAtIndexPath, which puts the card number in row 0 and
    // the expiry in any other row; reordering the titles alone would put them beside the wrong
    // values.
    arrayKLVCardListOfSetting = {L("Account Number"), L("CARD_EXPIRY_DATE_TEXT")};
    arrOptions = {L("USE_AS_DEFAULT_PAYMENT_SOURCE_TEXT"), L("Alert When Card Expire Text")};

    cardKLVListOfSettingTVC = plat::ui::TableView::initWithFrameStyle({0, 40, width, 260}, plat::ui::TableViewStyle::Grouped);
    cardKLVListOfSettingTVC->dataSource = this;
    cardKLVListOfSettingTVC->delegate = this;
    view()->addSubview(cardKLVListOfSettingTVC);

    btnUpdate = std::make_shared<plat::ui::Button>(Rect{15, 310, width - 30, 44});
    btnUpdate->backgroundColor = Color::whiteColor();
    btnUpdate->layer.borderWidth = 1;
    btnUpdate->layer.borderColor = Color::rgb255(203, 202, 207);
    btnUpdate->setTitleForState(L("REMOVE_CARD_BUTTON_TEXT"), plat::ui::ControlState::Normal);
    btnUpdate->setTitleColorForState(Color::redColor(), plat::ui::ControlState::Normal);
    // The screen owns the button and the button holds the action, so a shared pointer in the
    // action would form a cycle and keep the screen alive. shared_from_this also requires that a
    // shared pointer already owns the screen when its view loads.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    btnUpdate->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto s = std::dynamic_pointer_cast<SettingKLVVisaCardViewController>(weak.lock())) s->deleteCreditCard();
        },
        plat::ui::ControlEvents::TouchUpInside);
    view()->addSubview(btnUpdate);
    cardKLVListOfSettingTVC->reloadData();
}

int64_t SettingKLVVisaCardViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) {
    return static_cast<int64_t>(section == 0 ? arrayKLVCardListOfSetting.size() : arrOptions.size());
}

std::optional<std::string> SettingKLVVisaCardViewController::tableViewTitleForHeaderInSection(plat::ui::TableView&,
                                                                                              int64_t section) {
    // The second section returns an empty title, which is still a value and not an absent one.
    return section == 0 ? L("Debit/Credit card Detail") : std::string();
}

std::shared_ptr<plat::ui::TableViewCell> SettingKLVVisaCardViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) {
    // Each section's cells carry their own extras, so they are never reused across sections.
    const std::string identifier = kCellIdentifier + std::to_string(indexPath.section);
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    const double width = tableView.frame.size.width;
    // Fonts, the value label and the switch are set up once, when a cell is created. The texts are
    // written further down on every call, because a reused cell still shows those of its former
    // row.
    if (!cell) {
        cell = plat::ui::TableViewCell::initWithStyleReuseIdentifier(plat::ui::TableViewCellStyle::Default, identifier);
        cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
        cell->textLabel()->font = Font::fontWithNameSize("FedraSansStd-Medium", 12);
        if (indexPath.section == 0) {
            auto value = makeClearLabel({width - 150, 0, 140, 40}, "", plat::ui::TextAlignment::Right,
                                        Color::rgb255(0, 149, 206), Font::fontWithNameSize("FedraSansStd-Light", 14));
            value->tag = kValueLabelTag;
            cell->contentView->addSubview(value);
        } else {
            auto toggle = std::make_shared<plat::ui::Switch>();
            toggle->frame = Rect{width - 60, 2, 50, 35};
            toggle->on = true;
            toggle->onTintColor = Color::rgb255(0, 152, 219);
            toggle->tag = kSwitchTagBase + indexPath.row;
            toggle->addTargetActionForControlEvents(this, [](plat::ui::Control&) {}, plat::ui::ControlEvents::ValueChanged);
            cell->contentView->addSubview(toggle);
        }
    }
    if (indexPath.section == 0) {
        cell->textLabel()->setText(arrayKLVCardListOfSetting.at(size_t(indexPath.row)));
        // If no label carries the tag, the cast yields null and the row keeps just its title.
        if (auto value = std::dynamic_pointer_cast<plat::ui::Label>(cell->contentView->viewWithTag(kValueLabelTag))) {
            std::string text;
            // Without a card the text stays empty, and writing it still clears whatever a reused
            // label showed before.
            if (objcardSeleted) text = indexPath.row == 0 ? objcardSeleted->strCardNumber : objcardSeleted->strExpireDate;
            value->setText(text);
        }
    } else {
        cell->textLabel()->setText(arrOptions.at(size_t(indexPath.row)));
    }
    return cell;
}

void SettingKLVVisaCardViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView,
                                                                         const plat::ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    settingKLVCardClickWithIndex(indexPath);
}

void SettingKLVVisaCardViewController::ShowAlertViewWithisDelegateWithTagWithtitle(const std::string& message,
                                                                                   bool isDelegate, int64_t tag,
                                                                                   const std::string& title) {
    std::shared_ptr<plat::ui::AlertView> alert;
    // With a delegate the cancel button has index 0 and OK index 1, the index that
    // alertViewClickedButtonAtIndex tests for. The tag is set only here, since without a delegate
    // this screen gets no answer to tell apart.
    if (isDelegate) {
        alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
            title, message, this, L("Cancel Button"), {L("OK_TEXT")});
        alert->tag = tag;
    } else {
        alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(title, message, nullptr,
                                                                                                   L("OK_TEXT"), {});
    }
    AppDelegate::sharedDelegate().setSharedAlertView(alert);
    alert->show();
}

// Only asks. Nothing is sent until the alert comes back with kRemoveAlertTag and the OK button.
void SettingKLVVisaCardViewController::deleteCreditCard() {
    ShowAlertViewWithisDelegateWithTagWithtitle(L("REMOVE_CARD_ALERT_TEXT"), true, kRemoveAlertTag, L("Remove Card"));
}

void SettingKLVVisaCardViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    // Both conditions are needed: the tag ties the answer to the removal question, and index 1 is
    // OK. Cancel arrives as index 0 and changes nothing.
    if (alertView.tag == kRemoveAlertTag && buttonIndex == 1) removeCard();
}

void SettingKLVVisaCardViewController::removeCard() {
    // Without a card there is nothing to remove, and nothing is sent.
    if (!objcardSeleted || objcardSeleted->strCardId.empty()) return;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // The callback keeps its own reference, so the card that gets announced is the one that was
    // sent, even if objcardSeleted has changed or the screen has gone by the time the answer
    // arrives.
    auto card = objcardSeleted;
    auto removed = [weak, card](const plat::Json&) {
        // The profile flag and the notification come before the screen is looked up, so they
        // happen even when the user has already left; only the pop needs a living screen.
        CustomerProfile::customerProfileShareInstance()->setIsUserdetailmodified(true);
        // The sender is a raw pointer that stays valid during the post because the callback holds
        // the card. Observers can read the removed card's id from "CardInfo".
        plat::NotificationCenter::defaultCenter().post("DeleteCreditCard", card.get(),
                                                       plat::Json{{"CardInfo", card->strCardId}});
        auto s = weak.lock();
        if (s && s->navigationController()) s->navigationController()->popViewControllerAnimated(true);
    };
    // Captures nothing of the screen, so the message appears whether or not the screen still
    // exists. It does not pop, and the card stays on display for another try.
    auto refused = [](const std::any&, int64_t code, int64_t) {
        if (code == kNoNetwork) {
            AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), L("NETWORK_NOT_AVAILABLE"),
                                                                   L("OK_BUTTON_TEXT"));
        } else {
            Utils::showErrorMessage(code);
        }
    };
    // The answer reader receives both outcomes, so everything that follows the request happens in
    // one of the two callbacks above and not after this call.
    std::make_shared<ProfileServiceAccess>()->deletePaymentCardIdCompletionBlock(
        card->strCardId, detail::answerReader(CustomerProfile::kDeleteCardTag, removed, refused));
}

}  // namespace tovan
