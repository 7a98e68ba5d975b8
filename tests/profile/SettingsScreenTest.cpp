/*
 * Covers the settings screen: which sections and rows it builds, how it words the size of the
 * cache, and what clearing the cache removes. The device's state, such as its sensor and its
 * watch, is set before showSettings(), because the tests read the sections that the screen has
 * built by then and open a new one after a change. The helpers read those sections straight from
 * arrSettingValue, while the taps on lower rows need the table scrolled to them first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/store/CoredataConstant.h"
#include "core/store/HXDBFunctions.h"
#include "platform/base/Files.h"
#include "platform/devices/FakeWatch.h"
#include "platform/devices/WatchSession.h"
#include "platform/security/LocalAuthentication.h"
#include "profile/settings/KLV_Setting_ViewController.h"
#include "tests/profile/ProfileScreenFixture.h"
#include "ui/LazypicCacheIndex.h"

namespace tovan::test {
namespace {

using plat::devices::FakeWatch;
using plat::devices::WatchSession;
using plat::security::LAContext;

class SettingsScreenTest : public ProfileScreenTest {
protected:
    void TearDown() override {
        // Pending session work may still use what the base fixture takes down, so it has to finish
        // first.
        WatchSession::waitUntilIdle();
        ProfileScreenTest::TearDown();
    }
    // Replaces the whole navigation stack, so a test can call it again after changing the device's
    // state and get a screen built anew.
    std::shared_ptr<KLV_Setting_ViewController> showSettings() {
        auto screen = std::dynamic_pointer_cast<KLV_Setting_ViewController>(
            instantiateShellScreen("MainStoryboard", KLV_Setting_ViewController::kIdentifier));
        window->setRootViewController(
            plat::ui::NavigationController::initWithRootViewController(std::make_shared<plat::ui::ViewController>()));
        navigation()->pushViewControllerAnimated(screen, false);
        step();
        return screen;
    }
    static std::vector<int64_t> sectionTypes(const KLV_Setting_ViewController& screen) {
        std::vector<int64_t> types;
        for (const auto& section : screen.arrSettingValue) types.push_back(section.settingTableSectionType);
        return types;
    }
    // Two different fallbacks let a failed comparison tell a row without detail text from a
    // missing row.
    static std::string cacheDetail(const KLV_Setting_ViewController& screen) {
        for (const auto& section : screen.arrSettingValue)
            for (const auto& row : section.settingTableSectionData)
                if (section.settingTableSectionType == SettingSection::kAbout && row.settingTableRowType == 1)
                    return row.settingTableRowDetails.value_or("<none>");
        return "<no row>";
    }
};

// The number is padded to four characters and moves to the next unit above 1024, dropping the
// remainder: 1024 stays in bytes, 1025 becomes 1 KB, and 1049599 gives 1024 KB where 1049600 gives
// 1 MB. After gigabytes there is no further unit, so 5 times 2 to the 50th reads 5242880 GB, wider
// than four characters.
TEST_F(SettingsScreenTest, CacheSizesReadInFourCharactersAndStopAtGigabytes) {
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    for (const Case c : {Case{0, "   0 BYTES_TEXT"}, Case{1024, "1024 BYTES_TEXT"}, Case{1025, "   1 KB"},
                         Case{1024 * 1025 - 1, "1024 KB"}, Case{1024 * 1025, "   1 MB"},
                         Case{uint64_t(1) << 40, "1024 GB"}, Case{uint64_t(5) << 50, "5242880 GB"}})
        EXPECT_EQ(KLV_Setting_ViewController::transformedValue(c.bytes), c.text) << c.bytes;
}

// Only a device without the sensor (-6) loses the fingerprint row and its footer.
TEST_F(SettingsScreenTest, FingerprintRowShowsUnlessTheDeviceHasNoSensor) {
    struct Case {
        int64_t error;
        size_t securityRows;
        double footer;
    };
    for (const Case c : {Case{plat::security::LAErrorTouchIDNotAvailable, 1, 0},
                         Case{plat::security::LAErrorTouchIDNotEnrolled, 2, 20}}) {
        // Authentication is unavailable in both cases; just the error code decides between one row
        // with no footer and two rows with a footer of 20.
        LAContext::setAvailability(false, c.error);
        auto screen = showSettings();
        EXPECT_EQ(screen->arrSettingValue.at(0).settingTableSectionData.size(), c.securityRows) << c.error;
        EXPECT_EQ(screen->tableViewHeightForFooterInSection(*screen->settingTVC, 0), c.footer) << c.error;
    }
}

// Without the watch application the watch section is left out and the stored watch data goes.
TEST_F(SettingsScreenTest, WatchSectionOnlyWithTheWatchApplication) {
    // Stored beforehand so that the empty result below shows a removal.
    CoredataConstant::sharedDBManager().saveMessageList({"Hei"});
    FakeWatch::shared().setPaired(true);
    AppDelegate::sharedDelegate().setupWatchKitSession();
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    auto screen = showSettings();
    EXPECT_EQ(sectionTypes(*screen), (std::vector<int64_t>{0, 1, 2, 3}));
    auto& store = CoredataConstant::sharedDBManager();
    EXPECT_TRUE(CoredataConstant::retriveMessageTemplateWithmanagedObjectContextRetivevalue("MessageTemplate",
                                                                                          store.managedObjectContext())
                    ->empty());

    FakeWatch::shared().setAppInstalled(true);
    // The install reaches the application through the session, so that must be idle before the
    // next screen is built.
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    screen = showSettings();
    EXPECT_EQ(sectionTypes(*screen), (std::vector<int64_t>{0, 1, 2, 3, 4}));
    screen->settingTVC->simulateScrollToRow({4, 1});
    tap("SET_TRANSACTION_LIMIT");
    EXPECT_EQ(navigation()->topViewController()->storyboardIdentifier, "SetMaximumPriceViewController");
}

// Clearing removes the pictures and the database; the database opens again, empty.
TEST_F(SettingsScreenTest, ClearingTheCacheLeavesZeroBytesAndAWorkingDatabase) {
    auto& database = HXDBFunctions::sharedDBFunctions();
    // Opens the database before the clearing, so the same object has to manage a fresh open
    // afterwards.
    ASSERT_TRUE(database.readFromTableExecutingQuery("SELECT count(*) FROM sqlite_master"));
    std::filesystem::create_directories(LazypicCacheIndex::imageCachePath());
    std::ofstream(LazypicCacheIndex::imageCachePath() / "1_Userimage.png") << std::string(5000, 'x');
    int reloads = 0;
    // The callback counts into a local by reference, so the observer is removed before the test
    // ends.
    plat::NotificationCenter::defaultCenter().addObserver(this, "TVNLoadInitialTransactMerchantNotification",
                                                          [&reloads](const plat::Notification&) { ++reloads; });
    auto screen = showSettings();
    EXPECT_NE(cacheDetail(*screen), "   0 bytes");
    screen->settingTVC->simulateScrollToRow({3, 1});
    tap("CLEAR_CACHE_CONTENT");
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT"));
    step();
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(cacheDetail(*screen), "   0 BYTES_TEXT");
    EXPECT_FALSE(std::filesystem::exists(LazypicCacheIndex::imageCachePath()));
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(CustomerProfile::customerProfileShareInstance()->isImageLoaded);
    const auto table = database.readFromTableExecutingQuery("SELECT count(*) FROM sqlite_master");
    EXPECT_TRUE(table) << "the database opens again";
}

}  // namespace
}  // namespace tovan::test
