/*
 * Runs the app from launch through activation, background and forced logout on a manually advanced
 * clock, and checks the screen that ends up on top, the requests that reached the local service
 * and the flags left on the app delegate. Stored defaults, keychain entries and canned replies
 * steer the outcome, so each test sets those it needs before the launch, activation or touch that
 * reads them. Delayed steps need the clock moved past their delay, and replies need a wait or
 * settle after that; checking between the two shows what must happen at once and what must come
 * later.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/net/UtilsSession.h"
#include "core/net/UtilsSessionClock.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/PasscodeNewViewController.h"
#include "p2p/P2PPaymentInfo.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Event.h"
#include "service/LocalService.h"
#include "tests/shell/ShellFixture.h"
#include "ui/LazypicCacheIndex.h"

namespace tovan {
namespace {

using LaunchSequenceTest = test::ShellTest;

// Joins heading and message as "title|message", so one comparison covers both. Alerts that are
// listed but no longer visible are left out, so an empty result means nothing is on screen.
std::vector<std::string> alertTitles() {
    std::vector<std::string> titles;
    for (const auto& a : plat::ui::Application::sharedApplication().visibleAlerts())
        if (a->isVisible()) titles.push_back(a->alertTitle() + "|" + a->alertMessage());
    return titles;
}

TEST_F(LaunchSequenceTest, FreshInstallRunsTheChainTwoSecondsAfterActivationAndShowsTheIntroduction) {
    launchAndRoute();
    EXPECT_EQ(requestsTo("channel/openChannel"), 1u);
    EXPECT_EQ(requestsTo("utility/getConfigParameters"), 1u);
    EXPECT_TRUE(delegate().isOpenChannelCall);
    EXPECT_EQ(rootIdentifier(), "DemoViewController");
    EXPECT_EQ(Utils::getMobileNumberFromKeychain(), "") << "the keychain holds the no-number marker";
    EXPECT_TRUE(plat::UserDefaults::standard().objectForKey("Application Launched First Time").has_value());
    EXPECT_EQ(plat::UserDefaults::standard().stringForKey("Application Launched First Time"), "");
    // Later activations neither rerun the chain nor route again.
    application->resignActive();
    application->becomeActive();
    // Three seconds is past the two-second delay of the chain, so a rerun would already show as a
    // second openChannel request.
    plat::Clock::advance(3);
    settle();
    EXPECT_EQ(requestsTo("channel/openChannel"), 1u);
}

TEST_F(LaunchSequenceTest, PicturesCachedByAnEarlierRunCountTowardsTheCacheBudget) {
    const auto folder = LazypicCacheIndex::imageCachePath();
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so all 1234 bytes are on disk
    // before the launch counts them.
    std::ofstream(folder / "7.png", std::ios::binary) << std::string(1234, 'x');
    launchAndRoute();
    EXPECT_EQ(LazypicCacheIndex::shared().fileSize, 1234u);
    EXPECT_EQ(LazypicCacheIndex::shared().arrCacheFile.size(), 1u);
}

TEST_F(LaunchSequenceTest, RecordedFirstLoginAndRegisteredNumberOpenThePinScreen) {
    struct Case {
        const char* launched;
        const char* number;
        const char* screen;
        const char* profileNumber;
    };
    // The PIN screen needs both the recorded marker and an accepted number. The first row has
    // both; the second keeps the marker but has nine digits instead of eight, and the third keeps
    // the number but changes the marker, and both lead to the introduction.
    const Case cases[] = {
        {"Already Launched First", "91234567", "PasscodeNewViewController", "91234567"},
        {"Already Launched First", "123456789", "DemoViewController", ""},
        {"", "91234567", "DemoViewController", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.launched) + "/" + c.number);
        plat::UserDefaults::standard().setObject("Application Launched First Time", c.launched);
        Utils::setMobileNumberInKeychain(c.number);
        // Calling the routing step directly skips the chain and its delay, and lets one test route
        // three times. The PIN row comes first, so the second row also proves that the root screen
        // and the profile number of an earlier routing are replaced.
        delegate().applicationFirstLaunchActivity();
        EXPECT_EQ(rootIdentifier(), c.screen);
        EXPECT_EQ(CustomerProfile::customerProfileShareInstance()->strUserMobileNumber, c.profileNumber);
    }
    // The last two rows ended on the introduction, yet the delegate must still hold a PIN screen
    // here.
    auto pin = delegate().pinScreen;
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->selectScreen, 2);
}

// The same outcome as the first row of the routing table, but reached through the whole launch, so
// both entries must be stored before it starts.
TEST_F(LaunchSequenceTest, PinScreenAfterTheChainWhenTheUserHasLoggedInBefore) {
    plat::UserDefaults::standard().setObject("Application Launched First Time", "Already Launched First");
    Utils::setMobileNumberInKeychain("91234567");
    launchAndRoute();
    EXPECT_EQ(rootIdentifier(), "PasscodeNewViewController");
}

TEST_F(LaunchSequenceTest, FailedChainIsTriedAgainOnTheNextActivation) {
    service().setCannedReply("channel/openChannel", service::Reply::json({{"errorCode", 1024}}));
    application->launchWithOptions();
    plat::Clock::advance(2.0);
    // Waits for the channel call to end rather than for isLuanchedApp, which stays false when the
    // chain fails and would never end the wait.
    waitFor([] { return !AppDelegate::sharedDelegate().openChannelAlreadycall; });
    EXPECT_EQ(rootIdentifier(), "LaunchScreen");
    EXPECT_FALSE(delegate().isLuanchedApp);
    EXPECT_EQ(alertTitles().size(), 1u);

    // The canned failure has to go before the next activation, or the second attempt would fail as
    // well. The final count of two is the failed request plus the successful one.
    service().clearCannedReply("channel/openChannel");
    application->resignActive();
    application->becomeActive();
    plat::Clock::advance(2.0);
    waitFor([] { return AppDelegate::sharedDelegate().isLuanchedApp; });
    EXPECT_EQ(rootIdentifier(), "DemoViewController");
    EXPECT_EQ(requestsTo("channel/openChannel"), 2u);
}

// Shared steps for service codes that end a session. The expected alert is given as
// "title|message", the form alertTitles returns.
class ForcedLogoutTest : public test::ShellTest {
protected:
    void expectForcedLogout(int64_t code, const std::string& alert, bool deactivated) {
        launchAndRoute();
        delegate().isUserLogin = true;
        auto presented = std::make_shared<plat::ui::ViewController>();
        presented->storyboardIdentifier = "MessageViewController";
        // A screen is presented without animation, and the loop drained, so that there is
        // something to close when the code arrives; without it the check that screens close at
        // once would prove nothing.
        coordinator().topViewController()->presentViewControllerAnimatedCompletion(presented, false);
        plat::RunLoop::main().drain();
        ASSERT_EQ(topIdentifier(), "MessageViewController");
        // Counted just before the code arrives, so logout requests sent earlier do not matter and
        // exactly one more is expected.
        const size_t logouts = requestsTo("login/logoutP2PUser");

        coordinator().showErrorInWebserviceWithMessage(code, "server text");
        plat::RunLoop::main().drain();
        EXPECT_EQ(topIdentifier(), "DemoViewController") << "screens are closed at once";
        EXPECT_TRUE(alertTitles().empty()) << "the alert waits 0.3 s";
        plat::Clock::advance(0.3);
        waitFor([&] { return requestsTo("login/logoutP2PUser") == logouts + 1; });
        // The whole list is compared, so a second alert, or one showing the service's own "server
        // text", fails here.
        EXPECT_EQ(alertTitles(), std::vector<std::string>{alert});
        EXPECT_EQ(delegate().isPhoneDeactivated, deactivated);
        EXPECT_FALSE(delegate().isUserLogin);
        EXPECT_TRUE(Utils::getTokenID().empty());
        EXPECT_EQ(rootIdentifier(), "DemoViewController");
    }
};

TEST_F(ForcedLogoutTest, LoginOnAnotherDevice) {
    expectForcedLogout(1031, "LOGGED_ON_ANOTHER_DEVICE_HEADING|LOGGED_ON_ANOTHER_DEVICE_TEXT", true);
}

TEST_F(ForcedLogoutTest, ExpiredSession) { expectForcedLogout(1003, "ALERT_TITLE_TEXT|SESSION_EXPIRED", false); }

// The operator lets a login live twelve hours. A 1003 before that is the plain expired session;
// one that comes once her login is that old (here to a touch's keep-open request) brings the PIN
// screen saying so, with no alert, and a payment handed over meanwhile is dropped, so nothing
// the operator refused is sent again after her next login.
TEST_F(ForcedLogoutTest, ALoginAsOldAsTheOperatorLetsOneLiveSaysSoOnThePinScreen) {
    // With these two entries the app routes to the PIN screen, which is where the logout reason is
    // checked.
    plat::UserDefaults::standard().setObject("Application Launched First Time", "Already Launched First");
    Utils::setMobileNumberInKeychain("91234567");
    launchAndRoute();
    ASSERT_EQ(rootIdentifier(), "PasscodeNewViewController");
    Utils::setAuthToken("first-login");
    delegate().isUserLogin = true;
    plat::Clock::advance(11 * 3600);
    coordinator().showErrorInWebserviceWithMessage(1003, "server text");
    plat::Clock::advance(0.3);
    settle();
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"ALERT_TITLE_TEXT|SESSION_EXPIRED"});
    ASSERT_TRUE(delegate().pinScreen);
    EXPECT_EQ(delegate().pinScreen->strLogoutReason, "");
    // The alert of the first logout must be gone before the second half, which ends by expecting
    // no alert.
    delegate().removeAllAlert();
    settle();

    Utils::setDeviceTokenId("next-login");
    Utils::setAuthToken("next-login");
    delegate().isUserLogin = true;
    // Gives the second logout a waiting payment to drop; the null check at the end relies on it
    // having been set.
    delegate().objExternalPaymentP2p = std::make_shared<P2PPaymentInfo>();
    service().setCannedReply("profile/getUnreadCounts",
                             service::Reply::json({{"errorCode", 1003},
                                                   {"responseInfo", {{"responseCode", "1003"}, {"responseMessage", ""}}},
                                                   {"result", plat::Json::object()}}));
    // This lands exactly twelve hours, 43200 s, after the new token was set, and that already
    // counts as too old, while the eleven hours above did not.
    plat::Clock::advance(12 * 3600);
    plat::ui::Event touch;
    touch.touches.push_back(plat::ui::Touch{});
    touch.touches.back().phase = plat::ui::TouchPhase::Began;
    application->sendEvent(touch);
    // Makes sure the 1003 really arrives as the answer to a touch's request, unlike the first
    // half, which hands the code to the coordinator directly.
    ASSERT_TRUE(application->isKeepOpenRequestUnderWay);
    waitFor([&] { return !application->isKeepOpenRequestUnderWay; });
    // The plain expired-session alert appears after 0.3 s, so the clock passes that point before
    // the list is expected to be empty.
    plat::Clock::advance(0.3);
    settle();
    EXPECT_TRUE(alertTitles().empty());
    EXPECT_FALSE(delegate().isUserLogin);
    EXPECT_FALSE(delegate().objExternalPaymentP2p);
    EXPECT_EQ(rootIdentifier(), "PasscodeNewViewController");
    EXPECT_EQ(delegate().pinScreen->strLogoutReason, "LOGIN_EXPIRED_TEXT");
}

TEST_F(LaunchSequenceTest, ServiceDownScreenOnceAndReopenedChannelOnNextActivation) {
    launchAndRoute();
    delegate().isUserLogin = true;
    delegate().logoutAppDueToServerDown();
    // The second call comes while the first is still waiting out its delay, and a third follows
    // once the screen is up. Neither may stack another screen, which would show as a screen
    // presented over the first.
    delegate().logoutAppDueToServerDown();
    plat::Clock::advance(0.3);
    plat::RunLoop::main().drain();
    EXPECT_EQ(topIdentifier(), "TovanDownViewController");
    EXPECT_TRUE(delegate().isTovanDown);
    EXPECT_FALSE(delegate().isUserLogin);
    EXPECT_TRUE(Utils::getTokenID().empty());
    delegate().logoutAppDueToServerDown();
    plat::Clock::advance(1);
    auto* navigation = dynamic_cast<plat::ui::NavigationController*>(window->rootViewController().get());
    ASSERT_NE(navigation, nullptr);
    ASSERT_TRUE(navigation->presentedViewController());
    EXPECT_FALSE(navigation->presentedViewController()->presentedViewController()) << "one service-down screen";

    // Taken after the logout emptied the token, so the one extra request is the activation
    // fetching a new one.
    const size_t tokens = requestsTo("login/requestUnAuthenticatedToken");
    application->resignActive();
    application->becomeActive();
    waitFor([] { return !AppDelegate::sharedDelegate().isTovanDown; });
    plat::Clock::advance(1);
    settle();
    EXPECT_NE(topIdentifier(), "TovanDownViewController");
    EXPECT_EQ(requestsTo("login/requestUnAuthenticatedToken"), tokens + 1);
    EXPECT_EQ(requestsTo("channel/openChannel"), 1u) << "the channel key is still held";
    EXPECT_FALSE(Utils::getTokenID().empty());
    EXPECT_EQ(rootIdentifier(), "DemoViewController");
}

TEST_F(LaunchSequenceTest, BackgroundBeforeTheChainChangesNothingAndLaterLaysTheSnapshotCover) {
    application->launchWithOptions();
    // The clock has not moved since launch, so the chain has not run yet and going to the
    // background must neither arm the inactivity flag nor lay the cover.
    application->enterBackground();
    EXPECT_FALSE(delegate().isActivitTimeOut);
    EXPECT_FALSE(window->viewWithTag(100103));
    application->enterForeground();
    // The early trip to the background must not cancel the launch: the chain still completes after
    // the return, and the same background step then has both effects.
    plat::Clock::advance(2.0);
    waitFor([] { return AppDelegate::sharedDelegate().isLuanchedApp; });
    delegate().isUserLogin = true;
    application->enterBackground();
    EXPECT_TRUE(delegate().isActivitTimeOut);
    EXPECT_TRUE(window->viewWithTag(100103));
}

}  // namespace
}  // namespace tovan
