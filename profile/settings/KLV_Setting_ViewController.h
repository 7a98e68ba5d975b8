/*
 * Declares a table screen together with the value types that describe its contents. A
 * SettingSection carries a kind, a header text and its SettingRow entries, and the screen holds
 * the sections in arrSettingValue, so the list is data built at run time and not a fixed layout.
 * The screen itself implements the table's data source and delegate interfaces, with one constant
 * height for rows and headers and a separate method for the footer's. Row actions, the fingerprint
 * steps and the cache helpers are declared as methods of the same object.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

// A forward declaration is enough because the header only mentions Response behind a shared
// pointer; a source that reads its members has to include the full type.
class Response;

struct SettingRow {
    std::string settingTableRowInfo;
    int64_t settingTableRowType = 0;
    // No value and an empty string are different states: a row can have no detail at all, or a
    // detail whose text is blank.
    std::optional<std::string> settingTableRowDetails;
};

// The kind is stored in the section and does not follow from its place in a vector. With only a
// kSecurity and a kAbout section in the list, kAbout (3) sits at index 1, so a table's section
// index must not be compared with these constants directly.
struct SettingSection {
    static constexpr int64_t kSecurity = 0;
    static constexpr int64_t kNotifications = 1;
    static constexpr int64_t kHelp = 2;
    static constexpr int64_t kAbout = 3;
    static constexpr int64_t kWatch = 4;

    // A section that is not given a kind counts as kSecurity, so code that builds another kind has
    // to set this field.
    int64_t settingTableSectionType = kSecurity;
    std::string settingTableSectionHeader;
    std::vector<SettingRow> settingTableSectionData;
};

// The logged-in user's settings: PIN change, fingerprint login on and off, the system's
// notification settings, the help and legal pages, clearing the cache, the version and, with
// the watch application installed, the watch's favourites, maximum amount and messages.
// Main thread only.
class KLV_Setting_ViewController : public BaseViewViewController,
                                   public plat::ui::TableViewDataSource,
                                   public plat::ui::NumberOfSectionsInTableView,
                                   public plat::ui::TableViewDelegate,
                                   public plat::ui::TableViewHeightForRowAtIndexPath,
                                   public plat::ui::TableViewHeightForHeaderInSection,
                                   public plat::ui::TableViewHeightForFooterInSection,
                                   public plat::ui::TableViewViewForHeaderInSection,
                                   public plat::ui::TableViewViewForFooterInSection {
public:
    static constexpr const char* kIdentifier = "KLV_Setting_ViewController";
    static constexpr int64_t kTouchIdDisableAlertTag = 100028;
    static constexpr int64_t kAnalyticsParameter = 11;

    KLV_Setting_ViewController();
    ~KLV_Setting_ViewController() override;

    std::vector<SettingSection> arrSettingValue;
    bool isTouchIdOn = false;
    bool isTouchIdTokenExists = false;
    bool isWatchSupported = false;
    // Null until a table is assigned.
    std::shared_ptr<plat::ui::TableView> settingTVC;

    void viewDidLoad() override;
    void addValueTosetting();
    // Static, so the answer cannot come from a screen's isTouchIdOn or isTouchIdTokenExists, and
    // it can be asked for without a screen.
    static bool canAuthenticateByTouchId();
    void BackButtonClickForProfile();
    // Forwards to the profile variant, so both back actions take the same path and a change to one
    // applies to the other.
    void backButtonClickForHome() override { BackButtonClickForProfile(); }

    // --- the list
    int64_t numberOfSectionsInTableView(plat::ui::TableView& tableView) override;
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    // Together with the header height, a section of three rows takes 45 + 3 * 45 = 180 points
    // before its footer.
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) override { return 45; }
    double tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t) override { return 45; }
    double tableViewHeightForFooterInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::View> tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                    int64_t section) override;
    std::shared_ptr<plat::ui::View> tableViewViewForFooterInSection(plat::ui::TableView& tableView,
                                                                    int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;

    // --- rows
    void clickOnFirstTableSectionAndrowType(int64_t section, int64_t rowType);
    void navigateToNextScreenWithWatchConfigurationRow(int64_t section, int64_t row);
    void navigateToPinScreen(int64_t screen);
    void openPage(const std::string& titleKey, const std::string& url, const std::string& analyticsValue);

    // --- fingerprint login
    void switchStatusTouchId(plat::ui::Switch& sender);
    void validateTouchId();
    void touchIdEnabled();
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    void disableTouchId();
    void processDisableTokenIdResponse(const std::shared_ptr<Response>& response);

    // --- the cache
    // The size of the picture folder's own entry and of the database file, as text.
    static std::string fetchCacheAndDocumentDirectotyFileSize();
    void deleteCache();
    // "   0 bytes", "   1 KB", ...: the whole value right-aligned in four characters; the
    // units stop at "GB".
    static std::string transformedValue(uint64_t bytes);
    void showClearCacheQuestion();
    void clearAllDataFromPhone();

private:
    void reloadFingerprintRow();
};

}  // namespace tovan
