/*
 * Exercises the terminal adapter against a simulated payment facade and a hand-driven clock, and
 * checks what it passes on to its coordinator. The fixture builds the adapter with a recording
 * coordinator, then installs the mock as the shared facade. Events reach the adapter in two ways:
 * a test emits them on a session it opened itself, or the mock plays a scenario while the clock is
 * advanced. Results are read from the recorder, the facade's current session and the pending
 * payment on the shared app delegate. A last test, without the fixture, checks that the base
 * adapter raises when its scan is not overridden.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/store/UtilsKeychain.h"
#include "instore/InStoreBaseAdapter.h"
#include "instore/TerminalAdapter.h"
#include "instore/terminal/TKFacadeMock.h"
#include "merchant/P2BTransactionBMO.h"
#include "platform/base/Exception.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/devices/AudioServices.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

// Keeps every reason in a list rather than just the latest, so a test comparing the whole list
// also fails when a reason is reported twice or when none was due.
class CoordinatorRecorder : public InStoreSDKProtocol {
public:
    void paymentTerminalAvailableForSDKWithPaymentInfo(InStoreBaseAdapter&, const std::shared_ptr<P2BTransactionBMO>& p) override {
        available.push_back(p);
    }
    void transactionAvailableForSDKWithPaymentInfo(InStoreBaseAdapter&, const std::shared_ptr<P2BTransactionBMO>&) override {
        ++transactions;
    }
    void terminalDisconnectedForSDKDisconnectReason(InStoreBaseAdapter&, uint64_t reason) override { reasons.push_back(reason); }
    void errorinStoreWebservice(const std::shared_ptr<ResponseInfo>&) override { ++errors; }
    std::vector<std::shared_ptr<P2BTransactionBMO>> available;
    int transactions = 0;
    int errors = 0;
    std::vector<uint64_t> reasons;
};

class TerminalAdapterTest : public test::TovanTest {
protected:
    // The adapter is built before the mock becomes the shared facade, so the tests depend on it
    // looking the facade up when it scans, not in its constructor.
    void SetUp() override {
        TovanTest::SetUp();
        plat::UserDefaults::standard().setObject("InstorePayValue", "1");
        Utils::setAliasProfileIdKeychain("alias-5");
        plat::ui::Application::sharedApplication().becomeActive();
        adapter = std::make_unique<TerminalAdapter>(&coordinator);
        // The simulated mode in place of the radio.
        facade = TKFacadeMock::initWithConfig(TKConfig::configWithVendorInfo(TKVendorInfo::fromSettings()));
        TKFacade::setSharedInstance(facade);
    }
    void TearDown() override {
        // The adapter goes first, while the shared facade and the coordinator it was given by raw
        // pointer still exist.
        adapter.reset();
        TKFacade::setSharedInstance(nullptr);
        facade.reset();
        TovanTest::TearDown();
    }
    // A session whose client events the test emits itself.
    std::shared_ptr<TKSession> session() {
        auto s = TKSession::initWithIdentifierConfig("adapter", facade->config());
        s->startSessionWithTerminalTerminalDetectionError(
            TKTerminal::initWithInternalIdentifierMerchantIdSupportsMultiplePaymentProviders(1, "K201", false), nullptr);
        return s;
    }
    // Declared before the adapter so that it is also destroyed after it, since the adapter is
    // built with its address.
    CoordinatorRecorder coordinator;
    std::unique_ptr<TerminalAdapter> adapter;
    std::shared_ptr<TKFacadeMock> facade;
};

TEST_F(TerminalAdapterTest, EndReasonsOfResultsDisconnectionsAndCancellations) {
    struct Case {
        int64_t result;
        std::vector<uint64_t> reasons;
    };
    // An empty list means nothing may be reported, as for result 1. Results 0 and 8 are expected
    // to end with the same reason 9 as result 3.
    for (const Case& c : {Case{1, {}}, Case{2, {3}}, Case{3, {9}}, Case{4, {4}}, Case{5, {0}}, Case{6, {7}}, Case{0, {9}},
                          Case{8, {9}}}) {
        coordinator.reasons.clear();
        auto s = session();
        s->terminalClientDidReceiveReportTransactionResult(*s->terminalClient(), c.result);
        EXPECT_EQ(coordinator.reasons, c.reasons) << c.result;
    }
    for (const auto& [disconnection, reason] : std::vector<std::pair<int64_t, uint64_t>>{{0, 9}, {1, 0}, {2, 4}, {3, 6}}) {
        coordinator.reasons.clear();
        auto s = session();
        s->terminalClientDidDisconnectWithReasonError(*s->terminalClient(), disconnection, nullptr);
        EXPECT_EQ(coordinator.reasons, (std::vector<uint64_t>{reason})) << disconnection;
    }
    // Cancellation right after the amount: 4; after the phone answered: 1.
    for (bool answered : {false, true}) {
        coordinator.reasons.clear();
        auto s = session();
        auto transaction = std::make_shared<TKTransaction>("T1", 0, "K201", "S", 100, "NOK");
        s->terminalClientDidReceiveTransaction(*s->terminalClient(), transaction);
        // This status report is the sole difference between the two passes: without it the
        // cancellation gives 4, with it 1.
        if (answered) s->terminalClientDidReportTransactionStatusForTransaction(*s->terminalClient(), 1, transaction);
        s->terminalClientDidReceiveCancellationRequestForTransactionId(*s->terminalClient(), std::string("T1"));
        EXPECT_EQ(coordinator.reasons, (std::vector<uint64_t>{answered ? 1u : 4u}));
    }
    // A disconnection of a payment already failed or cancelled by the user is not reported.
    for (int64_t state : {30, 34}) {
        coordinator.reasons.clear();
        AppDelegate::sharedDelegate().objExternalPaymentRequest =
            P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(state, nullptr);
        auto s = session();
        s->terminalClientDidDisconnectWithReasonError(*s->terminalClient(), 0, nullptr);
        EXPECT_TRUE(coordinator.reasons.empty()) << state;
    }
}

// Scenario 1 of the simulated mode: tap, connection, amount; the adapter starts the
// transaction with a vibration, makes the pending payment (29) and takes the amount (27); with
// nobody logged in it waits for the login before asking the service.
TEST_F(TerminalAdapterTest, TapConnectionAndAmountMakeThePendingPayment) {
    facade->setScenario(TKMockScenario::createScenarioWithType(1));
    adapter->startActiveScan();
    ASSERT_TRUE(facade->currentSession());
    // Simulated time moves only through these calls. By 2.5 s the terminal must have been
    // announced exactly once; the amount is checked after one more second, at 3.5 s.
    plat::Clock::advance(2.5);
    ASSERT_EQ(coordinator.available.size(), 1u);
    EXPECT_EQ(coordinator.available[0]->merchant->merchantId, "merchant1");
    const auto played = plat::devices::AudioServices::playedSystemSounds();
    EXPECT_NE(std::find(played.begin(), played.end(), 4095u), played.end());
    plat::Clock::advance(1.0);
    auto pending = AppDelegate::sharedDelegate().objExternalPaymentRequest;
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->merchantTransactionType, 27);
    EXPECT_EQ(pending->transaction->tovanTransactionId, "1234");
    EXPECT_EQ(pending->transaction->amount, "9900");
    // Both counters only grow, so a zero sum proves that neither callback came.
    EXPECT_EQ(coordinator.transactions + coordinator.errors, 0);

    // A cancel before the login: the terminal hears the user's cancel (status 5).
    bool completed = false;
    adapter->updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(
        0, true, [&](InStoreBaseAdapter&, std::shared_ptr<Response> reply) {
            completed = true;
            EXPECT_FALSE(reply);
        });
    // The clock is not advanced after the call, so the handler must have run before it returned.
    // The flag also proves that the check inside the handler was reached.
    EXPECT_TRUE(completed);
    auto reported = std::dynamic_pointer_cast<TKTransactionStatusReportedEvent>(facade->currentSession()->lastEvent());
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->status, 5);
}

// State 32 delays the new detection by about five seconds: still the old session at 4.9 s, a
// different one at 5.1 s. State 31 restarts with no delay.
TEST_F(TerminalAdapterTest, DetectionRestartsAfterASessionEnds) {
    AppDelegate::sharedDelegate().isBlueToothOn = true;
    for (bool approved : {true, false}) {
        SCOPED_TRACE(approved);
        adapter->paymentInfo = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(approved ? 32 : 31, nullptr);
        auto s = session();
        s->endSession();
        // Taken after the session ends, so for state 31 the replacement must appear during the
        // zero-length advance, not inside the call that ends the session.
        const auto before = facade->currentSession();
        plat::Clock::advance(approved ? 4.9 : 0.0);
        if (approved) {
            EXPECT_EQ(facade->currentSession(), before);
            plat::Clock::advance(0.2);
        }
        EXPECT_NE(facade->currentSession(), before);
    }
    // With in-store payment off nothing restarts.
    plat::UserDefaults::standard().setObject("InstorePayValue", "0");
    auto s = session();
    // Taken before the end this time, so even an immediate restart would be noticed. Six seconds
    // also outlasts the five-second delay above.
    const auto before = facade->currentSession();
    s->endSession();
    plat::Clock::advance(6.0);
    EXPECT_EQ(facade->currentSession(), before);
}

TEST(InStoreBaseAdapterTest, AbstractOperationsRaise) {
    InStoreBaseAdapter base;
    try {
        base.startActiveScan();
        // Reached only if the call returns normally; it records the failure and leaves the test.
        FAIL() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.name, plat::kInvalidArgumentException);
        EXPECT_NE(e.reason.find("-[InStoreBaseAdapter startActiveScan] must be overridden in a subclass/category"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace tovan
