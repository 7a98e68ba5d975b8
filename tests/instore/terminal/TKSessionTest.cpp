/*
 * Runs TKSession against a simulated terminal engine over an in-memory link and checks both ends:
 * the session's event history on one side, the engine's messages, state and violations on the
 * other. A typical test starts the session with the terminal, answers the tapped event with a
 * transaction request and then settles the main loop, which carries out the exchange. An observer
 * in the fixture also gathers the events as they are posted. The failure cases change the link or
 * the radio before the tap, and the last test uses a client without a session.
 */
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instore/terminal/TKBerTlvSerializer.h"
#include "instore/terminal/TKBleTerminalConnection.h"
#include "instore/terminal/TKError.h"
#include "instore/terminal/TKSession.h"
#include "instore/terminal/TKTerminalClient.h"
#include "platform/base/NotificationCenter.h"
#include "platform/devices/CentralManager.h"
#include "service/devices/SimulatedTerminals.h"
#include "tests/support/InMemoryTerminalLink.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

// Histories are compared by class name and in order, so a missing, extra or misplaced event fails
// a single comparison.
std::vector<std::string> classesOf(const TKSession& session) {
    std::vector<std::string> names;
    for (const auto& event : session.eventHistory()) names.push_back(event->className());
    return names;
}

class TKSessionTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        test::useInMemoryTerminalLink();
        engine = service::SimulatedTerminals::shared().find("Tovan Kaffebar");
        // The lines below dereference the engine, so a failed lookup has to stop the set-up here.
        ASSERT_NE(engine, nullptr);
        // No operator runs here: the terminal's own stands in and has paid what the phone accepted.
        engine->endUnlessPaid = [this](const std::string&, const std::string&) {
            // True only when the engine has received status 1. A declined payment (status 2)
            // therefore counts as unpaid, which the cancel test relies on.
            return std::optional<bool>(engine->statusReceived() == 1);
        };
        config = TKConfig::configWithVendorInfo(TKVendorInfo::fromSettings());
        // The fixture's address is the observer's key. TearDown must pass the same one to take the
        // observer away again.
        plat::NotificationCenter::defaultCenter().addObserver(this, kTKSessionEventNotification,
                                                              [this](const plat::Notification& note) {
                                                                  // The cast throws unless the stored value is exactly
                                                                  // a shared pointer to the base TKSessionEvent. An
                                                                  // event posted as a pointer to its own derived type
                                                                  // would not be accepted.
                                                                  posted.push_back(std::any_cast<std::shared_ptr<TKSessionEvent>>(
                                                                      note.objects.at(kTKSessionEventKey)));
                                                                  // Kept only to compare identity; it is never
                                                                  // dereferenced, so it may outlive the session that
                                                                  // posted.
                                                                  postedBy.push_back(note.object);
                                                              });
    }
    void TearDown() override {
        // The callback captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        plat::NotificationCenter::defaultCenter().removeObserver(this);
        TovanTest::TearDown();
    }

    // A session that tapped the terminal and started its transaction; the loop not yet run.
    std::shared_ptr<TKSession> tapAndStart() {
        auto session = TKSession::initWithIdentifierConfig("s-1", config);
        // The null second argument means detection had no error, so the session goes on to a
        // tapped event that can start a transaction.
        session->startSessionWithTerminalTerminalDetectionError(test::terminalOf(*engine), nullptr);
        auto tapped = std::dynamic_pointer_cast<TKTerminalTappedEvent>(session->lastEvent());
        EXPECT_TRUE(tapped);
        // A fatal assertion cannot be used in a function that returns a value, so the check above
        // only records the failure and this test guards the call.
        if (tapped) tapped->startTransactionWithUserIdClientData("alias-42");
        return session;
    }
    // Gives the first such event in the history, or null if no transaction arrived. Callers assert
    // on it before reading the transaction.
    std::shared_ptr<TKTransactionReceivedEvent> receivedEvent(const TKSession& session) {
        for (const auto& event : session.eventHistory())
            if (auto received = std::dynamic_pointer_cast<TKTransactionReceivedEvent>(event)) return received;
        return nullptr;
    }

    // Borrowed from the shared simulated terminals; the fixture never frees it.
    service::TerminalEngine* engine = nullptr;
    std::shared_ptr<TKConfig> config;
    // Grows over the whole test, across sessions, so its size equals a history's size only where a
    // test runs a single session.
    std::vector<std::shared_ptr<TKSessionEvent>> posted;
    std::vector<const void*> postedBy;
};

// The order matters beyond the comparison, because tests pick events by position: 6 is the
// reported status, 7 the result and 8 the disconnection.
const std::vector<std::string> kPaidHistory = {
    "TKTerminalDetectionStartedEvent", "TKTerminalTappedEvent",         "TKTerminalConnectionRequestedEvent",
    "TKTerminalConnectedEvent",        "TKTransactionRequestedEvent",   "TKTransactionReceivedEvent",
    "TKTransactionStatusReportedEvent", "TKTransactionResultReceivedEvent", "TKTerminalDisconnectedEvent",
    "TKSessionEndedEvent"};

TEST_F(TKSessionTest, PaidTransactionGivesTheTenEventHistoryAndTheTerminalSeesNoViolation) {
    // The amount is in cents, so 8900 is 89.00. No status is passed, and the helper's default
    // leads to result 1 below.
    auto session = test::payAtSimulatedTerminal(*engine, 8900, "alias-42");
    EXPECT_EQ(classesOf(*session), kPaidHistory);
    // Each event was posted, by the session, after it joined the history.
    ASSERT_EQ(posted.size(), kPaidHistory.size());
    EXPECT_EQ(posted.back(), session->lastEvent());
    EXPECT_EQ(postedBy.front(), session.get());

    auto received = receivedEvent(*session);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->transaction->amountInCents, 8900u);
    EXPECT_EQ(received->transaction->merchantId, "K201");
    EXPECT_EQ(received->transaction->currencyISOCode, "NOK");
    auto result = std::dynamic_pointer_cast<TKTransactionResultReceivedEvent>(session->eventHistory()[7]);
    EXPECT_EQ(result->result, 1);
    // This compares pointers: the result event must carry the very object that was received, not
    // an equal copy.
    EXPECT_EQ(result->transaction, received->transaction);
    auto down = std::dynamic_pointer_cast<TKTerminalDisconnectedEvent>(session->eventHistory()[8]);
    EXPECT_EQ(down->disconnectionReason, 0);
    EXPECT_FALSE(down->error);
    // An ended session has let go of its terminal and transaction, while the events in its history
    // still hold theirs.
    EXPECT_FALSE(session->terminal());
    EXPECT_FALSE(session->transaction());
    EXPECT_EQ(session->connectionStatus(), TKTerminalClient::Disconnected);

    // The terminal read E0 and E2 from the phone and sent E1 and E3, and found nothing wrong.
    EXPECT_TRUE(engine->violations().empty()) << engine->violations().front();
    // Tags are written in decimal with "<" for messages from the phone, so "<224" is E0 from the
    // phone and ">225" is E1 from the terminal.
    std::vector<std::string> tags;
    for (const auto& record : engine->messages()) tags.push_back((record.fromPhone ? "<" : ">") + std::to_string(record.tag));
    EXPECT_EQ(tags, (std::vector<std::string>{"<224", ">225", "<226", ">227"}));
    EXPECT_EQ(engine->state(), service::TerminalEngine::State::Ended);
    EXPECT_EQ(engine->resultSent(), 1);
}

TEST_F(TKSessionTest, EveryAnswerReachesTheTerminalAsItsStatus) {
    struct Case {
        int64_t status;
        int64_t result;
    };
    // The pairs run one after another on the same engine. Status 7 gives result 5, just as status
    // 5 does, so the result is not simply a copy of the status; the reported event still has to
    // show 7.
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{5, 5}, Case{7, 5}}) {
        SCOPED_TRACE(c.status);
        auto session = test::payAtSimulatedTerminal(*engine, 100, "alias-42", c.status);
        auto reported = std::dynamic_pointer_cast<TKTransactionStatusReportedEvent>(session->eventHistory()[6]);
        ASSERT_TRUE(reported);
        EXPECT_EQ(reported->status, c.status);
        EXPECT_EQ(engine->statusReceived(), c.status);
        EXPECT_EQ(engine->resultSent(), c.result);
        EXPECT_TRUE(engine->violations().empty());
    }
}

TEST_F(TKSessionTest, LoopbackIsAnsweredByTheClientAlone) {
    // The loopback needs a connection that is still open, so the terminal must not finish by
    // itself.
    engine->answerStatusAtOnce = false;
    auto session = tapAndStart();
    test::settleMainLoop();
    // Taken after the loop has settled, so that connecting events still on their way are not
    // mistaken for a reaction to the loopback.
    const size_t before = session->eventHistory().size();
    engine->sendLoopback("abc");
    test::settleMainLoop();
    EXPECT_EQ(session->eventHistory().size(), before);
    EXPECT_TRUE(engine->violations().empty());
    EXPECT_EQ(engine->messages().back().tag, 0xEE);
    // The reply must return the text in exactly one field; the assertion also guards the index
    // below.
    ASSERT_EQ(engine->messages().back().fields.size(), 1u);
    EXPECT_EQ(engine->messages().back().fields[0].value, "abc");
}

TEST_F(TKSessionTest, TerminalCancelBeforeAndAfterThePhoneAnswered) {
    for (bool answered : {false, true}) {
        SCOPED_TRACE(answered);
        // Keeps a declined transaction open on the terminal, so that the cancel in the second
        // round still finds something to cancel.
        engine->answerStatusAtOnce = false;
        engine->keyAmount(500);
        auto session = tapAndStart();
        test::settleMainLoop();
        auto received = receivedEvent(*session);
        ASSERT_TRUE(received);
        if (answered) {
            // Declined: a cancel after the phone's answer is a cancel only while the operator
            // has the payment unpaid.
            received->declineTransaction();
            test::settleMainLoop();
        }
        engine->cancelTransaction();
        test::settleMainLoop();
        // The loop below keeps the latest match. It stays null if the session never reported the
        // cancel.
        std::shared_ptr<TKTransactionCancellationRequestEvent> cancel;
        for (const auto& event : session->eventHistory())
            if (auto c = std::dynamic_pointer_cast<TKTransactionCancellationRequestEvent>(event)) cancel = c;
        ASSERT_TRUE(cancel);
        // Cancelling is open to the phone only until it has answered: true in the first round,
        // false after the decline.
        EXPECT_EQ(cancel->canCancelTransaction, !answered);
        EXPECT_EQ(cancel->transaction, received->transaction);
        EXPECT_EQ(session->eventHistory().back()->className(), std::string("TKSessionEndedEvent"));
    }
}

TEST_F(TKSessionTest, CancellationNamingAnotherTransactionCarriesNone) {
    auto session = TKSession::initWithIdentifierConfig("s-2", config);
    session->startSessionWithTerminalTerminalDetectionError(test::terminalOf(*engine), nullptr);
    // The client exists once the session has started with a terminal. The test then calls the
    // session's callbacks directly, so no message passes and the main loop need not run.
    auto& client = *session->terminalClient();
    auto transaction = std::make_shared<TKTransaction>("T1", 0, "K201", "S1", 100, "NOK");
    session->terminalClientDidReceiveTransaction(client, transaction);
    // The session holds T1 and the request names T9. The event must be raised without a
    // transaction rather than with the wrong one, and cancelling stays possible because nothing
    // was answered.
    session->terminalClientDidReceiveCancellationRequestForTransactionId(client, std::string("T9"));
    auto cancel = std::dynamic_pointer_cast<TKTransactionCancellationRequestEvent>(session->lastEvent());
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(cancel->transaction);
    EXPECT_TRUE(cancel->canCancelTransaction);
}

// Every way the connection can fail is reported with its error, and ends the session, which is
// what tells the in-store side to detect again.
TEST_F(TKSessionTest, AFailedConnectionIsReportedAndEndsTheSession) {
    struct Case {
        const char* name;
        // Run just before the session of its own case. What it sets stays in force for the cases
        // after it.
        std::function<void()> arrange;
        int64_t code;
    };
    const Case cases[] = {
        {"the link fails", [] { test::useInMemoryTerminalLink({.failConnect = true}); }, 3},
        {"Bluetooth off",
         [] {
             TKTerminalConnection::setFactory(nullptr);
             plat::devices::CentralManager::setRadioState(plat::devices::ManagerState::PoweredOff);
         },
         2},
        // Over the radio the terminal is gone after the tap: the link's time-out.
        {"the terminal gone",
         [] {
             // Without a factory the connection goes over the radio instead of the in-memory link.
             TKTerminalConnection::setFactory(nullptr);
             // The case before left the radio off. Unless it is switched on again, this one would
             // fail with code 2 instead of the time-out's code 3.
             plat::devices::CentralManager::setRadioState(plat::devices::ManagerState::PoweredOn);
             service::SimulatedTerminals::shared().remove("Tovan Kaffebar");
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        engine->keyAmount(100);
        auto session = tapAndStart();
        // Moves the clock one second past the limit, so that a connection still waiting gives up
        // when the loop runs.
        plat::Clock::advance(TKBleTerminalConnection::kConnectTimeout + 1.0);
        test::settleMainLoop();
        // A failed connection shows up as a connected event that carries an error. No disconnected
        // event follows, since there was no connection to lose.
        ASSERT_EQ(classesOf(*session),
                  (std::vector<std::string>{"TKTerminalDetectionStartedEvent", "TKTerminalTappedEvent",
                                            "TKTerminalConnectionRequestedEvent", "TKTerminalConnectedEvent",
                                            "TKSessionEndedEvent"}));
        const auto& connected = session->eventHistory()[3];
        ASSERT_TRUE(connected->error);
        EXPECT_EQ(connected->error->domain, "TerminalDomain");
        EXPECT_EQ(connected->error->code, c.code);
        // Code 3 wraps the error of the link below it; code 2 stands alone.
        EXPECT_EQ(connected->error->underlying != nullptr, c.code == 3);
        EXPECT_EQ(session->connectionStatus(), TKTerminalClient::Disconnected);
        EXPECT_FALSE(session->terminal());
    }
}

TEST_F(TKSessionTest, FreshDetectionErrorAndEndWithoutConnection) {
    // Creating the session is enough to record and post the first event, before any terminal is
    // known.
    auto session = TKSession::initWithIdentifierConfig("s-3", config);
    EXPECT_EQ(classesOf(*session), (std::vector<std::string>{"TKTerminalDetectionStartedEvent"}));
    EXPECT_FALSE(session->lastError());
    EXPECT_EQ(session->connectionStatus(), 0);
    ASSERT_EQ(posted.size(), 1u);

    const auto error = TKError::terminalErrorWithCodeUnderlyingError(2, nullptr);
    // A failed detection still produces a tapped event, but one holding the error in place of a
    // terminal and a client.
    session->startSessionWithTerminalTerminalDetectionError(nullptr, error);
    auto tapped = std::dynamic_pointer_cast<TKTerminalTappedEvent>(session->lastEvent());
    ASSERT_TRUE(tapped);
    EXPECT_EQ(tapped->error, error);
    EXPECT_FALSE(tapped->terminal);
    EXPECT_FALSE(tapped->terminalClient);
    EXPECT_EQ(session->connectionStatus(), 0);
    EXPECT_NE(tapped->description().find("TKTerminalTappedEvent -> ("), std::string::npos);
    EXPECT_NE(tapped->description().find("\nFailed with error: "), std::string::npos);

    // There is no connection to wait for, so the ended event is there at once, without running the
    // loop.
    session->endSession();
    EXPECT_EQ(session->lastEvent()->className(), std::string("TKSessionEndedEvent"));
}

TEST_F(TKSessionTest, EndingAConnectedSessionEndsAfterTheDisconnection) {
    engine->answerStatusAtOnce = false;
    auto session = tapAndStart();
    test::settleMainLoop();
    ASSERT_EQ(session->connectionStatus(), TKTerminalClient::Connected);
    // Also the index of the first event added after this point, which is how the disconnection is
    // found below.
    const size_t before = session->eventHistory().size();
    // While connected this only begins the hang-up; the ended event follows the disconnection once
    // the loop runs.
    session->endSession();
    EXPECT_EQ(session->eventHistory().size(), before) << "no ended event while connected";
    test::settleMainLoop();
    auto down = std::dynamic_pointer_cast<TKTerminalDisconnectedEvent>(session->eventHistory()[before]);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->disconnectionReason, TKTerminalClient::kDisconnectedByPhone);
    EXPECT_EQ(session->lastEvent()->className(), std::string("TKSessionEndedEvent"));
    EXPECT_FALSE(engine->phonePresent());
}

// A client whose delegate takes only some callbacks gets those and nothing breaks for the rest;
// destroying it while connected hangs up with reason 2.
class PartialListener : public TKClientConnects {
public:
    void terminalClientDidConnect(TKTerminalClient&) override { ++connects; }
    // A count rather than a flag, so that a second callback for the same connection would fail the
    // test.
    int connects = 0;
};

TEST_F(TKSessionTest, PartialDelegateAndClientDestroyedWhileConnected) {
    engine->keyAmount(100);
    engine->answerStatusAtOnce = false;
    // Declared before the client, which is given its address, so that it is destroyed after the
    // client.
    PartialListener listener;
    auto client = TKTerminalClient::initWithConfigTerminalSerializerDelegate(
        config, test::terminalOf(*engine), std::make_shared<TKBerTlvSerializer>(), &listener);
    client->connectWithTransactionRequest(client->transactionRequestWithUserIdClientData("alias-42", {}));
    test::settleMainLoop();
    EXPECT_EQ(listener.connects, 1);
    // The listener answers nothing, so the terminal is left waiting and the connection is still
    // open when the client goes.
    EXPECT_EQ(engine->state(), service::TerminalEngine::State::WaitingForStatus);
    client.reset();
    // The terminal learns of the hang-up only through the loop, so it must run before the check.
    test::settleMainLoop();
    EXPECT_FALSE(engine->phonePresent());
}

}  // namespace
}  // namespace tovan
