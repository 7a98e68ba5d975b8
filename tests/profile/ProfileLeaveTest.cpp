/*
 * Leaves the profile by logging out or by deleting it, and checks what is left of the session, the
 * profile in memory, the watch, the local store and the picture cache. The first test walks
 * through the real tab bar to the PIN screen. The others put the profile over a recording opener,
 * whose list shows whether the profile announced a logout or a deletion. Both actions run through
 * confirm(), which taps the row and answers its alert.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/store/CoredataConstant.h"
#include "platform/base/UserDefaults.h"
#include "platform/devices/FakeWatch.h"
#include "platform/devices/WatchSession.h"
#include "service/world/OperatorWorld.h"
#include "shell/HomeTabBarController.h"
#include "tests/profile/ProfileScreenFixture.h"
#include "ui/LazypicCacheIndex.h"

namespace tovan::test {
namespace {

using plat::devices::FakeWatch;
using plat::devices::WatchSession;

// Adds the fake watch, the watch records and a cached picture to the profile fixture, as things a
// deletion has to clear.
class ProfileLeaveTest : public ProfileScreenTest {
protected:
    // Watch work may still be under way when a test ends; it has to finish before the base fixture
    // takes down what it uses.
    void TearDown() override {
        WatchSession::waitUntilIdle();
        ProfileScreenTest::TearDown();
    }
    // Works for accepting and for cancelling, depending on the button. A failed assertion ends
    // only this helper, so the caller goes on and its own expectations have to notice.
    void confirm(const char* row, const char* button) {
        // The last rows sit below the fold.
        if (auto screen = profileOn(*navigation()); screen && screen->tblMyprofile)
            screen->tblMyprofile->simulateScrollTo(screen->tblMyprofile->maximumContentOffset());
        ASSERT_TRUE(driver.tap(row)) << driver.lastError << "\n" << driver.screenText();
        ASSERT_TRUE(driver.answerAlert(button)) << driver.lastError;
        step();
    }
    // The phone's watch session as at start-up, with the watch application there or not.
    static void linkWatch(bool installed) {
        // The state of the fake must be in place before the session is set up against it. The
        // watch is paired either way; only the application on it, and with it the reachability,
        // varies.
        FakeWatch::shared().setPaired(true);
        FakeWatch::shared().setAppInstalled(installed);
        FakeWatch::shared().setReachable(installed);
        AppDelegate::sharedDelegate().setupWatchKitSession();
        ASSERT_TRUE(WatchSession::waitUntilIdle());
    }
    // Adds up the records of three entities, so a leftover in one of them is enough to make the
    // result non-zero. A fetch that returns nothing counts as no records.
    static size_t watchRecords() {
        auto& store = CoredataConstant::sharedDBManager();
        size_t count = 0;
        for (const char* entity : {"MessageTemplate", "FavoriteContact", "Maximumprice"})
            count += CoredataConstant::retriveMessageTemplateWithmanagedObjectContextRetivevalue(entity,
                                                                                                store.managedObjectContext())
                         .value_or(CoredataConstant::ObjectList{})
                         .size();
        return count;
    }
    // What the watch received telling it to clear its data.
    static std::vector<plat::Json> clearMessages() {
        // Looks in both delivery channels, so it does not matter which one carried the message.
        // The fake is shared and keeps what it received, so callers compare counts before and
        // after. The result is ordered by channel, not by time.
        std::vector<plat::Json> clears;
        for (const auto& list : {FakeWatch::shared().receivedMessages(), FakeWatch::shared().receivedUserInfo()})
            for (const auto& message : list)
                if (message.value("dataType", "") == "clearAllData") clears.push_back(message);
        return clears;
    }
    // Only names the file; the test writes it, so that there is something to clear.
    static std::filesystem::path cachedPicture() { return LazypicCacheIndex::imageCachePath() / "77_Userimage.png"; }
};

// The whole road from the home tab bar's profile button back to the PIN screen. Her own logout
// explains nothing, unless the service answers it that another phone had meanwhile taken her
// profile: then the PIN screen says so, as after the idle logout.
TEST_F(ProfileLeaveTest, LogoutFromTheTabBarEndsOnThePinScreen) {
    const struct {
        bool elsewhere;
        int code;
        const char* reason;  // none: the line stays hidden
    } cases[] = {
        {false, 9000, nullptr},
        {true, 1031, "LOGGED_OUT_PROFILE_ON_ANOTHER_PHONE_TEXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The first case runs on the fixture gtest has set up. Each later case replaces it with a
        // fresh one, and gtest's own TearDown then belongs to the last SetUp.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        // A fatal failure inside launchRegistered returns only from there; this check stops the
        // test too.
        ASSERT_NO_FATAL_FAILURE(launchRegistered());
        typePin("1357");
        finishLogin(pinScreen());
        ASSERT_TRUE(std::dynamic_pointer_cast<HomeTabBarController>(navigation()->topViewController()));
        tap("profileButton");
        ASSERT_TRUE(profileOn(*navigation()));
        if (c.elsewhere) {
            // Done in the service's world while the profile is already open, so the app meets the
            // takeover only in the answer to its logout.
            ASSERT_EQ(service().world().logInOnAnotherPhone("91234567", "1357").code, 9000);
        }
        confirm("ALERT_LOGOUT_HEADING", "OK_BUTTON_TEXT");
        ASSERT_EQ(requestsTo("login/logoutP2PUser"), 1u);
        // The two answers differ, 9000 and 1031, but the checks that follow are the same for both:
        // the app goes back to the PIN screen and forgets the token and the profile.
        EXPECT_EQ(requestsAt("login/logoutP2PUser")[0].code, c.code);
        EXPECT_EQ(rootIdentifier(), "PasscodeNewViewController");
        EXPECT_FALSE(delegate().isUserLogin);
        EXPECT_TRUE(Utils::getTokenID().empty());
        EXPECT_TRUE(CustomerProfile::customerProfileShareInstance()->firstName.empty());
        auto pin = pinScreen();
        // Fatal, because the label is dereferenced next.
        ASSERT_TRUE(pin && pin->wrongPasswordLabel);
        EXPECT_EQ(pin->wrongPasswordLabel->hidden, c.reason == nullptr);
        if (c.reason) {
            EXPECT_EQ(pin->wrongPasswordLabel->text(), c.reason);
        }
        EXPECT_TRUE(visibleAlerts().empty()) << "her own logout needs no alert";
    }
}

// With no request possible, the logout is purely local: the opener is still told and the token is
// still dropped.
TEST_F(ProfileLeaveTest, LogoutWithoutNetworkStillEndsTheSession) {
    auto screen = openProfile();
    // Only after openProfile, which needs the service to load the profile.
    driver.setNetworkReachable(false);
    confirm("ALERT_LOGOUT_HEADING", "OK_BUTTON_TEXT");
    EXPECT_EQ(requestsTo("login/logoutP2PUser"), 0u);
    EXPECT_EQ(opener->told, std::vector<std::string>{"Logout"});
    EXPECT_TRUE(Utils::getTokenID().empty());
    // The test still holds the screen, so the missing table shows that the screen itself dropped
    // it.
    EXPECT_FALSE(screen->tblMyprofile) << "the screen let go of its state";
    EXPECT_FALSE(windowCovered());
}

TEST_F(ProfileLeaveTest, CancelledConfirmationsAndLogoutAfterBackSendNothing) {
    auto screen = openProfile();
    confirm("ALERT_LOGOUT_HEADING", "CANCEL_BUTTON_TEXT");
    confirm("DELETE_PROFILE_HEADING_BUTTON", "CANCEL_BUTTON_TEXT");
    // Sets the mark of a back tap by hand; from then on a tap on the logout row must not even open
    // the confirmation.
    screen->isBackButtonClicked = true;
    screen->tblMyprofile->simulateScrollTo(screen->tblMyprofile->maximumContentOffset());
    // Not confirm(), which would fail for want of an alert to answer.
    ASSERT_TRUE(driver.tap("ALERT_LOGOUT_HEADING"));
    EXPECT_TRUE(visibleAlerts().empty());
    step();
    // Both counts are unsigned, so the sum is zero only if neither request was sent.
    EXPECT_EQ(requestsTo("login/logoutP2PUser") + requestsTo("profile/deleteP2PProfile"), 0u);
    EXPECT_TRUE(opener->told.empty());
}

// Only a profile the service deleted is wiped from the phone; an error or no network leaves
// the user logged in with everything in place.
TEST_F(ProfileLeaveTest, DeletionWipesThePhoneOnlyAfterTheServiceDeletedIt) {
    struct Case {
        const char* name;
        int code;  // 0: the service's own answer
        bool network;
        bool wiped;
    };
    // The deletion comes last: the deleted profile logs in no more.
    for (const Case c : {Case{"offline", 0, false, false}, Case{"refused", 1024, true, false},
                         Case{"deleted", 0, true, true}}) {
        SCOPED_TRACE(c.name);
        auto screen = openProfile();
        // Kept to show that a failed deletion leaves the very same token and does not fetch a new
        // one.
        const std::string token = Utils::getTokenID();
        if (c.code) {
            service().setCannedReply("profile/deleteP2PProfile",
                                     service::Reply::json({{"errorCode", std::to_string(c.code)}}));
        } else {
            // Takes back the refusal of the case before, so that the service really deletes the
            // profile.
            service().clearCannedReply("profile/deleteP2PProfile");
        }
        driver.setNetworkReachable(c.network);
        confirm("DELETE_PROFILE_HEADING_BUTTON", "DELETE_BUTTON_TEXT");
        // Back on for the next case's openProfile and for the new token that follows a deletion.
        driver.setNetworkReachable(true);
        EXPECT_FALSE(windowCovered());
        if (!c.wiped) {
            EXPECT_TRUE(opener->told.empty());
            EXPECT_EQ(Utils::getTokenID(), token);
            EXPECT_EQ(CustomerProfile::customerProfileShareInstance()->firstName, "Kari");
            EXPECT_EQ(visibleAlerts().size(), 1u) << "the error is shown";
            EXPECT_EQ(profileOn(*navigation()), screen) << "the profile stays";
            // Dismissed here so that the next case starts without an alert and counts only its
            // own.
            driver.answerAlert("OK_BUTTON_TEXT");
            continue;
        }
        EXPECT_EQ(opener->told, std::vector<std::string>{"Delete"});
        EXPECT_TRUE(service().world().isProfileDeleted("91234567"));
        EXPECT_TRUE(CustomerProfile::customerProfileShareInstance()->firstName.empty());
        // The counter runs through all three cases, so a value of 1 also shows that the offline
        // and the refused deletion left the detection running.
        EXPECT_EQ(scans->ends, 1) << "the terminal detection ends";
        waitFor([] { return !Utils::getTokenID().empty(); });
    }
}

// What deletion clears besides the session, with and without the watch application.
TEST_F(ProfileLeaveTest, DeletionClearsTheWatchStoreAndPicturesAndKeepsThePayInStoreChoice) {
    // The watch is told only when its application is installed and there are records to clear; the
    // rows leave out one of the two at a time.
    struct Case {
        const char* name;
        bool installed;
        bool records;
        bool told;
    };
    // The operator's acceptance without the deletion itself, so that the same person can log in
    // and delete again in the next case.
    service().setCannedReply("profile/deleteP2PProfile", service::Reply::json({{"errorCode", "9000"}}));
    for (const Case c : {Case{"watch, records", true, true, true}, Case{"watch, nothing stored", true, false, false},
                         Case{"no watch application, records", false, true, false}}) {
        SCOPED_TRACE(c.name);
        linkWatch(c.installed);
        // Messages of earlier cases are still in the fake, so only the difference counts.
        const size_t clearsBefore = clearMessages().size();
        if (c.records) CoredataConstant::sharedDBManager().saveMessageList({"Hei"});
        // The stream below creates the file but not its directories.
        std::filesystem::create_directories(LazypicCacheIndex::imageCachePath());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the deletion starts.
        std::ofstream(cachedPicture()) << "png";
        // Both settings start switched on, so the checks below can tell the one that deletion
        // clears from the one it keeps.
        plat::UserDefaults::standard().setBool("instoreBackgroundState", true);
        Utils::setPayInstoreStatusToUserDefault(1);

        openProfile();
        confirm("DELETE_PROFILE_HEADING_BUTTON", "DELETE_BUTTON_TEXT");
        // Waits for the watch traffic to end; counting earlier could miss a message still on its
        // way.
        ASSERT_TRUE(WatchSession::waitUntilIdle());
        ASSERT_EQ(opener->told, std::vector<std::string>{"Delete"});

        EXPECT_EQ(watchRecords(), 0u);
        EXPECT_FALSE(std::filesystem::exists(cachedPicture()));
        // The index must forget the pictures too, not just lose the files.
        EXPECT_EQ(LazypicCacheIndex::shared().fileSize, 0u);
        EXPECT_FALSE(plat::UserDefaults::standard().boolForKey("instoreBackgroundState"));
        EXPECT_TRUE(Utils::retriveInstorePaystatusFromUserDefault()) << "the pay-in-store choice stays";
        EXPECT_EQ(plat::UserDefaults::standard().stringForKey("Application Launched First Time"), "");
        const auto clears = clearMessages();
        ASSERT_EQ(clears.size() - clearsBefore, c.told ? 1u : 0u);
        if (c.told) {
            // Compares the whole message, so an additional key would fail.
            EXPECT_EQ(clears.back(), (plat::Json{{"dataType", "clearAllData"}})) << "the one key";
        }
        // Deletion asks for a new session, as a fresh phone would.
        waitFor([] { return !Utils::getTokenID().empty(); });
    }
}

}  // namespace
}  // namespace tovan::test
