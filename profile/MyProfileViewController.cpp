/*
 * Shows the customer's photo, name and settings list, and starts the edits, switches, photo
 * changes, logout and deletion that belong to them. The shared CustomerProfile is the source of
 * the data: getUserInformation turns it into arrDetailInfo, and the table callbacks read that
 * array only, so a change shows up after reloadList. Service answers arrive later through blocks
 * that hold the screen weakly and then refresh the list, the photo or both. Logout and deletion
 * end at the opener in callBackMyprofile, after which removeMemory takes the list apart.
 */
#include "profile/MyProfileViewController.h"

#include <algorithm>
#include <cctype>

#include "core/Localized.h"
#include "core/crypto/GZOEncodeDecode.h"
#include "core/net/DelegateChannel.h"
#include "core/net/ErrorHandler.h"
#include "core/net/ResponseInfo.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "instore/InStoreWrapper.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/TovanPaymentCardSelectionViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/NavigationController.h"
#include "profile/BalanceViewController.h"
#include "profile/MyProfileAccountViewController.h"
#include "profile/ProfileInfoTableViewCell.h"
#include "profile/ProfileStores.h"
#include "shell/AppDelegate.h"
#include "shell/ApplicationBMO.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/AlertView.h"
#include "ui/HeaderViewCustomView.h"
#include "ui/LazypicView.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"
#include "platform/base/Formatters.h"
#include "ui/ReadableGrey.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::IndexPath;
using plat::ui::Rect;

namespace {

// Also given to the table, and through the view's colour to section headers and footers, so the
// whole screen shares one background.
const Color kBackground = Color::rgb255(249, 249, 249);
const Color kDeleteRed = Color::rgb255(210, 40, 32);
const Color kHintGrey = readableGrey();
constexpr double kRowHeight = 44;
// The photo, name and number start below the status and navigation bars (64 points), which
// the view lies under; the list of settings follows them.
constexpr double kPhotoTop = 70;
constexpr double kPhotoSide = 70;
// Works out at 70 + 70 + 50 = 190. The name label runs from 142 to 166 and the number from 166 to
// 186, so both fit in the 50 points; taller labels need a larger value here.
constexpr double kHeaderTop = kPhotoTop + kPhotoSide + 50;
constexpr const char* kDeleteIdentifier = "tableCellIndifierDelete";
constexpr const char* kHeaderIdentifier = "TableViewSectionHeaderViewIdentifier1";
constexpr const char* kFooterIdentifier = "TableViewSectionFooterViewIdentifier";
// Observed in viewDidLoad; its arrival makes the screen fetch the profile again instead of
// trusting the copy it holds.
constexpr const char* kChangeAccountNotification = "ChangeAccountNumber";
constexpr const char* kDefaultPicture = "tovan_myprofile_default_image";
constexpr const char* kInstoreBackgroundKey = "instoreBackgroundState";
constexpr const char* kLaunchedFirstTimeKey = "Application Launched First Time";
constexpr int kProfilePictureType = 5;

// The section keys of the action sheet's buttons, without a photo and with one.
constexpr int64_t kTakePhoto = 0;
constexpr int64_t kChoosePhoto = 1;
// Index 0 takes a photo in the menu without a photo but removes it in this one, so a button index
// means nothing without the tag of its sheet.
constexpr int64_t kRemovePhoto = 0;
constexpr int64_t kTakeNewPhoto = 1;
constexpr int64_t kChooseNewPhoto = 2;

std::string upper(const std::string& text) { return plat::uppercasedForLanguage(text); }

// The block writes to a local by reference and the local is read right after the call, so this
// relies on the check answering before it returns. Until it does, the value is false, meaning not
// permitted.
bool locationAlways() {
    bool always = false;
    AppDelegateExtension::sharedManager().checkLocationServiceStausforInstore(
        [&always](bool enabled, bool authorised) { always = enabled && authorised; });
    return always;
}

bool bluetoothOn() { return AppDelegate::sharedDelegate().isBlueToothOn; }

// An empty part is found in any text by std::string::find, so it is ruled out first; otherwise an
// empty translation would match whichever hint is shown.
bool containsText(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

}  // namespace

MyProfileViewController::MyProfileViewController() { storyboardIdentifier = kIdentifier; }

// The notification centre knows this screen by its raw address, so the registration has to end
// with the object at the latest. After removeMemory this is a second call.
MyProfileViewController::~MyProfileViewController() { stopObserving(); }

// Works only while a shared_ptr owns the screen, so not in the constructor or the destructor; that
// is why the observers are added in viewDidLoad.
std::shared_ptr<MyProfileViewController> MyProfileViewController::self() {
    return std::static_pointer_cast<MyProfileViewController>(shared_from_this());
}

void MyProfileViewController::stopObserving() { plat::NotificationCenter::defaultCenter().removeObserver(this); }

// --- life cycle

void MyProfileViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    AppDelegateExtension::sharedManager().isMyProfileButtonClick = false;
    // The list starts empty and is filled by viewWillAppear; designScreen below only builds the
    // views.
    arrDetailInfo.clear();
    view()->backgroundColor = kBackground;
    auto weak = std::weak_ptr<MyProfileViewController>(self());
    auto& center = plat::NotificationCenter::defaultCenter();
    // Both activity observers work as a pair through isApplicationEnterBackground: one sets it,
    // the other acts on it and clears it.
    center.addObserver(this, plat::ui::ApplicationDidBecomeActiveNotification, [weak](const plat::Notification&) {
        if (auto s = weak.lock()) s->applicationBecomeActive();
    });
    center.addObserver(this, plat::ui::ApplicationWillResignActiveNotification, [weak](const plat::Notification&) {
        if (auto s = weak.lock()) s->applicationRegignBackground();
    });
    createCustomNavigationBarWithBackButtonWithImageWithRightButtonWithImageText(false, "", true, "settings");
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("MY_PROFILE_TEXT"), false, true);
    enableNextButton();
    center.addObserver(this, kChangeAccountNotification, [weak](const plat::Notification&) {
        if (auto s = weak.lock()) s->changeAccountNumber();
    });
    customBackButton(L("HOME_SCREEN_TITLE"));
    designScreen();
}

// Builds the views once. Frames are computed from the view's size at this moment, and texts from
// the profile as it stands; updateUserInfo later refreshes the photo, and reloadList the table.
void MyProfileViewController::designScreen() {
    const double width = view()->bounds().size.width;
    auto profile = CustomerProfile::customerProfileShareInstance();

    imgUser = std::make_shared<LazypicView>(Rect{(width - kPhotoSide) / 2, kPhotoTop, kPhotoSide, kPhotoSide});
    imgUser->layer.borderWidth = 1.5;
    imgUser->layer.borderColor = Color::rgb255(197, 197, 197);
    imgUser->setClipsToBounds(true);
    imgUser->userInteractionEnabled = true;
    auto weak = std::weak_ptr<MyProfileViewController>(self());
    // The screen owns the picture view and that owns the recognizer, so a strong capture here
    // would be a cycle that keeps the screen alive.
    imgUser->addGestureRecognizer(std::make_shared<plat::ui::TapGestureRecognizer>([weak](plat::ui::GestureRecognizer&) {
        if (auto s = weak.lock()) s->selectProfileImg();
    }));
    view()->addSubview(imgUser);

    lblUserName = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {15, kPhotoTop + kPhotoSide + 2, width - 30, 24}, profile->firstName + " " + profile->lastName,
        Font::fontWithNameSize("FedraSansStd-Medium", 18), plat::ui::TextAlignment::Center, Color::blackColor());
    // The country code is added only to a number that exists, so an empty profile does not show a
    // lone +47.
    lblMobileNumber = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {15, kPhotoTop + kPhotoSide + 26, width - 30, 20}, profile->mobileNumber.empty() ? "" : "+47 " + profile->mobileNumber,
        Font::fontWithNameSize("FedraSansStd-Book", 14), plat::ui::TextAlignment::Center, readableGrey());
    view()->addSubview(lblUserName);
    view()->addSubview(lblMobileNumber);

    // A view shorter than 190 points would give the list a negative height; the limit makes it 0
    // instead.
    tblMyprofile = plat::ui::TableView::initWithFrameStyle(
        {0, kHeaderTop, width, std::max(0.0, view()->bounds().size.height - kHeaderTop)}, plat::ui::TableViewStyle::Plain);
    tblMyprofile->backgroundColor = kBackground;
    tblMyprofile->dataSource = this;
    tblMyprofile->delegate = this;
    tblMyprofile->setTableFooterView(std::make_shared<plat::ui::View>());
    view()->addSubview(tblMyprofile);

    // The photo: the loaded picture when there is one, else the default while it is fetched.
    ViewHelpers::showImageNamed(*imgUser, kDefaultPicture);
    // The identifier is more than a label for tests: selectProfileImg reads it to decide whether
    // the photo menu offers removal. It must change whenever the picture switches between default
    // and own.
    imgUser->accessibilityIdentifier = kDefaultPhotoMarker;
    const auto path = profile->getProfileImage();
    // A profile can count as loaded with an empty path, as updateProfileImage leaves it, so the
    // path is checked as well before it is opened.
    if (profile->isImageLoaded && path && !path->empty()) {
        imgUser->accessibilityIdentifier = kOwnPhotoMarker;
        imgUser->image = plat::Image::imageWithContentsOfFile(*path);
        imgUser->imageName = *path;
    } else if (profile->isImageAvailable()) {
        imgUser->getProfileImagefromCacheWithImageTypeWithTimeStampWithLoaded(
            profile->profilePhotoId, kProfilePictureType, profile->ProfilePhotoUpdatedTime,
            [weak](LazypicView&, const std::optional<std::string>& file) {
                auto s = weak.lock();
                // No file means the fetch brought nothing: the default picture and its marker are
                // kept, and the profile is not marked as loaded.
                if (!s || !file) return;
                if (s->imgUser) s->imgUser->accessibilityIdentifier = kOwnPhotoMarker;
                CustomerProfile::customerProfileShareInstance()->setProfileImage(*file);
            });
    }
}

void MyProfileViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    // Runs on each return from an edit screen too, so a changed address, account or card is picked
    // up from the shared profile without a message between the screens.
    reloadList();
    updateUserInfo();
}

void MyProfileViewController::viewDidAppear(bool animated) {
    BaseViewViewController::viewDidAppear(animated);
    // Arms the back button again and lifts the block on logout. Both were set by a back tap, which
    // can be followed by a return to this same screen.
    isBackButtonClicked = false;
    isBackButtonClickForHome = true;
}

void MyProfileViewController::viewDidLayoutSubviews() {
    BaseViewViewController::viewDidLayoutSubviews();
    // Half the width makes the square photo round, 35 points for the 70-point frame. It is done
    // after layout so that it follows the frame's final width.
    if (imgUser) imgUser->layer.cornerRadius = imgUser->frame.size.width / 2;
}

void MyProfileViewController::backButtonClickForHome() {
    // Set even for a repeated tap. While it is set, logoutButtonAction stays quiet, so no logout
    // question appears over a screen that is leaving.
    isBackButtonClicked = true;
    // Only the first tap pops. A second tap during the animation would otherwise take one more
    // screen off the stack.
    if (!isBackButtonClickForHome) return;
    isBackButtonClickForHome = false;
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void MyProfileViewController::applicationRegignBackground() { isApplicationEnterBackground = true; }

void MyProfileViewController::applicationBecomeActive() {
    // Bluetooth and location can be changed while the app is inactive, and the hint under the
    // switches depends on them, so the list is rebuilt. An activation with no earlier resignation
    // skips this.
    if (isApplicationEnterBackground) reloadList();
    isApplicationEnterBackground = false;
}

// Ends the screen's working life ahead of its destructor: no opener, no notifications, no table.
// Methods that may still run afterwards, such as reloadList, check the table for null.
void MyProfileViewController::removeMemory() {
    callBackMyprofile.reset();
    stopObserving();
    if (tblMyprofile) {
        // The list stops asking this screen before it goes.
        tblMyprofile->dataSource = nullptr;
        tblMyprofile->delegate = nullptr;
        tblMyprofile->removeFromSuperview();
        tblMyprofile.reset();
    }
    // Cleared after the table has let go of its data source, so the table cannot ask for rows that
    // no longer exist.
    arrDetailInfo.clear();
}

// --- the list

std::string MyProfileViewController::dottedAccountNumber(const std::string& accountNumber) {
    // Expects digits without dots. Shorter text is returned unchanged, so an empty account number
    // stays empty.
    std::string dotted = accountNumber;
    if (dotted.size() >= 11) {
        dotted.insert(4, ".");
        // The position counts the dot just added: 12345678901 becomes 1234.5678901 and then
        // 1234.56.78901.
        dotted.insert(7, ".");
    }
    return dotted;
}

// Rebuilds all sections from scratch, so it can be called as often as needed. The order here is
// the order on screen, and taps are resolved through this same array.
void MyProfileViewController::getUserInformation() {
    auto profile = CustomerProfile::customerProfileShareInstance();
    arrDetailInfo.clear();
    // The navigate number is what profileListClickWithIndex switches on: 0 e-mail, 1 account
    // number, 2 payment card, 3 balance. A new row needs a new number and a case there.
    auto info = [](const char* title, std::string detail, int64_t navigate) {
        MyProfileRow row;
        row.myProfileTableCellTitle = L(title);
        row.myProfileTableCellDetails = std::move(detail);
        row.myProfileNavigateToScreen = navigate;
        return row;
    };
    // The action number picks the handler in the cell: 0 is the invoice switch, and other values
    // lead to pay in store.
    auto toggle = [](const char* title, bool on, int64_t action) {
        MyProfileRow row;
        row.myProfileTableCellType = MyProfileRow::kSwitch;
        row.myProfileTableCellTitle = L(title);
        row.myProfileTableCellSwitchStatus = on;
        row.myProfileSwitchAction = action;
        return row;
    };
    // Logout and delete rows carry only their type; the cell method supplies their texts.
    MyProfileRow logout;
    logout.myProfileTableCellType = MyProfileRow::kLogout;
    MyProfileRow remove;
    remove.myProfileTableCellType = MyProfileRow::kDelete;

    arrDetailInfo.push_back({{info("E-MAIL_LABEL", profile->emailAddress, 0)}, L("PRIVATE_INFORMATION_LABEL"), std::nullopt});
    arrDetailInfo.push_back(
        {{info("Account_Number_Title", profile->accountNumberDisplay.value_or(""), 1),
          info("PAYMENT_SOURCE_SCREEN_TITLE",
               profile->strCardType.value_or("") + " " + profile->strCardNumber.value_or(""), 2),
          info("BALANCE_VIEW_CONTROLLER_TITLE", "", 3)},
         L("PAYMENT_INFORMATION_LABEL"),
         std::nullopt});
    // The two switches have different sources: the invoice state comes from the profile, the
    // pay-in-store state from this phone's user defaults. That is why a failed invoice change must
    // be turned back by hand, while the other needs only a reload.
    arrDetailInfo.push_back({{toggle("INVOICE_STATUS_LABEL", profile->invoiceStatus == 1, 0),
                              toggle("PAY_IN_STORES_LABEL", Utils::retriveInstorePaystatusFromUserDefault(), 1)},
                             L("PAYMENT_SERVICES"),
                             instoreHint()});
    arrDetailInfo.push_back({{logout}, "", std::nullopt});
    arrDetailInfo.push_back({{remove}, "", plat::ui::AttributedString(L("DELETE_PROFILE_INFO_LABEL"))});
}

void MyProfileViewController::reloadList() {
    // The array has to be renewed before reloadData, because the table sizes its sections and rows
    // from it.
    getUserInformation();
    if (tblMyprofile) tblMyprofile->reloadData();
}

// The answer is handed to the common check first and the loader hidden after it. If the screen has
// gone in the meantime, neither happens.
void MyProfileViewController::callUserDetail() {
    showLoader();
    auto weak = std::weak_ptr<MyProfileViewController>(self());
    CustomerProfile::customerProfileShareInstance()->getUserdetailfromWebservice(
        [weak](const std::any& result, int64_t code, int64_t tag) {
            auto s = weak.lock();
            if (!s) return;
            s->checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
            s->hideLoader();
        });
}

void MyProfileViewController::changeAccountNumber() { callUserDetail(); }

void MyProfileViewController::webserviceResponceWithServiceTag(const std::any&, int64_t tag) {
    // The tag tells which request was answered. New profile data only needs drawing, while a
    // changed photo calls for another profile fetch, and the end of that fetch hides the loader.
    if (tag == CustomerProfile::kProfileTag) {
        reloadList();
    } else if (tag == CustomerProfile::kPhotoTag) {
        loadLoginUserInfo();
    }
}

int64_t MyProfileViewController::numberOfSectionsInTableView(plat::ui::TableView&) {
    return static_cast<int64_t>(arrDetailInfo.size());
}

int64_t MyProfileViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) {
    // A section outside the array counts as empty, for instance after removeMemory has cleared the
    // list.
    if (section < 0 || section >= static_cast<int64_t>(arrDetailInfo.size())) return 0;
    return static_cast<int64_t>(arrDetailInfo[size_t(section)].myProfileTableScetionData.size());
}

std::shared_ptr<plat::ui::TableViewCell> MyProfileViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const IndexPath& indexPath) {
    // Here an index outside the array throws instead of being ignored; the row and section counts
    // above are what keep the table within it.
    const auto& rows = arrDetailInfo.at(size_t(indexPath.section)).myProfileTableScetionData;
    const MyProfileRow& row = rows.at(size_t(indexPath.row));
    const bool isLastRow = size_t(indexPath.row) + 1 == rows.size();

    if (row.myProfileTableCellType == MyProfileRow::kDelete) {
        // The delete row has its own identifier, so its red centred text cannot turn up in another
        // row through reuse.
        auto cell = tableView.dequeueReusableCellWithIdentifier(kDeleteIdentifier);
        if (!cell) cell = plat::ui::TableViewCell::initWithStyleReuseIdentifier(plat::ui::TableViewCellStyle::Default, kDeleteIdentifier);
        cell->accessoryType = plat::ui::TableViewCellAccessoryType::None;
        cell->textLabel()->setText(L("DELETE_PROFILE_HEADING_BUTTON"));
        cell->textLabel()->textAlignment = plat::ui::TextAlignment::Center;
        cell->textLabel()->font = Font::fontWithNameSize("FedraSansStd-Book", 16);
        cell->textLabel()->textColor = kDeleteRed;
        return cell;
    }

    const bool isSwitch = row.myProfileTableCellType == MyProfileRow::kSwitch;
    // Rows with a switch and rows without one are reused separately, so a cell taken from the
    // queue has the controls its row needs.
    const char* identifier = isSwitch ? ProfileInfoTableViewCell::kSwitchIdentifier : ProfileInfoTableViewCell::kInfoIdentifier;
    auto cell = std::dynamic_pointer_cast<ProfileInfoTableViewCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = ProfileInfoTableViewCell::initWithStyleReuseIdentifierWithTableViewFrameWidthWithCellHeightIsLastRow(
            plat::ui::TableViewCellStyle::Default, identifier, ViewHelpers::applicationWindowWidth(), kRowHeight,
            isLastRow);
    }
    if (row.myProfileTableCellType == MyProfileRow::kLogout) {
        cell->lbluserInfo->setText(L("ALERT_LOGOUT_HEADING"));
        // Logout shares the information cells, so a detail text and arrow left by the row shown
        // before have to be removed.
        cell->lbluserInfoDetail->setText("");
        cell->accessoryType = plat::ui::TableViewCellAccessoryType::None;
        return cell;
    }
    cell->lbluserInfo->setText(row.myProfileTableCellTitle);
    if (!isSwitch) {
        cell->lbluserInfoDetail->setText(row.myProfileTableCellDetails);
        // Set again for each row, since the cell may last have shown logout, which has no arrow.
        cell->accessoryType = plat::ui::TableViewCellAccessoryType::DisclosureIndicator;
        return cell;
    }
    // A reused cell drops the handler of the row it showed before, so one switch never runs
    // the other's.
    auto& toggle = cell->invoiceStatusSwitch;
    toggle->removeTargetActionForControlEvents(nullptr, plat::ui::ControlEvents::ValueChanged);
    const bool invoices = row.myProfileSwitchAction == 0;
    toggle->accessibilityIdentifier = invoices ? "invoiceSwitch" : "payInStoreSwitch";
    auto weak = std::weak_ptr<MyProfileViewController>(self());
    // The switch holds this handler, so a strong pointer to the switch inside it would keep the
    // switch alive for good.
    std::weak_ptr<plat::ui::Switch> weakSwitch = toggle;
    toggle->addTargetActionForControlEvents(
        this,
        [weak, weakSwitch, invoices](plat::ui::Control&) {
            auto s = weak.lock();
            auto sender = weakSwitch.lock();
            if (!s || !sender) return;
            if (invoices)
                s->invoiceStatusSwithchValueChange(sender);
            else
                s->payInStoreSwithchValueChange(sender);
        },
        plat::ui::ControlEvents::ValueChanged);
    // Taken from the freshly built row and without animation, so scrolling or reloading does not
    // look like somebody moved the switch.
    toggle->setOnAnimated(row.myProfileTableCellSwitchStatus, false);
    return cell;
}

double MyProfileViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const IndexPath&) {
    return kRowHeight;
}

double MyProfileViewController::tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t section) {
    if (section < 0 || section >= static_cast<int64_t>(arrDetailInfo.size())) return 0;
    // A section without a title, such as logout, still gets 10 points as a gap; one with a title
    // gets 30.
    return arrDetailInfo[size_t(section)].myProfileTableScetionHeader.empty() ? 10 : 30;
}

double MyProfileViewController::tableViewHeightForFooterInSection(plat::ui::TableView&, int64_t section) {
    if (section < 0 || section >= static_cast<int64_t>(arrDetailInfo.size())) return 0;
    const auto& footer = arrDetailInfo[size_t(section)].myProfileTableScetionFooter;
    // The footer can be missing or present with empty text, as when instoreHint has nothing to
    // say. Both give 0, and the view method below then makes no view.
    return footer && !footer->string.empty() ? 35 : 0;
}

std::shared_ptr<plat::ui::View> MyProfileViewController::tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                                         int64_t section) {
    const double height = tableViewHeightForHeaderInSection(tableView, section);
    auto header = HeaderViewCustomView::initWithReuseIdentifierWithWidthWithHeight(kHeaderIdentifier,
                                                                                  tableView.frame.size.width, height);
    // Upper case is applied for display only. The stored title keeps its form, which the footer
    // method compares with the translation.
    header->lblHeaderView->setText(upper(arrDetailInfo.at(size_t(section)).myProfileTableScetionHeader));
    if (header->imgLine) header->imgLine->hidden = true;
    header->imgBackGround->backgroundColor = view()->backgroundColor;
    return header;
}

std::shared_ptr<plat::ui::View> MyProfileViewController::tableViewViewForFooterInSection(plat::ui::TableView& tableView,
                                                                                         int64_t section) {
    const double height = tableViewHeightForFooterInSection(tableView, section);
    // A height above 0 also proves that the footer has a value, which the dereferences below
    // depend on.
    if (height <= 0) return nullptr;
    const auto& data = arrDetailInfo.at(size_t(section));
    // A new view each time: nothing of another section's text or tap comes along.
    auto footer = HeaderViewCustomView::initWithReuseIdentifierWithWidthWithHeight(kFooterIdentifier,
                                                                                  tableView.frame.size.width, height);
    footer->imgBackGround->backgroundColor = view()->backgroundColor;
    auto& label = footer->lblHeaderView;
    // The section is recognised by its title, so getUserInformation must use the same key. Only
    // this footer is tappable and keeps its text attributes; others are plain and centred.
    if (data.myProfileTableScetionHeader == L("PAYMENT_SERVICES")) {
        label->textAlignment = plat::ui::TextAlignment::Left;
        label->setAttributedText(*data.myProfileTableScetionFooter);
        label->userInteractionEnabled = true;
        auto weak = std::weak_ptr<MyProfileViewController>(self());
        label->addGestureRecognizer(
            std::make_shared<plat::ui::TapGestureRecognizer>([weak](plat::ui::GestureRecognizer& recognizer) {
                // The recognizer sits on the whole label, so a tap anywhere on the hint counts,
                // not just one on the underlined word.
                if (auto s = weak.lock()) s->settingLinkClick(recognizer);
            }));
    } else {
        label->textAlignment = plat::ui::TextAlignment::Center;
        label->setText(data.myProfileTableScetionFooter->string);
    }
    return footer;
}

void MyProfileViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const IndexPath& indexPath) {
    // Done before the checks so that no row stays highlighted, whichever way the method ends.
    tableView.deselectRowAtIndexPathAnimated(indexPath, false);
    if (size_t(indexPath.section) >= arrDetailInfo.size()) return;
    const auto& rows = arrDetailInfo[size_t(indexPath.section)].myProfileTableScetionData;
    if (size_t(indexPath.row) >= rows.size()) return;
    switch (rows[size_t(indexPath.row)].myProfileTableCellType) {
        case MyProfileRow::kInformation: profileListClickWithIndex(indexPath); return;
        case MyProfileRow::kLogout: logoutButtonAction(); return;
        case MyProfileRow::kDelete: deleteProfileBtnAction(); return;
        // Switch rows end here: tapping beside the switch changes nothing.
        default: return;
    }
}

void MyProfileViewController::profileListClickWithIndex(const IndexPath& indexPath) {
    const auto& row = arrDetailInfo.at(size_t(indexPath.section)).myProfileTableScetionData.at(size_t(indexPath.row));
    auto profile = CustomerProfile::customerProfileShareInstance();
    // Stays null if the storyboard has no such screen, and the push at the end is then skipped.
    std::shared_ptr<plat::ui::ViewController> screen;
    switch (row.myProfileNavigateToScreen) {
        case 0:
            trackAnalyticsEventWithEventDescriptionWithValueWithParameter("My profile", "E-mail", kAnalyticsParameter);
            screen = instantiateShellScreen("MainStoryboard", "ChangeEmail_Id");
            break;
        case 1: {
            trackAnalyticsEventWithEventDescriptionWithValueWithParameter("My profile", "Account number", kAnalyticsParameter);
            screen = instantiateShellScreen("MainStoryboard", "MyProfileAccountViewController");
            // Number and profile must be set before the push, because the account screen copies
            // the number into its field while loading. It expects the dots, and later compares the
            // typed digits with this same profile to spot an unchanged number.
            if (auto account = std::dynamic_pointer_cast<MyProfileAccountViewController>(screen)) {
                account->setStrAccountNumber(dottedAccountNumber(profile->accountNumber));
                account->setObjLoginUserDetail(profile);
            }
            break;
        }
        case 2:
            trackAnalyticsEventWithEventDescriptionWithValueWithParameter("My profile", "Your card", kAnalyticsParameter);
            screen = instantiateShellScreen("PaymentFlow", "TovanPaymentCardSelectionViewController");
            if (auto wheel = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(screen))
                wheel->controllerType = 1;
            break;
        case 3:
            trackAnalyticsEventWithEventDescriptionWithValueWithParameter("My profile", "Saldo&beløpsgrenser",
                                                                          kAnalyticsParameter);
            screen = instantiateShellScreen("MainStoryboard", "BalanceViewController");
            if (auto balance = std::dynamic_pointer_cast<BalanceViewController>(screen)) balance->setSelectScreen(1);
            break;
        default: return;
    }
    if (screen && navigationController()) navigationController()->pushViewControllerAnimated(screen, true);
}

void MyProfileViewController::settingButtonTapped() {
    auto settings = instantiateShellScreen("MainStoryboard", "KLV_Setting_ViewController");
    if (settings && navigationController()) navigationController()->pushViewControllerAnimated(settings, true);
}

// --- the photo

void MyProfileViewController::selectProfileImg() {
    // Without a picture view the menu falls back to the one that has no removal.
    const bool withoutPhoto = !imgUser || imgUser->accessibilityIdentifier == kDefaultPhotoMarker;
    showPhotoMenu(!withoutPhoto, kPhotoMenuTag, kPhotoMenuWithPhotoTag, this);
}

void MyProfileViewController::actionSheetClickedButtonAtIndex(plat::ui::ActionSheet& actionSheet, int64_t buttonIndex) {
    // Both menus report here. A sheet with any other tag is read as the menu for an existing
    // photo, so a third sheet would need its own branch first.
    if (actionSheet.tag == kPhotoMenuTag) {
        if (buttonIndex == kTakePhoto) takePictureUsingCamera();
        else if (buttonIndex == kChoosePhoto) showImageFromPhotolibrary();
    } else {
        // Empty bytes are the request for removal; updateUserPhoto treats them so.
        if (buttonIndex == kRemovePhoto) updateUserPhoto({});
        else if (buttonIndex == kTakeNewPhoto) takePictureUsingCamera();
        else if (buttonIndex == kChooseNewPhoto) showImageFromPhotolibrary();
    }
    // The sheet has been answered, so the app-wide reference to it is released on every path.
    AppDelegate::sharedDelegate().setSharedActionSheet(nullptr);
}

void MyProfileViewController::showPicker(plat::ui::ImagePickerControllerSourceType source) {
    auto picker = std::make_shared<plat::ui::ImagePickerController>();
    picker->sourceType = source;
    // The chosen picture comes back to imagePickerControllerDidFinishPickingMediaWithInfo on this
    // screen, whichever source was used.
    picker->delegate = this;
    checkStatusoftheOftheImageControllerForlabum(picker);
}

void MyProfileViewController::showImageFromPhotolibrary() {
    if (photoLibraryRefused()) {
        AppDelegate::sharedDelegate().customAlertMessageButton(
            L("NOT_HAVE_ACCESS_TO_PHOTOS"), L("ENABLE_ACCESS_GALLERY_SETTINGS_INFO_TEXT"), L("OK_BUTTON_TEXT"));
        return;
    }
    showPicker(plat::ui::ImagePickerControllerSourceType::PhotoLibrary);
}

void MyProfileViewController::takePictureUsingCamera() {
    // Asked first, because a device without a camera cannot be helped by the advice about settings
    // that follows.
    if (!plat::ui::ImagePickerController::isSourceTypeAvailable(plat::ui::ImagePickerControllerSourceType::Camera)) {
        ShowAlertViewWithisDelegateWithTagWithtitle(L("Camera functionality is not available"), false,
                                                   kNoCameraAlertTag, L("SORRY_TEXT !"));
        return;
    }
    if (photoLibraryRefused()) {
        AppDelegate::sharedDelegate().customAlertMessageButton(
            L("NOT_HAVE_ACCESS_TO_CAMERA"), L("ENABLE_ACCESS_PRIVATE_SETTINGS_INFO_TEXT"), L("OK_BUTTON_TEXT"));
        return;
    }
    showPicker(plat::ui::ImagePickerControllerSourceType::Camera);
}

void MyProfileViewController::imagePickerControllerDidFinishPickingMediaWithInfo(plat::ui::ImagePickerController& picker,
                                                                               const plat::ui::PickedMediaInfo& info) {
    // Empty data would remove the photo: a picture that could not be read must not.
    if (!info.originalImage || info.originalImage->size.width <= 0 || info.originalImage->size.height <= 0) {
        picker.dismissViewControllerAnimatedCompletion(true);
        return;
    }
    BaseViewViewController::imagePickerControllerDidFinishPickingMediaWithInfo(picker, info);
}

void MyProfileViewController::updateUserPhoto(const plat::Bytes& jpeg) {
    showLoader();
    dataNewImage = jpeg;
    auto profile = CustomerProfile::customerProfileShareInstance();
    if (jpeg.empty()) {
        profile->isImageLoaded = false;
        profile->profileId = 0;
        profile->ProfilePhotoUpdatedTime.clear();
    }
    // The picture travels as base64 text. An empty string stands for no photo and skips the
    // encoder.
    const std::string photo = jpeg.empty() ? std::string() : GZOEncodeDecode::encodeByBase64(jpeg);
    auto weak = std::weak_ptr<MyProfileViewController>(self());
    profile->updateUserPhotoWithBlock(photo, [weak](const std::any& result, int64_t code, int64_t tag) {
        if (auto s = weak.lock()) s->checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
    });
}

void MyProfileViewController::loadLoginUserInfo() {
    auto weak = std::weak_ptr<MyProfileViewController>(self());
    CustomerProfile::customerProfileShareInstance()->getUserdetailfromWebservice(
        [weak](const std::any&, int64_t code, int64_t) {
            auto s = weak.lock();
            if (!s) return;
            // Hidden before the code is looked at, so a failed fetch does not leave the screen
            // covered. The old photo and list stay in that case.
            s->hideLoader();
            if (code == 0) {
                s->updateUserInfo();
                s->reloadList();
            }
        });
}

void MyProfileViewController::updateUserInfo() {
    if (!imgUser) return;
    auto profile = CustomerProfile::customerProfileShareInstance();
    // Three cases: a picture already loaded is drawn from its file, a profile without one gets the
    // default, and one that exists but is not here yet shows the default while it is fetched.
    if (profile->isImageLoaded) {
        updateProfileImage();
        return;
    }
    ViewHelpers::showImageNamed(*imgUser, kDefaultPicture);
    if (!profile->isImageAvailable()) {
        // The marker changes here because it is certain that there is no photo. During a fetch it
        // is left alone until the file arrives.
        imgUser->accessibilityIdentifier = kDefaultPhotoMarker;
        return;
    }
    auto weak = std::weak_ptr<MyProfileViewController>(self());
    imgUser->getProfileImagefromCacheWithImageTypeWithTimeStampWithLoaded(
        profile->profilePhotoId, kProfilePictureType, profile->ProfilePhotoUpdatedTime,
        [weak](LazypicView&, const std::optional<std::string>& file) {
            auto s = weak.lock();
            // A picture that cannot be had leaves the default and the marker as they are.
            if (!s || !file) return;
            CustomerProfile::customerProfileShareInstance()->setProfileImage(*file);
            // setProfileImage must come first, as this method reads the path back from the
            // profile.
            s->updateProfileImage();
        });
}

void MyProfileViewController::updateProfileImage() {
    if (!imgUser) return;
    auto profile = CustomerProfile::customerProfileShareInstance();
    const auto path = profile->getProfileImage();
    // The result is null if the profile has no photo, the path is missing or empty, or the file
    // cannot be read. One test then covers all of them, and a non-null picture also means that
    // path has a value.
    auto picture = profile->isImageAvailable() && path && !path->empty() ? plat::Image::imageWithContentsOfFile(*path)
                                                                          : nullptr;
    if (picture) {
        imgUser->accessibilityIdentifier = kOwnPhotoMarker;
        imgUser->image = picture;
        imgUser->imageName = *path;
        return;
    }
    ViewHelpers::showImageNamed(*imgUser, kDefaultPicture);
    imgUser->accessibilityIdentifier = kDefaultPhotoMarker;
    // Marks the picture as loaded, so later refreshes show the default without a fetch.
    profile->setProfileImage("");
}

// --- the switches

void MyProfileViewController::invoiceStatusSwithchValueChange(const std::shared_ptr<plat::ui::Switch>& sender) {
    // Kept so that a refused change can be undone on the same switch after the answer has come.
    invoiceSwitch = sender;
    showLoader();
    auto weak = std::weak_ptr<MyProfileViewController>(self());
    auto& app = AppDelegate::sharedDelegate();
    if (!app.applicationBMO) app.applicationBMO = std::make_shared<ApplicationBMO>();
    app.applicationBMO->updateReceiveInvoiceStatusWithCompletionHandler(
        sender->isOn(), [weak](std::shared_ptr<ResponseInfo> info) {
            auto s = weak.lock();
            if (!s) return;
            s->hideLoader();
            // On success the profile is fetched again, so the list shows the state held by the
            // service and not merely the position of the switch.
            if (info && info->responseCode == "9000") {
                s->callUserDetail();
                return;
            }
            // Flipping the current position restores the one from before the tap. The weak pointer
            // is locked again because the screen may go before the main queue gets to this.
            plat::dispatchMainAsync([weak] {
                auto again = weak.lock();
                if (again && again->invoiceSwitch) again->invoiceSwitch->setOnAnimated(!again->invoiceSwitch->isOn(), true);
            });
            ErrorHandler::instance().handleErrorWithCompletion(info, nullptr);
        });
}

void MyProfileViewController::payInStoreSwithchValueChange(const std::shared_ptr<plat::ui::Switch>& sender) {
    if (sender->isOn()) {
        // Location is checked only if Bluetooth is on, since one missing condition is enough to
        // hold back the scan.
        const bool ready = bluetoothOn() && locationAlways();
        if (!ready) checkInstorePermission();
        sender->setOnAnimated(true, true);
        // The wish is stored even when something is missing; only the scan waits. With Bluetooth
        // off, the switch stays on and the footer says what is lacking.
        Utils::setPayInstoreStatusToUserDefault(1);
        if (ready) AppDelegate::sharedDelegate().instoreActiveScanStarted();
    } else {
        Utils::setPayInstoreStatusToUserDefault(0);
        sender->setOnAnimated(false, true);
        InStoreWrapper::instance().endActiveScan();
    }
    // Must follow the writes to user defaults: both the switch position and the hint are read from
    // there while the list is rebuilt.
    reloadList();
}

void MyProfileViewController::checkInstorePermission() {
    // One question at a time, Bluetooth first. If both are missing, the location popup is not
    // shown in this round.
    if (!bluetoothOn()) {
        showBlueToothPopOver();
    } else if (!locationAlways()) {
        showLocationActivePopup();
    }
}

void MyProfileViewController::showLocationActivePopup() {
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("ALLOW_LOCATION_TEXT"), L("ALLOW_LOCATION_MESSAGE_TEXT"), 1, L("SETTINGS_TEXT"), std::nullopt,
        {L("CANCEL_BUTTON_TEXT")});
    auto weak = std::weak_ptr<MyProfileViewController>(self());
    alert->showWithDismissHandler([weak](int64_t index, const std::string&) {
        // The settings button is passed in the cancel title's place and answers as index 0; the
        // visible Cancel is another index and does nothing.
        if (index != 0) return;
        if (auto s = weak.lock()) s->checkLocationPermissionforInstore();
    });
}

plat::ui::AttributedString MyProfileViewController::instoreHint() {
    // While the feature is switched off nothing can be missing, so the text is empty and the
    // footer takes no height.
    if (!Utils::retriveInstorePaystatusFromUserDefault()) return getFooterMessageForLocationAndBluetoothAndSettingText("", "");
    const bool bluetooth = bluetoothOn();
    const bool location = locationAlways();
    const char* reason = nullptr;
    // Names exactly what is missing: Bluetooth on and location off gives the location text, and
    // both off gives the combined one. Both on leaves reason null, which again means no footer.
    if (bluetooth && !location) reason = "ONLY_LOCATION_DISABLE_TEXT";
    else if (!bluetooth && location) reason = "ONLY_BLUETOOTH_DISABLE_TEXT";
    else if (!bluetooth && !location) reason = "LOCATION_BLUETOOTH_DISABLE_TEXT";
    if (!reason) return getFooterMessageForLocationAndBluetoothAndSettingText("", "");
    // The reason must appear in the hint word for word, because settinglocationAndBluetoothCheck
    // searches the label for it to choose where a tap leads.
    return getFooterMessageForSettingsForDefaultTextAndSettingsTextAndLastMessageText(
        L("PLEASE_OPEN_TEXT_LABLE"), L("SETTINGS_TEXT"), " " + L(reason));
}

namespace {

void appendRun(plat::ui::AttributedString& text, const std::string& piece, plat::ui::AttributedString::Run run) {
    // The start is the length before the piece is added, so this line has to precede the append.
    // The length is in UTF-16 units and not bytes: a piece such as "på" counts 2, though it takes
    // 3 bytes in UTF-8.
    run.range = {text.length(), plat::ui::utf16::length(piece)};
    text.string += piece;
    text.addAttributes(run);
}

plat::ui::AttributedString::Run greyRun() {
    plat::ui::AttributedString::Run run;
    run.foregroundColor = kHintGrey;
    run.font = Font::fontWithNameSize("FedraSansStd-Book", 12);
    return run;
}

plat::ui::AttributedString::Run underlinedRun() {
    plat::ui::AttributedString::Run run;
    run.underline = true;
    run.backgroundColor = Color::clearColor();
    return run;
}

}  // namespace

plat::ui::AttributedString MyProfileViewController::getFooterMessageForLocationAndBluetoothAndSettingText(
    const std::string& text, const std::string& setting) {
    plat::ui::AttributedString hint;
    appendRun(hint, text, greyRun());
    // An empty setting adds no run, so two empty arguments give an empty text, the form
    // instoreHint uses for no hint.
    if (!setting.empty()) appendRun(hint, setting, underlinedRun());
    return hint;
}

plat::ui::AttributedString MyProfileViewController::getFooterMessageForSettingsForDefaultTextAndSettingsTextAndLastMessageText(
    const std::string& text, const std::string& setting, const std::string& last) {
    plat::ui::AttributedString hint;
    appendRun(hint, text, greyRun());
    // The last part explains the link, so it is left out along with the link when there is no
    // setting text.
    if (!setting.empty()) {
        appendRun(hint, setting, underlinedRun());
        appendRun(hint, last, {});
    }
    return hint;
}

void MyProfileViewController::settingLinkClick(plat::ui::GestureRecognizer& recognizer) {
    // The view behind a recognizer can be of any class; one that is not a label is ignored.
    if (auto* label = dynamic_cast<plat::ui::Label*>(recognizer.view())) settinglocationAndBluetoothCheck(*label);
}

void MyProfileViewController::settinglocationAndBluetoothCheck(const plat::ui::Label& label) {
    // The hint is set as attributed text, so that is read first, and the plain text serves a label
    // without it.
    const std::string text = label.attributedText() ? label.attributedText()->string : label.text();
    if (containsText(text, L("ONLY_LOCATION_DISABLE_TEXT"))) {
        checkLocationPermissionforInstore();
    } else if (containsText(text, L("ONLY_BLUETOOTH_DISABLE_TEXT"))) {
        navigateBlueToothSettingPage();
    } else if (containsText(text, L("LOCATION_BLUETOOTH_DISABLE_TEXT"))) {
        checkLocationPermissionforInstore();
    }
}

// --- logout and deletion

void MyProfileViewController::logoutButtonAction() {
    // A back tap has already been taken and the screen is on its way out.
    if (isBackButtonClicked) return;
    showAlertWithAlertMessageWithCancelbuttonWithOkButtonWithTag(L("DO_YOU_WANT_TO_LOGOUT_HEADING"),
                                                                 L("DO_YOU_WANT_TO_LOGOUT_TEXT"),
                                                                 L("CANCEL_BUTTON_TEXT"), L("OK_BUTTON_TEXT"), kLogoutAlertTag);
}

// Delete is passed in the cancel button's place, so it answers as index 0, the reverse of logout,
// where OK is index 1. Swapping the titles here means changing alertViewClickedButtonAtIndex too.
void MyProfileViewController::deleteProfileBtnAction() {
    showAlertWithAlertMessageWithCancelbuttonWithOkButtonWithTag(L("ALERT_DELETE_PROFILE_HEADING"),
                                                                 L("DELETE_PROFILE_TEXT"), L("DELETE_BUTTON_TEXT"),
                                                                 L("CANCEL_BUTTON_TEXT"), kDeleteAlertTag);
}

void MyProfileViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    // The tag must be tested with the index, because index 0 deletes in one alert and cancels in
    // the other.
    if (alertView.tag == kLogoutAlertTag && buttonIndex == 1) {
        logOutFromApplication();
    } else if (alertView.tag == kDeleteAlertTag && buttonIndex == 0) {
        deleteProfileFromApplication();
    }
}

void MyProfileViewController::logOutFromApplication() {
    showLoader();
    auto weak = std::weak_ptr<MyProfileViewController>(self());
    // The session ends on the phone whatever the service answers. An answer that another phone
    // had already taken her profile is the reason the PIN screen gives, as after the idle logout.
    CustomerProfile::customerProfileShareInstance()->logOutApplicationWithBlock(
        [weak](const std::any&, int64_t code, int64_t) {
            auto s = weak.lock();
            if (!s) return;
            // Has to be read before logoutFromIphone, which ends in removeMemory and drops the
            // opener; afterwards the answer would be false each time.
            const bool backToPinScreen = s->callBackMyprofile.lock() != nullptr;
            s->logoutFromIphone();
            if (backToPinScreen && code == AppDelegateExtension::kSessionTakenElsewhere)
                AppDelegateExtension::sharedManager().sayTheSessionWentToAnotherPhone();
        });
}

void MyProfileViewController::logoutFromIphone() {
    AppDelegate::sharedDelegate().isActivitTimeOut = false;
    CustomerProfile::customerProfileShareInstance()->makeCustomerProfileobjectNilAfterlogout();
    // The lock holds the opener for the whole block, so it outlives the reset in removeMemory.
    // Without an opener only the profile object is cleared and the loader hidden.
    if (auto opener = callBackMyprofile.lock()) {
        Utils::setDeviceTokenId("");
        opener->logoutDeleteApplication("Logout");
        // Comes after the opener has been told, since this call gives up the reference to it.
        removeMemory();
        trackAnalyticsEventWithEventDescriptionWithValueWithParameter("My profile", "Logg out", kAnalyticsParameter);
    }
    hideLoader();
}

void MyProfileViewController::deleteProfileFromApplication() {
    showLoader();
    auto weak = std::weak_ptr<MyProfileViewController>(self());
    // Only a profile the service has deleted is wiped from the phone: after an error the
    // user keeps the session, and the service still holds the account and cards.
    CustomerProfile::customerProfileShareInstance()->deleteApplicationWithBlock(
        [weak](const std::any& result, int64_t code, int64_t tag) {
            auto s = weak.lock();
            if (!s) return;
            // Code 0 is the only answer that starts the wipe; any other code goes to the common
            // error handling and leaves the phone's data in place.
            if (code == 0) {
                s->deleteMyProfile();
            } else {
                s->checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
            }
        });
}

void MyProfileViewController::deleteMyProfile() {
    // The scan is stopped before the data goes, so it does not run on for a profile that is being
    // removed.
    InStoreWrapper::instance().endActiveScan();
    auto& app = AppDelegate::sharedDelegate();
    app.isActivitTimeOut = false;
    CustomerProfile::customerProfileShareInstance()->makeCustomerProfileobjectNilAfterlogout();
    // The profile object, the watch and picture stores and the PIN go whether or not an opener is
    // left; the steps inside the block below also need the opener to hand control to.
    deletDataFromPhoneAndWatch();
    Utils::removePinFromKeychain();
    if (auto opener = callBackMyprofile.lock()) {
        auto& defaults = plat::UserDefaults::standard();
        defaults.setObject(kLaunchedFirstTimeKey, "");
        app.clearStoredData();
        Utils::setDeviceTokenId("");
        Utils::setLockScreenToken("");
        Utils::setAliasProfileIdKeychain("");
        trackAnalyticsEventWithEventDescriptionWithValueWithParameter("My profile", "Delete Profile", kAnalyticsParameter);
        defaults.setBool(kInstoreBackgroundKey, false);
        // Written out before the opener takes over, so the reset settings are stored by the time
        // the next screen reads them.
        defaults.synchronize();
        opener->logoutDeleteApplication("Delete");
        removeMemory();
        DelegateChannel::openChannelforDHA(nullptr);
    }
    hideLoader();
}

void MyProfileViewController::deletDataFromPhoneAndWatch() {
    // Other people's names, numbers and pictures leave the phone with the profile, whether or
    // not a watch is there to be told.
    const bool heldAny = ProfileStores::watchStoreHoldsAny();
    ProfileStores::clearWatchStore();
    ProfileStores::clearPictureCache();
    auto* session = AppDelegate::sharedDelegate().watchKitSession;
    // The message is sent only if there was something to clear and a watch with the app to clear
    // it on; the session pointer can be null.
    if (heldAny && session && session->isWatchAppInstalled()) {
        AppDelegate::sharedDelegate().checkConnectivityAndSendSyncOrAsyncDataToWatch(plat::Json{{"dataType", "clearAllData"}});
    }
}

}  // namespace tovan
