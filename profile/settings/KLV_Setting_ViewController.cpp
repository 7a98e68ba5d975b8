/*
 * Runs the settings list. The rows are built into arrSettingValue when the view loads, and both
 * the data source and the tap handling read that model, telling rows apart by section type and row
 * type. Whether fingerprint login is on is held in isTouchIdTokenExists, a copy of whether the
 * keychain has a token. Turning it on takes a scan and the passcode screen, after which a
 * notification makes this screen read the keychain again; turning it off takes a confirmed alert
 * and a successful reply. Clearing the cache measures the size again and reloads the table.
 */
#include "profile/settings/KLV_Setting_ViewController.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "core/net/Response.h"
#include "core/net/UtilsSession.h"
#include "core/store/HXDBFunctions.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/PasscodeNewViewController.h"
#include "onboarding/TermConditonDetailViewController.h"
#include "onboarding/TouchId.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/devices/WatchSession.h"
#include "platform/security/LocalAuthentication.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "profile/ProfileStores.h"
#include "profile/settings/SettingCustomTableCell.h"
#include "shell/AppDelegate.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/AlertView.h"
#include "ui/BaseTableViewCell.h"
#include "ui/HeaderViewCustomView.h"
#include "ui/LazypicCacheIndex.h"
#include "ui/ViewHelpers.h"
#include "ui/ReadableGrey.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::IndexPath;
using plat::ui::Rect;

namespace {

const Color kBackground = Color::rgb255(249, 249, 249);
constexpr const char* kTouchEnabledNotification = "TouchEnabled";
constexpr const char* kAppSettingsURL = "app-settings:";
// These are row types, not positions: the fingerprint row has type 2 but sits at index 1 of its
// section, behind the PIN row of type 0. A type has meaning only together with its section, as 1
// is also the contact row under help.
constexpr int64_t kFingerprintRow = 2;
constexpr int64_t kCacheRow = 1;
constexpr int64_t kVersionRow = 3;

// Support is checked first, so the default session is not asked for on a device that has no watch
// support.
bool watchAppInstalled() {
    return plat::devices::WatchSession::isSupported() &&
           plat::devices::WatchSession::defaultSession().isWatchAppInstalled();
}

}  // namespace

KLV_Setting_ViewController::KLV_Setting_ViewController() { storyboardIdentifier = kIdentifier; }

KLV_Setting_ViewController::~KLV_Setting_ViewController() {
    // The observer was registered under this address, so it has to be removed before the object is
    // gone.
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void KLV_Setting_ViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    // Read before the table is built, because the fingerprint cell takes its switch state from
    // this flag.
    isTouchIdTokenExists = !Utils::getTouchIdTokenFromKeychain().empty();
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("SETTINGS_TEXT"), false, false);
    customBackButton(L("PROFILE_BUTTON_TEXT"));
    // The model has to be filled before the first reloadData. This call also sets isTouchIdOn,
    // which the footer methods depend on.
    addValueTosetting();
    isWatchSupported = watchAppInstalled();
    // This happens on each load of the screen while no watch app is installed, not just once.
    if (!isWatchSupported) clearAllDataFromPhone();
    settingTVC = plat::ui::TableView::initWithFrameStyle(boundsBelowBars(), plat::ui::TableViewStyle::Grouped);
    settingTVC->backgroundColor = kBackground;
    settingTVC->dataSource = this;
    settingTVC->delegate = this;
    settingTVC->setTableFooterView(std::make_shared<plat::ui::View>(Rect{0, 0, view()->bounds().size.width, 1}));
    view()->addSubview(settingTVC);
    settingTVC->reloadData();
    // The block holds the screen weakly, so the registration does not keep it alive and the
    // destructor can run and remove the observer.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    plat::NotificationCenter::defaultCenter().addObserver(this, kTouchEnabledNotification, [weak](const plat::Notification&) {
        if (auto s = std::dynamic_pointer_cast<KLV_Setting_ViewController>(weak.lock())) s->touchIdEnabled();
    });
}

void KLV_Setting_ViewController::BackButtonClickForProfile() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// The result becomes isTouchIdOn, which controls the row, its footer and its reload. A true answer
// does not promise that a scan would succeed now.
bool KLV_Setting_ViewController::canAuthenticateByTouchId() {
    int64_t error = 0;
    if (plat::security::LAContext().canEvaluatePolicyError(plat::security::LAPolicy::DeviceOwnerAuthenticationWithBiometrics,
                                                           &error))
        return true;
    // Not enrolled still shows the row; only a device without the sensor hides it.
    return error != plat::security::LAErrorTouchIDNotAvailable;
}

// Rebuilds the whole model. Security has to stay section 0 with the fingerprint row at index 1,
// because the footer methods and reloadFingerprintRow use those positions directly; a section or
// row put in front would break them.
void KLV_Setting_ViewController::addValueTosetting() {
    arrSettingValue.clear();
    isTouchIdOn = canAuthenticateByTouchId();
    SettingSection security{SettingSection::kSecurity, L("SECURITY_LABEL_TEXT"), {{L("CHANGE_PIN_CODE_TEXT"), 0, {}}}};
    if (isTouchIdOn) security.settingTableSectionData.push_back({L("LOG_ON_WITH_TOUCH_ID_TEXT"), kFingerprintRow, {}});
    arrSettingValue.push_back(std::move(security));
    arrSettingValue.push_back({SettingSection::kNotifications, "", {{L("PUSH_NOTIFICATION_SECTION"), 0, {}}}});
    arrSettingValue.push_back(
        {SettingSection::kHelp, L("HELP_AND_SUPPORT_TEXT"), {{L("FAQ_TEXT"), 0, {}}, {L("CONTACT_TEXT"), 1, {}}}});
    // The cache size is measured here and kept as text, so scrolling does not touch the file
    // system. It is measured again only after the cache has been cleared from this screen.
    arrSettingValue.push_back({SettingSection::kAbout,
                               L("SETTINGS_SCREEN_ABOUT_TEXT"),
                               {{L("TERMS_OF_SERVICE_SCREEN_TITLE"), 0, {}},
                                {L("CLEAR_CACHE_CONTENT"), kCacheRow, fetchCacheAndDocumentDirectotyFileSize()},
                                {L("COOKIE_PRIVACY_NAVIGATION"), 2, {}},
                                {L("VERSION_TEXT"), kVersionRow, std::string(TOVAN_APPLICATION_VERSION)}}});
    // The watch is asked directly because viewDidLoad sets isWatchSupported only after this method
    // has returned.
    if (watchAppInstalled()) {
        arrSettingValue.push_back({SettingSection::kWatch,
                                   L("IWATCH_CONFIGURATION_HEADER"),
                                   {{L("SET_FAVORITE_CONTACTS"), 0, {}},
                                    {L("SET_TRANSACTION_LIMIT"), 1, {}},
                                    {L("SET_MESSAGES"), 2, {}}}});
    }
}

// --- the list

int64_t KLV_Setting_ViewController::numberOfSectionsInTableView(plat::ui::TableView&) {
    return static_cast<int64_t>(arrSettingValue.size());
}

int64_t KLV_Setting_ViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) {
    if (section < 0 || size_t(section) >= arrSettingValue.size()) return 0;
    return static_cast<int64_t>(arrSettingValue[size_t(section)].settingTableSectionData.size());
}

std::shared_ptr<plat::ui::TableViewCell> KLV_Setting_ViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const IndexPath& indexPath) {
    // An index outside the model throws here, so the table has to be reloaded whenever sections or
    // rows are added or removed.
    const auto& section = arrSettingValue.at(size_t(indexPath.section));
    const auto& row = section.settingTableSectionData.at(size_t(indexPath.row));
    const double width = ViewHelpers::applicationWindowWidth();
    auto cell = std::dynamic_pointer_cast<SettingCustomTableCell>(
        tableView.dequeueReusableCellWithIdentifier(SettingCustomTableCell::kIdentifier));
    if (!cell) {
        cell = SettingCustomTableCell::initWithStyleReuseIdentifierWithTableViewFrameWidthWithCellHeightIsLastRow(
            plat::ui::TableViewCellStyle::Default, SettingCustomTableCell::kIdentifier, width, 45, false);
    }
    cell->lblInfo->setText(row.settingTableRowInfo);
    // Cells are reused between rows, so whatever an earlier row may have set is put back first:
    // detail text, arrow, switch, its identifier, its targets and both constraints. Without
    // removing the targets, a reused switch would collect a further handler each time it is
    // configured.
    cell->lblInfoDetail->setText("");
    cell->accessoryType = plat::ui::TableViewCellAccessoryType::DisclosureIndicator;
    cell->switchStaus->hidden = true;
    cell->switchStaus->accessibilityIdentifier.clear();
    cell->switchStaus->removeTargetActionForControlEvents(nullptr, plat::ui::ControlEvents::ValueChanged);
    cell->switchWidthConstraint = 49;
    cell->cellDetailsLabelTrainlingConstraint = 10;
    const bool last = size_t(indexPath.row) + 1 == section.settingTableSectionData.size();
    // A reused cell may come from the end of a section or from its middle, so an old separator is
    // found by its tag and removed before a new one is added. It sits at y 44, the last point of
    // the 45 point cell.
    if (auto old = cell->viewWithTag(SettingCustomTableCell::kSeparatorTag)) old->removeFromSuperview();
    if (last) {
        auto separator = std::make_shared<plat::ui::ImageView>(Rect{0, 44, width, 1});
        ViewHelpers::showImageNamed(*separator, "Separator");
        separator->tag = SettingCustomTableCell::kSeparatorTag;
        cell->addSubview(separator);
    }
    if (section.settingTableSectionType == SettingSection::kAbout && row.settingTableRowDetails) {
        // The hidden switch gives up its width to the detail text. The cache row keeps its arrow
        // and needs no margin, while the version row loses the arrow and keeps a margin of 10.
        cell->switchWidthConstraint = 0;
        cell->cellDetailsLabelTrainlingConstraint = row.settingTableRowType == kVersionRow ? 10 : 0;
        cell->lblInfoDetail->setText(*row.settingTableRowDetails);
        if (row.settingTableRowType == kVersionRow) cell->accessoryType = plat::ui::TableViewCellAccessoryType::None;
    }
    if (section.settingTableSectionType == SettingSection::kSecurity && row.settingTableRowType == kFingerprintRow) {
        cell->accessoryType = plat::ui::TableViewCellAccessoryType::None;
        auto toggle = cell->switchStaus;
        toggle->hidden = false;
        toggle->exclusiveTouch = false;
        toggle->accessibilityIdentifier = "touchIdSwitch";
        // The screen owns the table, which holds the cell, its switch and this handler; a strong
        // pointer back to the screen would close a cycle and keep it alive.
        auto weak = std::weak_ptr<ViewController>(shared_from_this());
        toggle->addTargetActionForControlEvents(
            this,
            [weak](plat::ui::Control& sender) {
                auto s = std::dynamic_pointer_cast<KLV_Setting_ViewController>(weak.lock());
                if (auto* control = dynamic_cast<plat::ui::Switch*>(&sender); s && control) s->switchStatusTouchId(*control);
            },
            plat::ui::ControlEvents::ValueChanged);
        // The state is applied in a later turn of the main queue, after the cell has been
        // returned. The flag is copied now, and the weak pointer lets the block do nothing if the
        // switch is gone by then.
        std::weak_ptr<plat::ui::Switch> weakSwitch = toggle;
        const bool on = isTouchIdTokenExists;
        plat::dispatchMainAsync([weakSwitch, on] {
            if (auto s = weakSwitch.lock()) s->setOnAnimated(on, false);
        });
    }
    cell->setNeedsLayout();
    return cell;
}

double KLV_Setting_ViewController::tableViewHeightForFooterInSection(plat::ui::TableView&, int64_t section) {
    // tableViewViewForFooterInSection tests the same condition. The two have to change together,
    // or the table shows an empty gap or gives the hint no height.
    return section == 0 && isTouchIdOn ? 20 : 0;
}

std::shared_ptr<plat::ui::View> KLV_Setting_ViewController::tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                                            int64_t section) {
    auto header = HeaderViewCustomView::initWithReuseIdentifierWithWidthWithHeight(
        HeaderViewCustomView::kProfileSectionIdentifier, tableView.frame.size.width, 45);
    header->imgBackGround->backgroundColor = kBackground;
    header->lblHeaderView->setText(arrSettingValue.at(size_t(section)).settingTableSectionHeader);
    return header;
}

std::shared_ptr<plat::ui::View> KLV_Setting_ViewController::tableViewViewForFooterInSection(plat::ui::TableView& tableView,
                                                                                            int64_t section) {
    if (section != 0 || !isTouchIdOn) return nullptr;
    const double width = view()->bounds().size.width;
    auto footer = std::make_shared<plat::ui::View>(Rect{0, 0, width, 20});
    auto label = makeClearLabel({15, 0, width - 30, 20}, L("UNLOCK_TOVAN_USING_FINGER_TIPS_TEXT"),
                                plat::ui::TextAlignment::Left, readableGrey(),
                                Font::fontWithNameSize("FedraSansAltPro-Book", 12));
    label->numberOfLines = 0;
    footer->addSubview(label);
    return footer;
}

void KLV_Setting_ViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    // A position that no longer exists is ignored here, whereas the cell method would throw on it.
    if (size_t(indexPath.section) >= arrSettingValue.size()) return;
    const auto& section = arrSettingValue[size_t(indexPath.section)];
    if (size_t(indexPath.row) >= section.settingTableSectionData.size()) return;
    const int64_t type = section.settingTableSectionData[size_t(indexPath.row)].settingTableRowType;
    switch (section.settingTableSectionType) {
        case SettingSection::kSecurity: clickOnFirstTableSectionAndrowType(section.settingTableSectionType, type); return;
        case SettingSection::kNotifications: {
            auto& application = plat::ui::Application::sharedApplication();
            // This URL opens the app's own page in the system settings, where notifications are
            // allowed or refused. If it cannot be opened, the tap has no effect.
            if (application.canOpenURL(kAppSettingsURL)) application.openURL(kAppSettingsURL);
            return;
        }
        case SettingSection::kHelp:
            if (type == 0) openPage("FAQ_TEXT", Utils::getFaqURL(), "FAQ");
            else openPage("CONTACT_TEXT", Utils::getContactURL(), "Contact");
            return;
        // The version row, type 3, matches none of these branches, so a tap on it only clears the
        // selection.
        case SettingSection::kAbout:
            if (type == 0) openPage("TERMS_OF_SERVICE_SCREEN_TITLE", Utils::getTermsURL(), "Terms of service");
            else if (type == kCacheRow) showClearCacheQuestion();
            else if (type == 2) openPage("COOKIE_PRIVACY_NAVIGATION", Utils::getPrivacyURL(), "Cookie & privacy");
            return;
        case SettingSection::kWatch: navigateToNextScreenWithWatchConfigurationRow(section.settingTableSectionType, type); return;
        default: return;
    }
}

// A tap on the fingerprint row can only start turning the login on. Once a token exists the tap
// does nothing, and turning it off goes through the switch and its alert.
void KLV_Setting_ViewController::clickOnFirstTableSectionAndrowType(int64_t, int64_t rowType) {
    if (rowType == 0) {
        trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Settings", "Change pin code", kAnalyticsParameter);
        navigateToPinScreen(3);
    } else if (rowType == kFingerprintRow && !isTouchIdTokenExists) {
        validateTouchId();
    }
}

void KLV_Setting_ViewController::navigateToNextScreenWithWatchConfigurationRow(int64_t, int64_t row) {
    // The index is the row type that addValueTosetting gives the watch rows: 0 contacts, 1 limit,
    // 2 messages. Reordering one side without the other would open the wrong screen.
    static constexpr const char* kScreens[] = {"FavoriteContactsViewController", "SetMaximumPriceViewController",
                                               "AddMessageTemplateViewController"};
    if (row < 0 || row > 2) return;
    auto screen = instantiateShellScreen("MainStoryboard", kScreens[row]);
    if (screen && navigationController()) navigationController()->pushViewControllerAnimated(screen, true);
}

// 3 opens the passcode screen for changing the PIN, 4 the passcode check that follows a successful
// scan. With another number next stays null and nothing is pushed.
void KLV_Setting_ViewController::navigateToPinScreen(int64_t screen) {
    std::shared_ptr<plat::ui::ViewController> next;
    if (screen == 3) {
        next = instantiateShellScreen("MainStoryboard", "PasscodeNewViewController");
        if (auto pin = std::dynamic_pointer_cast<PasscodeNewViewController>(next)) pin->setSelectScreen(3);
    } else if (screen == 4) {
        next = instantiateShellScreen("MainStoryboard", "VerifyPasscodeViewController");
    }
    if (next && navigationController()) navigationController()->pushViewControllerAnimated(next, true);
}

void KLV_Setting_ViewController::openPage(const std::string& titleKey, const std::string& url,
                                          const std::string& analyticsValue) {
    auto page = std::dynamic_pointer_cast<TermConditonDetailViewController>(
        instantiateShellScreen("MainStoryboard", "TermConditonDetailViewController"));
    // Leaving here also skips the analytics event, so a page that could not be created is not
    // counted. The event carries a fixed English value rather than the localized title, which
    // keeps it the same in each language.
    if (!page) return;
    page->setTitle(L(titleKey));
    page->setStrMessage(url);
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Settings", analyticsValue, kAnalyticsParameter);
    if (navigationController()) navigationController()->pushViewControllerAnimated(page, true);
}

// --- fingerprint login

void KLV_Setting_ViewController::switchStatusTouchId(plat::ui::Switch& sender) {
    std::weak_ptr<plat::ui::Switch> weakSwitch = std::dynamic_pointer_cast<plat::ui::Switch>(sender.shared_from_this());
    plat::dispatchMainAsync([weakSwitch] {
        if (auto s = weakSwitch.lock()) s->setOnAnimated(false, false);
    });
    // The token flag picks the direction, not the position of the switch, which the block above
    // overrides.
    if (isTouchIdTokenExists) {
        showAlertWithAlertMessageWithCancelbuttonWithOkButtonWithTag(L("ALERT_TITLE_TEXT"), L("TOUCHID_DISABLE_MESSAGE_TEXT"),
                                                                     L("CANCEL_BUTTON_TEXT"), L("OK_BUTTON_TEXT"),
                                                                     kTouchIdDisableAlertTag);
    } else {
        validateTouchId();
    }
}

void KLV_Setting_ViewController::validateTouchId() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // A successful scan does not turn the login on by itself; it only leads to the passcode check.
    // The flag stays as it is until the notification arrives.
    TouchId::shareInstance()->validateForTouchIdWithCompletionHandler([weak](bool success) {
        if (!success) return;
        // Navigation is touched on the main queue, whichever thread reports the scan. The screen
        // may be closed during the delay, so the weak pointer is passed on and locked only at the
        // end.
        plat::dispatchMainAfter(0.1, [weak] {
            if (auto s = std::dynamic_pointer_cast<KLV_Setting_ViewController>(weak.lock())) s->navigateToPinScreen(4);
        });
    });
}

void KLV_Setting_ViewController::reloadFingerprintRow() {
    // Section 0, row 1 is the fingerprint row. It exists only if isTouchIdOn was true when the
    // model was built, so the check avoids reloading a row the table does not have.
    if (settingTVC && isTouchIdOn) settingTVC->reloadRowsAtIndexPathsWithRowAnimation({{0, 1}}, plat::ui::TableViewRowAnimation::None);
}

void KLV_Setting_ViewController::touchIdEnabled() {
    // The keychain is read again instead of taking the notification as proof, so the switch turns
    // on only if a token was really stored.
    isTouchIdTokenExists = !Utils::getTouchIdTokenFromKeychain().empty();
    reloadFingerprintRow();
}

void KLV_Setting_ViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    // Button 1 is OK; cancelling sends no request and keeps the token.
    if (alertView.tag == kTouchIdDisableAlertTag && buttonIndex == 1) disableTouchId();
}

void KLV_Setting_ViewController::disableTouchId() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    TouchId::disableTouchIdWithCompletionHandler([weak](std::shared_ptr<Response> response) {
        if (auto s = std::dynamic_pointer_cast<KLV_Setting_ViewController>(weak.lock()))
            s->processDisableTokenIdResponse(response);
    });
}

void KLV_Setting_ViewController::processDisableTokenIdResponse(const std::shared_ptr<Response>& response) {
    // The token is removed from the keychain only after a successful reply. A failed or missing
    // reply leaves both the token and the flag unchanged and goes to the error handler, with null
    // in place of the details if there was no reply.
    if (response && response->isSuccess()) {
        // The flag has to be cleared before the reload, because the rebuilt cell copies it into
        // the switch.
        isTouchIdTokenExists = false;
        Utils::resetTouchIdTokenInKeyChain();
        reloadFingerprintRow();
        return;
    }
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(response ? response->responseInfo : nullptr,
                                                                           false, nullptr);
}

// --- the cache

std::string KLV_Setting_ViewController::transformedValue(uint64_t bytes) {
    static constexpr const char* kUnits[] = {"BYTES_TEXT", "KB", "MB", "GB"};
    size_t unit = 0;
    uint64_t value = bytes;
    if (value >= 1025) {
        // Integer division drops the fraction at each step: 1,500,000 becomes 1464 and then 1,
        // shown as 1 MB. Exactly 1024 is not divided, so it stays 1024 in the smaller unit. GB is
        // the last unit and takes whatever remains, however large.
        while (value > 1024 && unit + 1 < std::size(kUnits)) {
            value /= 1024;
            ++unit;
        }
    }
    char text[64];
    // For an integer the precision is a minimum number of digits, not decimals. The value 1 is
    // therefore printed as three spaces, the digit and the closing space that separates it from
    // the unit.
    std::snprintf(text, sizeof text, "%4.1llu ", static_cast<unsigned long long>(value));
    return text + (unit == 0 ? L(kUnits[0]) : std::string(kUnits[unit]));
}

std::string KLV_Setting_ViewController::fetchCacheAndDocumentDirectotyFileSize() {
    namespace fs = std::filesystem;
    // Adds up the picture folder's entry and the database file. A part that is missing or cannot
    // be read counts as 0, so the row gets a text in any case.
    uint64_t size = 0;
    std::error_code ec;
    const fs::path pictures = LazypicCacheIndex::imageCachePath();
    // The folder's own entry, as the file system reports it, not the sum of its files.
    if (fs::exists(pictures, ec)) {
        struct stat info {};
        if (::stat(pictures.c_str(), &info) == 0) size += static_cast<uint64_t>(info.st_size);
    }
    const fs::path database = plat::files::documentsDirectory() / "tovan_database.sqlite";
    if (fs::is_regular_file(database, ec)) {
        const auto bytes = fs::file_size(database, ec);
        // On failure file_size returns the largest possible value, and adding that would wrap the
        // sum round to one less than before.
        if (!ec) size += bytes;
    }
    return transformedValue(size);
}

void KLV_Setting_ViewController::deleteCache() {
    // The database is closed before its file goes, so the next use opens a new, empty one.
    ProfileStores::clearPictureCache();
    HXDBFunctions::sharedDBFunctions().deleteDB();
    CustomerProfile::customerProfileShareInstance()->isImageLoaded = false;
    auto& app = AppDelegate::sharedDelegate();
    app.clearDataBaseCache();
    auto& defaults = plat::UserDefaults::standard();
    // The stored flag and the app delegate's copy are cleared together, and before the
    // notification goes out, so an observer that reads either one finds no menu cache.
    defaults.setBool("menu_cache_available", false);
    defaults.synchronize();
    app.isMenuCacheAvailable = false;
    plat::NotificationCenter::defaultCenter().post("TVNLoadInitialTransactMerchantNotification");
}

void KLV_Setting_ViewController::showClearCacheQuestion() {
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("CLEAR_CACHE_ALERT_TITLE"), L("CLEAR_CACHE_ALERT_MESSAGE"), 1, L("CANCEL_BUTTON_TEXT"), std::nullopt, {L("OK_BUTTON_TEXT")});
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    alert->showWithDismissHandler([weak](int64_t index, const std::string&) {
        auto s = std::dynamic_pointer_cast<KLV_Setting_ViewController>(weak.lock());
        // Cancelling leaves the cache untouched, and so does an answer that arrives after the
        // screen is gone.
        if (!s || index != 1) return;
        s->deleteCache();
        // The model holds the size as text, so the cache row is measured again before the reload;
        // otherwise the table would go on showing the old figure.
        for (auto& section : s->arrSettingValue) {
            if (section.settingTableSectionType != SettingSection::kAbout) continue;
            for (auto& row : section.settingTableSectionData)
                if (row.settingTableRowType == kCacheRow) row.settingTableRowDetails = fetchCacheAndDocumentDirectotyFileSize();
        }
        if (s->settingTVC) s->settingTVC->reloadData();
    });
}

void KLV_Setting_ViewController::clearAllDataFromPhone() { AppDelegate::sharedDelegate().clearAllDataFromPhone(); }

}  // namespace tovan
