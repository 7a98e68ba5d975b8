#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "profile/profileViewController_delegate.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class LazypicView;

// One row of the profile list.
struct MyProfileRow {
    static constexpr int64_t kInformation = 0;
    static constexpr int64_t kDelete = 1;
    static constexpr int64_t kSwitch = 2;
    static constexpr int64_t kLogout = 3;

    int64_t myProfileTableCellType = kInformation;
    std::string myProfileTableCellTitle;
    std::string myProfileTableCellDetails;
    int64_t myProfileNavigateToScreen = -1;  // information rows: 0 e-mail, 1 account, 2 cards, 3 balance
    bool myProfileTableCellSwitchStatus = false;
    int64_t myProfileSwitchAction = -1;  // switch rows: 0 invoices, 1 pay in store
};

// One section of the profile list; a plain footer is a text without attribute runs.
struct MyProfileSection {
    std::vector<MyProfileRow> myProfileTableScetionData;
    std::string myProfileTableScetionHeader;
    std::optional<plat::ui::AttributedString> myProfileTableScetionFooter;
};

// The logged-in user's own data: photo, name and number over a list of the e-mail address,
// the bank account, the default card, balance and limits, the invoice and pay-in-store
// switches, logout and profile deletion. Every value comes from the profile singleton and the
// stored pay-in-store choice; the screen keeps none of its own. Main thread only.
class MyProfileViewController : public BaseViewViewController,
                                public plat::ui::TableViewDataSource,
                                public plat::ui::NumberOfSectionsInTableView,
                                public plat::ui::TableViewDelegate,
                                public plat::ui::TableViewHeightForRowAtIndexPath,
                                public plat::ui::TableViewHeightForHeaderInSection,
                                public plat::ui::TableViewHeightForFooterInSection,
                                public plat::ui::TableViewViewForHeaderInSection,
                                public plat::ui::TableViewViewForFooterInSection,
                                public plat::ui::ActionSheetClickedButtonAtIndex {
public:
    static constexpr const char* kIdentifier = "MyProfileVC";
    static constexpr int64_t kLogoutAlertTag = 1001;
    static constexpr int64_t kDeleteAlertTag = 1002;
    static constexpr int64_t kPhotoMenuTag = 1333;
    static constexpr int64_t kPhotoMenuWithPhotoTag = 1334;
    static constexpr int64_t kNoCameraAlertTag = 4556;
    static constexpr int64_t kAnalyticsParameter = 11;
    // The photo view's accessibility identifier: which picture it shows.
    static constexpr const char* kDefaultPhotoMarker = "user.png";
    static constexpr const char* kOwnPhotoMarker = "user22.png";

    MyProfileViewController();

    std::vector<MyProfileSection> arrDetailInfo;
    std::shared_ptr<plat::ui::TableView> tblMyprofile;
    std::shared_ptr<LazypicView> imgUser;
    std::shared_ptr<plat::ui::Label> lblUserName;
    std::shared_ptr<plat::ui::Label> lblMobileNumber;
    std::shared_ptr<plat::ui::Switch> invoiceSwitch;
    plat::Bytes dataNewImage;
    bool isBackButtonClicked = false;
    bool isBackButtonClickForHome = false;
    bool isApplicationEnterBackground = false;

    // The tab screen that opened the profile; told about logout and deletion.
    std::weak_ptr<profileViewController_delegate> callBackMyprofile;
    void setCallBackMyprofile(const std::shared_ptr<profileViewController_delegate>& screen) { callBackMyprofile = screen; }

    // --- life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    ~MyProfileViewController() override;

    // --- the list
    void getUserInformation();
    void callUserDetail();
    void changeAccountNumber();
    void webserviceResponceWithServiceTag(const std::any& result, int64_t tag) override;
    void profileListClickWithIndex(const plat::ui::IndexPath& indexPath);
    void settingButtonTapped();
    void rightButtonClick() override { settingButtonTapped(); }
    void backButtonClickForHome() override;
    void removeMemory() override;
    // "1234.56.78903" for 11 characters or more; shorter texts unchanged.
    static std::string dottedAccountNumber(const std::string& accountNumber);

    int64_t numberOfSectionsInTableView(plat::ui::TableView& tableView) override;
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    double tableViewHeightForFooterInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::View> tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                    int64_t section) override;
    std::shared_ptr<plat::ui::View> tableViewViewForFooterInSection(plat::ui::TableView& tableView,
                                                                    int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;

    // --- the photo
    void selectProfileImg();
    void actionSheetClickedButtonAtIndex(plat::ui::ActionSheet& actionSheet, int64_t buttonIndex) override;
    void takePictureUsingCamera();
    void showImageFromPhotolibrary();
    // A picture that could not be read leaves the photo as it is.
    void imagePickerControllerDidFinishPickingMediaWithInfo(plat::ui::ImagePickerController& picker,
                                                            const plat::ui::PickedMediaInfo& info) override;
    // Empty data removes the photo.
    void updateUserPhoto(const plat::Bytes& jpeg) override;
    void loadLoginUserInfo();
    void updateUserInfo();
    void updateProfileImage();

    // --- the switches and the in-store hint
    void invoiceStatusSwithchValueChange(const std::shared_ptr<plat::ui::Switch>& sender);
    void payInStoreSwithchValueChange(const std::shared_ptr<plat::ui::Switch>& sender);
    void checkInstorePermission();
    void showLocationActivePopup();
    // The hint under the switches: empty, or what is missing for paying in shops.
    static plat::ui::AttributedString instoreHint();
    static plat::ui::AttributedString getFooterMessageForLocationAndBluetoothAndSettingText(const std::string& text,
                                                                                          const std::string& setting);
    static plat::ui::AttributedString getFooterMessageForSettingsForDefaultTextAndSettingsTextAndLastMessageText(
        const std::string& text, const std::string& setting, const std::string& last);
    void settingLinkClick(plat::ui::GestureRecognizer& recognizer);
    void settinglocationAndBluetoothCheck(const plat::ui::Label& label);

    // --- logout and deletion
    void logoutButtonAction();
    void deleteProfileBtnAction();
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    void logOutFromApplication();
    void logoutFromIphone();
    void deleteProfileFromApplication();
    void deleteMyProfile();
    void deletDataFromPhoneAndWatch();

private:
    std::shared_ptr<MyProfileViewController> self();
    void designScreen();
    void applicationBecomeActive();
    void applicationRegignBackground();
    void reloadList();
    void showPicker(plat::ui::ImagePickerControllerSourceType source);
    void stopObserving();
};

}  // namespace tovan
