#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "core/net/UtilsSessionClock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Event.h"
#include "tests/shell/ShellFixture.h"

namespace tovan {
namespace {

using plat::ui::TouchPhase;

plat::ui::Event touches(std::initializer_list<TouchPhase> phases) {
    plat::ui::Event event;
    for (auto phase : phases) {
        plat::ui::Touch touch;
        touch.phase = phase;
        event.touches.push_back(touch);
    }
    return event;
}

class InActivityLogoutTest : public test::ShellTest {
protected:
    // Logged in with a configured period of 5 minutes.
    void loggedIn() {
        launchAndRoute();
        ASSERT_EQ(Utils::getInActivityTimeoutPeriod(), 300);
        delegate().isUserLogin = true;
        delegate().isActivitTimeOut = true;
    }
};

TEST_F(InActivityLogoutTest, BeforeTheConfigurationTheTimerFiresAtOnceAndDoesNothingWhileDisarmed) {
    application->sendEvent(touches({TouchPhase::Began}));
    ASSERT_TRUE(application->idleTimer);
    EXPECT_LT(application->idleTimer->interval(), 0.001);
    plat::Clock::advance(0.001);
    EXPECT_FALSE(application->idleTimer->isValid());
    EXPECT_EQ(rootIdentifier(), "LaunchScreen");
}

TEST_F(InActivityLogoutTest, EveryBeginningTouchRestartsTheFullPeriodAndExpiryLogsOutOnce) {
    loggedIn();
    int miniStoreTouches = 0;
    plat::NotificationCenter::defaultCenter().addObserver(this, "MiniStoreTouch",
                                                          [&](const plat::Notification&) { ++miniStoreTouches; });
    application->sendEvent(touches({TouchPhase::Began}));
    plat::Clock::advance(299);
    application->sendEvent(touches({TouchPhase::Began}));
    EXPECT_EQ(delegate().startTime, plat::Clock::now());
    plat::Clock::advance(299);
    // Moved touches, and a multi-touch event whose picked touch has not just begun, restart nothing.
    application->sendEvent(touches({TouchPhase::Moved}));
    application->sendEvent(touches({TouchPhase::Ended, TouchPhase::Began}));
    EXPECT_EQ(miniStoreTouches, 2);
    EXPECT_TRUE(delegate().isUserLogin);
    plat::Clock::advance(1);
    EXPECT_FALSE(delegate().isActivitTimeOut) << "expiry disarms first";
    plat::Clock::advance(0.3);
    waitFor([] { return !AppDelegate::sharedDelegate().isUserLogin; });
    EXPECT_EQ(rootIdentifier(), "DemoViewController");
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

// A session that starts without any touch (the PIN typed, a fingerprint) starts the idle clock
// with the session's own signal; otherwise the time since the device started would count as
// idle time and the next return to the app would end the session at once.
TEST_F(InActivityLogoutTest, TheSessionsSignalStartsTheIdleClockWithoutATouch) {
    loggedIn();
    plat::Clock::advance(10);
    plat::NotificationCenter::defaultCenter().post("Inactivity Logout");
    EXPECT_EQ(delegate().startTime, plat::Clock::now());
    ASSERT_TRUE(application->idleTimer);
    application->resignActive();
    application->becomeActive();
    settle();
    plat::Clock::advance(1);
    settle();
    EXPECT_TRUE(delegate().isUserLogin);
}

TEST_F(InActivityLogoutTest, ExpiryWhileDisarmedKeepsTheSession) {
    loggedIn();
    delegate().isActivitTimeOut = false;
    application->sendEvent(touches({TouchPhase::Began}));
    plat::Clock::advance(301);
    EXPECT_TRUE(delegate().isUserLogin);
    EXPECT_FALSE(application->idleTimer->isValid()) << "nothing restarts it until a touch begins";
}

TEST_F(InActivityLogoutTest, StoppedTimerStaysStoppedUntilATouchBegins) {
    loggedIn();
    application->sendEvent(touches({TouchPhase::Began}));
    plat::NotificationCenter::defaultCenter().post("Stop Inactivity Timer");
    application->sendEvent(touches({}));
    application->sendEvent(touches({TouchPhase::Moved}));
    plat::Clock::advance(400);
    EXPECT_TRUE(delegate().isUserLogin);
    application->sendEvent(touches({TouchPhase::Began}));
    EXPECT_TRUE(application->idleTimer->isValid());
    plat::NotificationCenter::defaultCenter().post("Inactivity Logout");
    EXPECT_EQ(application->idleTimer->fireDate(), plat::Clock::now() + 300);
}

// Elapsed time is the difference of the two uptimes in single precision; equal to the period
// is expired.
TEST_F(InActivityLogoutTest, ReturnFromTheBackgroundLogsOutAtTheBoundary) {
    struct Case {
        double elapsed;
        bool loggedOut;
    };
    loggedIn();
    for (const Case c : {Case{299.0, false}, Case{300.0, true}}) {
        SCOPED_TRACE(c.elapsed);
        delegate().isUserLogin = true;
        delegate().startTime = plat::Clock::now() - c.elapsed;
        coordinator().chekInActivityLogout();
        plat::Clock::advance(0.3);
        settle();
        EXPECT_EQ(!delegate().isUserLogin, c.loggedOut);
    }
}

TEST_F(InActivityLogoutTest, ElapsedTimeIsTakenInSinglePrecision) {
    // At 2^24 s of uptime a float holds whole seconds only: 299.5 s read as 300.
    plat::Clock::useManual(16777216.0);
    delegate().startTime = 16777216.0;
    plat::Clock::advance(299.5);
    EXPECT_EQ(coordinator().timeDifferenceForInacityLogout(), 300.0f);
    EXPECT_EQ(delegate().endTime, 16777216.0 + 299.5);
}

TEST_F(InActivityLogoutTest, BackgroundArmsAndStopsTheTimerAndTheReturnResumes) {
    loggedIn();
    application->sendEvent(touches({TouchPhase::Began}));
    delegate().isActivitTimeOut = false;
    application->enterBackground();
    EXPECT_TRUE(delegate().isActivitTimeOut);
    EXPECT_FALSE(application->idleTimer->isValid());
    plat::Clock::advance(100);
    application->enterForeground();
    plat::Clock::advance(0);
    EXPECT_TRUE(delegate().isUserLogin);
    EXPECT_TRUE(application->idleTimer->isValid()) << "the check restarts the timer";
    EXPECT_FALSE(window->viewWithTag(100103)) << "the snapshot cover is gone";
}

// The operator ends a login's token after twice the idle time without a request; touches alone
// send nothing, so a touch past half the idle time since the last request naming the token
// sends one that keeps the session open: only then, one at a time, and never for an app that is
// logged out or in the background.
TEST_F(InActivityLogoutTest, ATouchPastHalfTheIdleTimeWithoutARequestKeepsTheSessionOpen) {
    loggedIn();
    markLoggedIn();
    settle();
    const std::string route = "profile/getUnreadCounts";
    const size_t before = requestsTo(route);
    const auto touch = [this] { application->sendEvent(touches({TouchPhase::Began})); };

    Utils::noteRequestNamingToken(plat::Clock::now());
    plat::Clock::advance(149);
    touch();
    application->sendEvent(touches({TouchPhase::Moved}));
    EXPECT_FALSE(application->isKeepOpenRequestUnderWay) << "a request went 149 s ago";
    plat::Clock::advance(1);
    touch();
    EXPECT_TRUE(application->isKeepOpenRequestUnderWay);
    touch();
    waitFor([&] { return !application->isKeepOpenRequestUnderWay; });
    EXPECT_EQ(requestsTo(route), before + 1) << "one request under way at a time";
    EXPECT_TRUE(delegate().isUserLogin);
    touch();
    EXPECT_FALSE(application->isKeepOpenRequestUnderWay) << "the request itself counts as the last one";

    plat::Clock::advance(150);
    application->enterBackground();
    touch();
    EXPECT_FALSE(application->isKeepOpenRequestUnderWay) << "in the background";
    application->enterForeground();
    delegate().isUserLogin = false;
    touch();
    EXPECT_FALSE(application->isKeepOpenRequestUnderWay) << "logged out";
    settle();
    EXPECT_EQ(requestsTo(route), before + 1);
}

}  // namespace
}  // namespace tovan
