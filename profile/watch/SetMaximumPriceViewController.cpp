/*
 * Lets the user type one maximum amount, sends it to the watch and keeps it in the phone's object
 * store after the watch has answered "Success". The stored record is the reference for the whole
 * screen: the sync button, the back button and the sync itself compare the typed text with it
 * through sameAmount. Edits live in the text field until they are synced, so leaving with a
 * differing amount first asks the user. Callbacks that may outlive the screen hold weak pointers,
 * and a late answer from the watch can still update the store after the screen is gone.
 */
#include "profile/watch/SetMaximumPriceViewController.h"

#include <algorithm>
#include <cctype>

#include "core/Localized.h"
#include "core/store/CoredataConstant.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "profile/watch/WatchSync.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "ui/BaseTableViewCell.h"
#include "ui/LazypicView.h"
#include "ui/UITextFieldDiabledCP.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

namespace {

constexpr const char* kEntity = "Maximumprice";
constexpr const char* kReloadNotification = "RELOAD_WATCH_DATA";

// The whole number of a digit text (leading zeros ignored, empty 0); capped so that a long
// text cannot overflow.
int64_t amountOf(const std::string& text) {
    // The cap is applied after each digit, so value * 10 stays near ten million at most:
    // "12345678" reaches 1234567, is cut to 1000000 and stays there. A character that is not a
    // digit gives -1, which callers can tell apart from the 0 of an empty text.
    int64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        value = std::min<int64_t>(value * 10 + (c - '0'), 1'000'000);
    }
    return value;
}

// A BankID limit as an integer; absent or not a number counts as 0.
int64_t limitOf(const std::string& text) { return plat::loose::integerValue(text); }

// The field holds the amount the watch has: "0500" is the 500 that was synced. An empty field
// is the same only as nothing stored.
bool sameAmount(const std::string& typed, const std::string& stored) {
    // Without this test an empty field would equal a stored "0", since amountOf gives 0 for both.
    if (typed.empty() || stored.empty()) return typed == stored;
    return amountOf(typed) == amountOf(stored);
}

}  // namespace

SetMaximumPriceViewController::SetMaximumPriceViewController() { storyboardIdentifier = kIdentifier; }

// The observer was registered under this pointer in viewDidLoad and has to go before the address
// becomes invalid.
SetMaximumPriceViewController::~SetMaximumPriceViewController() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

// Reads the first record only. No records, a failed fetch and a value that is not a string all
// give the empty text, which sameAmount treats as nothing stored.
std::string SetMaximumPriceViewController::getMaximumLimit() {
    auto& store = CoredataConstant::sharedDBManager();
    const auto records =
        CoredataConstant::retriveMessageTemplateWithmanagedObjectContextRetivevalue(kEntity, store.managedObjectContext());
    if (!records || records->empty()) return "";
    const auto value = records->front()->valueForKey("priceMaximum");
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

// Uses no instance, so the late answer in rightButtonClick can call it when the screen no longer
// exists. Returns true only when the save went through.
bool SetMaximumPriceViewController::storeMaximum(const std::string& amount) {
    auto& store = CoredataConstant::sharedDBManager();
    auto context = store.managedObjectContext();
    if (!context) return false;
    const auto records = CoredataConstant::retriveMessageTemplateWithmanagedObjectContextRetivevalue(kEntity, context);
    std::shared_ptr<plat::objectstore::ManagedObject> record;
    // An existing record is overwritten, so repeated syncs do not pile up records and
    // getMaximumLimit keeps finding the current amount in the first one.
    if (records && !records->empty()) record = records->front();
    else record = context->insertNewObjectForEntityForName(kEntity);
    if (!record || !record->setValueForKey(amount, "priceMaximum")) {
        // Drops a freshly inserted or half-changed record from the context; otherwise a later save
        // could write it along with other changes.
        context->rollback();
        return false;
    }
    // An amount the store did not take must not be read back as stored.
    return CoredataConstant::saveOrRollBack(*context);
}

void SetMaximumPriceViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    view()->backgroundColor = Color::rgb255(249, 249, 249);
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("MAXIMUM_TEXT"), false, false);
    createCustomNavigationBarWithBackButtonWithImageWithRightButtonWithImageText(false, "", true, "sync");
    customBackButton(L("BACK_BUTTON_TITLE"));
    // The field starts with the stored amount, so there is nothing to sync yet.
    disableNextButton();
    // Must be set before selfDesignView, which reads the name and picture from it.
    customerProfile = CustomerProfile::customerProfileShareInstance();
    selfDesignView();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    plat::NotificationCenter::defaultCenter().addObserver(this, kReloadNotification, [weak](const plat::Notification&) {
        if (auto s = std::dynamic_pointer_cast<SetMaximumPriceViewController>(weak.lock())) s->reloadiWatchLimitConfigurationData();
    });
}

void SetMaximumPriceViewController::selfDesignView() {
    const double width = view()->bounds().size.width;
    // Everything starts below the navigation bar, the picture too.
    const double top = boundsBelowBars().origin.y;
    imgUser = std::make_shared<LazypicView>(Rect{(width - 80) / 2, top + 20, 80, 80});
    // Half of the 80 point side, which turns the square picture into a circle.
    imgUser->layer.cornerRadius = 40;
    imgUser->layer.borderWidth = 3;
    imgUser->layer.borderColor = Color::whiteColor();
    imgUser->backgroundColor = Color::whiteColor();
    imgUser->setClipsToBounds(true);
    const auto path = customerProfile->getProfileImage();
    if (customerProfile->isImageLoaded && path && !path->empty()) {
        imgUser->image = plat::Image::imageWithContentsOfFile(*path);
        imgUser->imageName = *path;
    } else {
        // The default picture stands in while the real one is looked up. The callback hands the
        // file to the shared profile and captures nothing of this screen, so it may run after the
        // screen has closed.
        ViewHelpers::showImageNamed(*imgUser, "home_default_image");
        if (customerProfile->isImageAvailable()) {
            imgUser->getProfileImagefromCacheWithImageTypeWithTimeStampWithLoaded(
                customerProfile->profilePhotoId, 4, customerProfile->ProfilePhotoUpdatedTime,
                [](LazypicView&, const std::optional<std::string>& file) {
                    if (file) CustomerProfile::customerProfileShareInstance()->setProfileImage(*file);
                });
        }
    }
    view()->addSubview(imgUser);
    lblUserName = makeClearLabel({15, top + 110, width - 30, 24}, customerProfile->firstName + " " + customerProfile->lastName,
                                 plat::ui::TextAlignment::Center, Color::blackColor(),
                                 Font::fontWithNameSize("FedraSansStd-Medium", 18));
    view()->addSubview(lblUserName);
    // The 160 points hold the 110 wide field, a gap of 5 and the 45 wide currency label. On a view
    // 320 wide the group starts at x = 80.
    textFieldView = std::make_shared<plat::ui::View>(Rect{(width - 160) / 2, top + 150, 160, 50});
    txtFiledPrice = std::make_shared<UITextFieldDiabledCP>(Rect{0, 0, 110, 50});
    txtFiledPrice->keyboardType = plat::ui::KeyboardType::NumberPad;
    txtFiledPrice->adjustsFontSizeToFitWidth = true;
    txtFiledPrice->accessibilityIdentifier = "maximumAmount";
    txtFiledPrice->delegate = this;
    txtFiledPrice->setText(getMaximumLimit());
    // This controller owns the field and the field keeps the handler, so a strong pointer here
    // would form a cycle and neither would be freed.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    txtFiledPrice->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto s = std::dynamic_pointer_cast<SetMaximumPriceViewController>(weak.lock())) s->maximumpriceChange();
        },
        plat::ui::ControlEvents::EditingChanged);
    textFieldLabel = makeClearLabel({115, 0, 45, 50}, "Kr", plat::ui::TextAlignment::Left, Color::blackColor(),
                                    Font::fontWithNameSize("FedraSansStd-Book", 18));
    textFieldView->addSubview(txtFiledPrice);
    textFieldView->addSubview(textFieldLabel);
    view()->addSubview(textFieldView);
    txtFiledPrice->becomeFirstResponder();
}

bool SetMaximumPriceViewController::textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField,
                                                                                           plat::ui::Range,
                                                                                           const std::string& replacement) {
    const int64_t amount = amountOf(textField.text() + replacement);
    if (amount < 0) return false;  // only digits go into the field
    if (amount > kMaximumAmount) {
        ShowAlertViewWithisDelegateWithTagWithtitle(L("MAXIMUM_AMOUNT_INFO_TEXT"), false, 0, L("Alert !"));
        return false;
    }
    enableAndDisableSyncButton();
    return true;
}

// Zero and an empty field are handled before the comparison with the store: with 500 stored, an
// empty field counts as different and would otherwise enable the button.
void SetMaximumPriceViewController::maximumpriceChange() {
    if (amountOf(txtFiledPrice->text()) < 1) disableNextButton();
    else enableAndDisableSyncButton();
}

// Reads the store again on each call, so the result follows a sync that finished in the meantime.
void SetMaximumPriceViewController::enableAndDisableSyncButton() {
    if (txtFiledPrice && sameAmount(txtFiledPrice->text(), getMaximumLimit())) disableNextButton();
    else enableNextButton();
}

void SetMaximumPriceViewController::rightButtonClick() {
    const std::string typed = txtFiledPrice->text();
    // The button state can lag behind the store, so equality is tested again before anything is
    // sent.
    if (sameAmount(typed, getMaximumLimit())) return;
    if (!WatchSync::watchAvailableOrAlert()) return;
    if (typed.empty()) return;
    const int64_t amount = amountOf(typed);
    if (amount < 1) return;
    // The lower of the two limits decides. A missing one counts as 0, so with 3000 and an absent
    // value even an amount of 1 is refused.
    const int64_t limit = std::min(limitOf(customerProfile->senderbankIDAmountLimit),
                                   limitOf(customerProfile->receiverbankIDAmountLimit));
    if (amount > limit) {
        ShowAlertViewWithisDelegateWithTagWithtitle(L("AMOUNT_TOO_HIGH_TEXT"), false, 0, L("Alert !"));
        return;
    }
    // The watch and the store get the same digits: the amount without leading zeros.
    const std::string digits = std::to_string(amount);
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    WatchSync::send(
        {{"dataType", "FaveriteSendRequestLimit"}, {"FaveriteSendRequestLimit", digits}},
        [weak, digits](const std::string& status) {
            auto s = std::dynamic_pointer_cast<SetMaximumPriceViewController>(weak.lock());
            if (!s) return;
            if (status != "Success") {
                s->ShowAlertViewWithisDelegateWithTagWithtitle(L("UNABLE_TO_SAVE_DATA_ON_IWATCH"), false, 0, L("Alert !"));
                return;
            }
            // Storing comes after the watch's confirmation. If it fails, the old amount stays the
            // reference and the typed one still counts as unsynced, so the user can try again.
            if (!storeMaximum(digits)) {
                s->ShowAlertViewWithisDelegateWithTagWithtitle(L("UNABLE_TO_SAVE_DATA_ON_PHONE"), false, 0, L("Alert !"));
                return;
            }
            s->ShowAlertViewWithisDelegateWithTagWithtitle(L("SYNCH_DATA_SUCCESSFULY_TEXT"), false, 0, L("SUCCESS_TEXT"));
        },
        [weak, digits](const std::string& status) {
            // The watch took the amount after all: the store follows, screen or not.
            if (status != "Success") return;
            // Done before the weak pointer is locked, because it must not depend on the screen. If
            // the screen is still there, its button is then set against the new stored amount.
            const bool stored = storeMaximum(digits);
            if (auto s = std::dynamic_pointer_cast<SetMaximumPriceViewController>(weak.lock())) s->maximumpriceChange();
            WatchSync::tellLateSuccess(stored, "UNABLE_TO_SAVE_DATA_ON_PHONE");
        });
}

void SetMaximumPriceViewController::backButtonClickForHome() {
    // "0500" over a stored 500 leaves at once, while a cleared field over a stored 500 counts as a
    // change and brings up the question.
    if (sameAmount(txtFiledPrice->text(), getMaximumLimit())) {
        cancelButtonClicked();
        return;
    }
    showAlertWithAlertMessageWithCancelbuttonWithOkButtonWithTag(L("Alert"), L("MODIFIED_LIMIT_WITHOUT_SYNCH_ALERT_TEXT"),
                                                                 L("CANCEL_BUTTON_TEXT"), L("OK_BUTTON_TEXT"), kLeaveAlertTag);
}

void SetMaximumPriceViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    // The tag ties the answer to the question asked in backButtonClickForHome. Index 0 keeps the
    // screen and its edit; another index leaves without syncing.
    if (alertView.tag == kLeaveAlertTag && buttonIndex != 0) cancelButtonClicked();
}

void SetMaximumPriceViewController::cancelButtonClicked() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void SetMaximumPriceViewController::reloadiWatchLimitConfigurationData() {
    // Replaces the text with the stored amount, including anything typed but not synced, and does
    // so only while this screen is on top.
    if (AppDelegateExtension::sharedManager().topViewController().get() == this && txtFiledPrice)
        txtFiledPrice->setText(getMaximumLimit());
}

}  // namespace tovan
