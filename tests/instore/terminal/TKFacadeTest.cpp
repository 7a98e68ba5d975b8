/*
 * Drives the payment facade from outside, as an application would: place a simulated terminal or
 * pick a mock scenario, start a session, advance a fake clock, then read the session's event
 * history. Nothing moves until run() advances the clock, so state read straight after a call is
 * the state before any timer has fired. A listener object answers the taps and amounts that arrive
 * as notifications, and without it a tapped session starts no transaction. Beacon entries come
 * from the shared location state or from calling the delegate method directly. Later tests take
 * the beacon monitor out of the facade and feed it their own time source.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instore/terminal/TKBleTerminalDetector.h"
#include "instore/terminal/TKFacade.h"
#include "instore/terminal/TKFacadeMock.h"
#include "instore/terminal/TKMockBackgroundTerminalTapMonitor.h"
#include "instore/terminal/TKTerminalBeaconMonitor.h"
#include "platform/base/RunLoop.h"
#include "platform/devices/LocationManager.h"
#include "platform/ui/Application.h"
#include "service/devices/SimulatedTerminals.h"
#include "tests/support/InMemoryTerminalLink.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::devices::LocationManager;

// A null session gives an empty list, so a comparison with an expected history fails readably
// instead of crashing.
std::vector<std::string> historyOf(const std::shared_ptr<TKSession>& session) {
    std::vector<std::string> names;
    if (session)
        for (const auto& event : session->eventHistory()) names.push_back(event->className());
    return names;
}

// The application's side of a session: start the transaction on a tap, accept the amount.
class FacadeListener {
public:
    // The callback captures this and is registered under the same pointer, so the destructor can
    // take it out again. The notification centre is shared, and a registration left behind would
    // call into a dead listener during the next session.
    FacadeListener() {
        plat::NotificationCenter::defaultCenter().addObserver(this, kTKSessionEventNotification, [this](const plat::Notification& note) {
            const auto event = std::any_cast<std::shared_ptr<TKSessionEvent>>(note.objects.at(kTKSessionEventKey));
            last = static_cast<const TKSession*>(note.object);
            // A tap that carries an error is left unanswered, because there is no terminal to
            // start a transaction with. Each event is tried against both types, and at most one
            // branch acts.
            if (auto* tapped = dynamic_cast<TKTerminalTappedEvent*>(event.get()); tapped && !tapped->error)
                tapped->startTransactionWithUserIdClientData("alias-9");
            if (auto* received = dynamic_cast<TKTransactionReceivedEvent*>(event.get()); received && accept)
                received->acceptTransaction();
        });
    }
    ~FacadeListener() { plat::NotificationCenter::defaultCenter().removeObserver(this); }
    // With accept false the received amount stays unanswered, which keeps a session connected
    // instead of letting it run on to payment and disconnection.
    bool accept = true;
    // Not owning: it records the sender of the latest event and may outlive that session.
    const TKSession* last = nullptr;
};

class TKFacadeTest : public test::TovanTest {
protected:
    // The base SetUp runs first, then the location permission is granted. The beacon tests depend
    // on being told of region changes while the application is in the background.
    void SetUp() override {
        TovanTest::SetUp();
        config = TKConfig::configWithVendorInfo(TKVendorInfo::fromSettings());
        plat::devices::LocationManager::setAuthorizationStatus(plat::devices::AuthorizationStatus::AuthorizedAlways);
    }
    static service::SimulatedTerminals& terminals() { return service::SimulatedTerminals::shared(); }
    static void run(double seconds) { plat::Clock::advance(seconds); }
    std::shared_ptr<TKConfig> config;
};

// The complete order for an accepted payment over the radio. The result comes before the
// disconnection here, unlike in mock scenario 1 further down, where it is the last event.
const std::vector<std::string> kFacadePaidHistory = {
    "TKTerminalDetectionStartedEvent", "TKTerminalTappedEvent",         "TKTerminalConnectionRequestedEvent",
    "TKTerminalConnectedEvent",        "TKTransactionRequestedEvent",   "TKTransactionReceivedEvent",
    "TKTransactionStatusReportedEvent", "TKTransactionResultReceivedEvent", "TKTerminalDisconnectedEvent",
    "TKSessionEndedEvent"};

// Foreground detection over the radio against a placed terminal: detection, connection, E0 to
// E3, disconnection, and the facade forgets the session.
TEST_F(TKFacadeTest, ForegroundSessionPaysAtAPlacedTerminal) {
    terminals().place("Tovan Kaffebar", true);
    // The amount is keyed before the session starts, so the terminal already has something to
    // charge when the phone's request arrives.
    terminals().find("Tovan Kaffebar")->keyAmount(8900);
    TKFacade::initWithConfig(config);
    auto facade = TKFacade::sharedInstance();
    ASSERT_TRUE(facade);
    FacadeListener listener;
    facade->startForegroundSession();
    // Taken before the clock runs: the facade drops its own reference on disconnection, and this
    // one keeps the history readable afterwards.
    auto session = facade->currentSession();
    EXPECT_TRUE(facade->isExplicitlyStartedSession());
    run(3.0);
    EXPECT_EQ(historyOf(session), kFacadePaidHistory);
    EXPECT_FALSE(facade->currentSession()) << "dropped on disconnection";
    auto* engine = terminals().find("Tovan Kaffebar");
    std::vector<int> tags;
    for (const auto& record : engine->messages()) tags.push_back(record.tag);
    // One message for each tag, in rising order. A repeated or skipped step would change the list
    // even if the payment still went through.
    EXPECT_EQ(tags, (std::vector<int>{0xE0, 0xE1, 0xE2, 0xE3}));
    EXPECT_TRUE(engine->violations().empty());
}

TEST_F(TKFacadeTest, BeaconEntriesByWhatTheFacadeIsDoing) {
    TKFacade::initWithConfig(config);
    auto facade = TKFacade::sharedInstance();
    auto& application = plat::ui::Application::sharedApplication();
    // Background sessions are switched on before the application leaves the foreground, and the
    // monitor is found monitoring half a second later.
    facade->setEnableBackgroundSession(true);
    application.enterBackground();
    run(0.5);
    auto& monitor = facade->terminalBeaconMonitor();
    ASSERT_TRUE(monitor.isMonitoring());

    // Entry in the background: a beacon-started session detects, with its 180 s time-out.
    LocationManager::setInsideBeaconRegion(TKTerminalBeaconMonitor::kProximityUUID, true);
    run(0.5);
    auto started = facade->currentSession();
    ASSERT_TRUE(started);
    EXPECT_FALSE(facade->isExplicitlyStartedSession());
    EXPECT_TRUE(facade->terminalTapDetector()->isDetecting());
    EXPECT_TRUE(monitor.isRanging());

    // Entry while detecting changes nothing.
    facade->monitorDidEnterRangeOfBeacon(monitor);
    // The same pointer means the running session was kept; a restart would have produced another
    // object.
    EXPECT_EQ(facade->currentSession(), started);

    // 180 s without a tap: ranging and detection stop; the session stays.
    run(180.5);
    EXPECT_FALSE(facade->terminalTapDetector()->isDetecting());
    EXPECT_FALSE(monitor.isRanging());
    EXPECT_EQ(facade->currentSession(), started);

    // The next entry replaces it.
    facade->monitorDidEnterRangeOfBeacon(monitor);
    // The old session is still held by started, so its address can't be reused and differing
    // pointers do prove a new session.
    EXPECT_NE(facade->currentSession(), started);

    // Back to the foreground before a tap: that session ends and detection stops.
    auto beaconSession = facade->currentSession();
    application.enterForeground();
    run(0.5);
    EXPECT_FALSE(facade->terminalTapDetector()->isDetecting());
    EXPECT_EQ(beaconSession->lastEvent()->className(), std::string("TKSessionEndedEvent"));

    // An explicitly started session is left running by the same move.
    facade->startForegroundSession();
    application.enterBackground();
    application.enterForeground();
    run(0.5);
    EXPECT_TRUE(facade->terminalTapDetector()->isDetecting());
}

TEST_F(TKFacadeTest, BeaconEntryLeavesAConnectedSessionAlone) {
    terminals().place("Tovan Kaffebar", true);
    TKFacade::initWithConfig(config);
    auto facade = TKFacade::sharedInstance();
    FacadeListener listener;
    // Unaccepted, the payment can't finish and disconnect, so the session is still connected when
    // the beacon entry arrives after 1 s.
    listener.accept = false;
    facade->startForegroundSession();
    run(1.0);
    auto session = facade->currentSession();
    ASSERT_TRUE(session);
    ASSERT_EQ(session->connectionStatus(), TKTerminalClient::Connected);
    // Called directly, so the facade's own decision is tested without the region state or the
    // monitor's ranging having a part in it.
    facade->monitorDidEnterRangeOfBeacon(facade->terminalBeaconMonitor());
    EXPECT_EQ(facade->currentSession(), session);
}

// The facade's monitor reads the application's background time, which counts down on the
// clock, and renews it with a background task once 3 s or less remain.
TEST_F(TKFacadeTest, BackgroundTimeCountsDownAndIsRenewed) {
    auto& application = plat::ui::Application::sharedApplication();
    // Set before entering the background, since the countdown starts from this value: 10 s less
    // the 0.5 s run below gives the 9.5 checked later.
    application.backgroundTimeRemaining = 10;
    TKFacade::initWithConfig(config);
    auto facade = TKFacade::sharedInstance();
    facade->setEnableBackgroundSession(true);
    application.enterBackground();
    LocationManager::setInsideBeaconRegion(TKTerminalBeaconMonitor::kProximityUUID, true);
    run(0.5);
    ASSERT_TRUE(facade->terminalBeaconMonitor().isRanging());
    // Taken as a baseline because the start of ranging asks for a task itself. What matters below
    // is whether the count grows from here, not its absolute value.
    const size_t tasks = application.backgroundTaskCount();
    EXPECT_GE(tasks, 1u);
    EXPECT_DOUBLE_EQ(application.remainingBackgroundTime(), 9.5);
    run(6.0);  // ticks at 3.5 s (7 s left) and 6.5 s (4 s left): nothing new
    EXPECT_EQ(application.backgroundTaskCount(), tasks);
    run(3.0);  // the tick at 9.5 s finds 1 s left
    EXPECT_GT(application.backgroundTaskCount(), tasks);
}

TEST_F(TKFacadeTest, ConfigurationChangesReachTheDetector) {
    TKFacade::initWithConfig(config);
    auto facade = TKFacade::sharedInstance();
    auto* detector = dynamic_cast<TKBleTerminalDetector*>(facade->terminalTapDetector());
    ASSERT_TRUE(detector);
    // The setters are called after the facade was built from this config, so the detector has to
    // follow later changes and not just the values it started with. Exact comparison of the
    // doubles works because they are passed on without arithmetic.
    config->setInitialDetectionDistance(0.35);
    config->setDeviceFactor(1.25);
    config->setShakeEnabled(true);
    EXPECT_EQ(detector->initialDetectionDistance, 0.35);
    EXPECT_EQ(detector->deviceFactor, 1.25);
    EXPECT_TRUE(detector->shakeEnabled());
    // Clearing the shared instance leaves the object alive through the local facade pointer; what
    // goes away is the global access to it.
    TKFacade::setSharedInstance(nullptr);
    EXPECT_FALSE(TKFacade::sharedInstance());
}

// Adds nothing to its base. It gives the monitor's own tests a separate suite name while keeping
// the location permission and the clock helper.
class TKBeaconMonitorTest : public TKFacadeTest {};

TEST_F(TKBeaconMonitorTest, RenewsBackgroundTimeOnlyWhenItRunsShort) {
    // The two values lie on either side of the renewal rule, and 3.0 sits exactly on its edge.
    // Both stay constant while the clock runs, so the outcome depends on the comparison and not on
    // a countdown.
    for (double left : {10.0, 3.0}) {
        SCOPED_TRACE(left);
        int tasks = 0;
        // The monitor gets no delegate, and is told it is in the background. Both lambdas refer to
        // locals declared before it, which therefore outlive it. The task function returns an
        // empty function, so there is nothing to call when the task ends.
        TKTerminalBeaconMonitor monitor(nullptr, true, [&] { return left; }, [&] {
            ++tasks;
            return std::function<void()>();
        });
        LocationManager::setInsideBeaconRegion(TKTerminalBeaconMonitor::kProximityUUID, true);
        run(0.1);
        ASSERT_TRUE(monitor.isRanging());
        EXPECT_EQ(tasks, 1) << "one task when ranging starts";
        run(3.0);
        // One tick falls within these 3 s. With 10 s left it adds nothing and the count stays 1;
        // with 3 s left the limit is inclusive and a second task is requested.
        EXPECT_EQ(tasks, left <= 3.0 ? 2 : 1);
        // After ranging stops the next tick drops the timer.
        LocationManager::setInsideBeaconRegion(TKTerminalBeaconMonitor::kProximityUUID, false);
        run(0.1);
        EXPECT_FALSE(monitor.isRanging());
        run(3.0);
        // Stopping ranging doesn't remove the timer at once. It goes at its next tick, which is
        // why a further 3 s must pass before this holds.
        EXPECT_FALSE(monitor.backgroundRenewalTimer);
    }
}

TEST_F(TKBeaconMonitorTest, ForegroundEntryDoesNothingAndDisablingInTheBackgroundStops) {
    struct Heard : TKTerminalBeaconMonitorDelegate {
        void monitorDidEnterRangeOfBeacon(TKTerminalBeaconMonitor&) override { ++entered; }
        void monitorDidExitRangeOfBeacon(TKTerminalBeaconMonitor&) override { ++exited; }
        int entered = 0, exited = 0;
    } heard;
    // Both monitors in this test report to the same counters, and their 100 s of background time
    // keep renewal out of the picture.
    TKTerminalBeaconMonitor foreground(&heard, false, [] { return 100.0; }, [] { return std::function<void()>(); });
    LocationManager::setInsideBeaconRegion(TKTerminalBeaconMonitor::kProximityUUID, true);
    run(0.1);
    EXPECT_EQ(heard.entered, 0);
    EXPECT_FALSE(foreground.isRanging());

    // Created with the phone already inside the region, and still told of an entry. The count of 1
    // belongs to this monitor alone, as the foreground one had added nothing.
    TKTerminalBeaconMonitor background(&heard, true, [] { return 100.0; }, [] { return std::function<void()>(); });
    run(0.1);
    EXPECT_EQ(heard.entered, 1);
    // Takes effect at once: the checks below follow without the clock moving.
    background.setEnabled(false);
    EXPECT_FALSE(background.isMonitoring());
    EXPECT_FALSE(background.locationManager->isRanging(TKTerminalBeaconMonitor::kRegionIdentifier));
}

// The simulated mode, without a radio: each scenario's road through the facade.
TEST_F(TKFacadeTest, MockScenariosThroughTheFacade) {
    struct Case {
        int type;
        std::vector<std::string> history;
    };
    // Compared with the radio history, none of these contains a transaction request event. In
    // scenario 1 the result arrives after the session has ended, so the session must still take
    // events at that point.
    const Case cases[] = {
        {1,
         {"TKTerminalDetectionStartedEvent", "TKTerminalTappedEvent", "TKTerminalConnectionRequestedEvent",
          "TKTerminalConnectedEvent", "TKTransactionReceivedEvent", "TKTransactionStatusReportedEvent",
          "TKTerminalDisconnectedEvent", "TKSessionEndedEvent", "TKTransactionResultReceivedEvent"}},
        // Disconnected with reason 3 a second after connecting; the transaction due later is dropped.
        {3,
         {"TKTerminalDetectionStartedEvent", "TKTerminalTappedEvent", "TKTerminalConnectionRequestedEvent",
          "TKTerminalConnectedEvent", "TKTerminalDisconnectedEvent", "TKSessionEndedEvent"}},
        // The terminal asks to cancel 5 s after the amount (not answered here).
        {4,
         {"TKTerminalDetectionStartedEvent", "TKTerminalTappedEvent", "TKTerminalConnectionRequestedEvent",
          "TKTerminalConnectedEvent", "TKTransactionReceivedEvent", "TKTransactionCancellationRequestEvent"}},
        // An unexpected disconnection with reason 0, 6 s after connecting.
        {5,
         {"TKTerminalDetectionStartedEvent", "TKTerminalTappedEvent", "TKTerminalConnectionRequestedEvent",
          "TKTerminalConnectedEvent", "TKTransactionReceivedEvent", "TKTerminalDisconnectedEvent",
          "TKSessionEndedEvent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each pass builds a fresh mock facade, so no timer or session state is carried over from
        // the previous scenario through the facade under test.
        auto facade = TKFacadeMock::initWithConfig(config);
        facade->setScenario(TKMockScenario::createScenarioWithType(c.type));
        FacadeListener listener;
        // Scenarios 4 and 5 also deliver an amount, but it is left unaccepted, and their expected
        // histories accordingly hold no status report.
        listener.accept = c.type == 1;
        facade->startForegroundSession();
        auto session = facade->currentSession();
        // Long enough for the slowest road: the disconnection of scenario 5 comes 6 s after
        // connecting, the cancellation request of scenario 4 comes 5 s after the amount.
        run(10.0);
        EXPECT_EQ(historyOf(session), c.history);
        if (c.type == 4) {
            auto cancel = std::dynamic_pointer_cast<TKTransactionCancellationRequestEvent>(session->lastEvent());
            ASSERT_TRUE(cancel);
            EXPECT_TRUE(cancel->canCancelTransaction);
            ASSERT_TRUE(cancel->transaction);
            EXPECT_EQ(cancel->transaction->transactionId, "1234");
        }
        if (c.type == 3 || c.type == 5) {
            // The disconnection is at index 4 in scenario 3. In scenario 5 the received amount
            // comes first and moves it to index 5, which the comparison adds as 0 or 1.
            auto down = std::dynamic_pointer_cast<TKTerminalDisconnectedEvent>(session->eventHistory()[4 + (c.type == 5)]);
            ASSERT_TRUE(down);
            EXPECT_EQ(down->disconnectionReason, c.type == 3 ? 3 : 0);
        }
        if (c.type == 1) {
            auto result = std::dynamic_pointer_cast<TKTransactionResultReceivedEvent>(session->lastEvent());
            EXPECT_EQ(result->result, 1);
        }
    }

    // A detector error reaches the session as a failed tap.
    auto facade = TKFacadeMock::initWithConfig(config);
    auto failing = TKMockScenario::createScenarioWithType(0);
    // Set before the session starts, so detection ends in this error. The same code 2 must come
    // out as the session's last error.
    failing->detectTerminalError = 2;
    facade->setScenario(failing);
    facade->startForegroundSession();
    run(1.5);
    ASSERT_TRUE(facade->currentSession()->lastError());
    EXPECT_EQ(facade->currentSession()->lastError()->code, 2);
}

TEST_F(TKFacadeTest, MockMonitorImitatesBackgroundTime) {
    // Null functions are enough because this monitor keeps its own imitation of the background
    // time, and it registers no region with the location manager.
    TKMockBackgroundTerminalTapMonitor monitor(nullptr, true, nullptr, nullptr);
    EXPECT_FALSE(monitor.locationManager->isMonitoring(TKTerminalBeaconMonitor::kRegionIdentifier));
    EXPECT_DOUBLE_EQ(monitor.backgroundTimeRemaining(), 5.0);
    run(2.0);
    // 5 s less the 2 s run leaves 3 s, the point where a task is requested. The time then jumps
    // far above its start, and the loose bound of 170 avoids depending on the exact moment.
    EXPECT_GT(monitor.backgroundTimeRemaining(), 170.0) << "a task was asked for at 3 s left";
    EXPECT_TRUE(monitor.runLoopActive);
    // Brings the total to 9.5 s from construction, by when both the imitated run loop and its tick
    // timer are gone.
    run(7.5);
    EXPECT_FALSE(monitor.runLoopActive);
    EXPECT_FALSE(monitor.mockMonitoringTickTimer);
}

}  // namespace
}  // namespace tovan
