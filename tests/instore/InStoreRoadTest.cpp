// The in-store road end to end: the logged-in app, Tovan Kaffebar's simulated terminal placed
// on the radio and joined over the in-memory link, and the local service's in-store world.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instore/terminal/TKConfig.h"
#include "instore/terminal/TKFacade.h"
#include "instore/terminal/TKTerminalBeaconMonitor.h"
#include "instore/terminal/TKTerminalConnection.h"
#include "instore/terminal/TKVendorInfo.h"
#include "merchant/P2bPaymentDetailViewController.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "p2p/D3SecureVerifyViewController.h"
#include "platform/devices/LocationManager.h"
#include "platform/notify/UserNotificationCenter.h"
#include "service/routes/MerchantRoutes.h"
#include "service/devices/SimulatedTerminals.h"
#include "tests/onboarding/PinFixture.h"
#include "tests/support/InMemoryTerminalLink.h"
#include "tests/support/TovanTest.h"

namespace tovan::test {
namespace {

constexpr const char* kRoadTerminal = "Tovan Kaffebar";
constexpr const char* kRoadDetails = "v1/payment/request/details";
constexpr const char* kRoadApprove = "v1/payment/instore/terminal/approve";
constexpr const char* kRoadLockedDetails = "v1/payment/instore/terminal/lockscreen/requestdetails";
constexpr const char* kRoadLockedApprove = "v1/payment/instore/terminal/lockscreen/approve";
constexpr const char* kRoadLockedUpdate = "v1/payment/instore/terminal/lockscreen/updatetransaction";

class InStoreRoadTest : public PinTest {
protected:
    void SetUp() override {
        PinTest::SetUp();
        // The phone logged in before: it holds the alias it gives the terminals.
        Utils::setAliasProfileIdKeychain(service::OperatorWorld::aliasProfileId(service().world().user()));
        plat::devices::LocationManager::setAuthorizationStatus(plat::devices::AuthorizationStatus::AuthorizedAlways);
        useInMemoryTerminalLink();
    }
    void TearDown() override {
        TKTerminalConnection::setFactory(nullptr);
        notifications().setDeviceLocked(false);
        PinTest::TearDown();
    }
    static plat::notify::UserNotificationCenter& notifications() {
        return plat::notify::UserNotificationCenter::currentNotificationCenter();
    }
    static service::TerminalEngine& terminal() { return *service::SimulatedTerminals::shared().find(kRoadTerminal); }

    void logIn() {
        ASSERT_NO_FATAL_FAILURE(launchRegistered());
        auto screen = pinScreen();
        typePin("1357");
        finishLogin(screen);
        ASSERT_EQ(topIdentifier(), "HomeTabBarController");
    }
    // Lets the seconds pass on the manual clock, with what the service answers meanwhile.
    void pass(double seconds) {
        for (double done = 0; done < seconds; done += 0.1) {
            plat::Clock::advance(0.1);
            settle();
        }
    }
    // The phone at the counter, where the cashier keys the amount.
    void atTheCounterWith(uint64_t oere) {
        service::SimulatedTerminals::shared().place(kRoadTerminal, true);
        pass(1.0);
        terminal().keyAmount(oere);
        pass(1.0);
    }
    // The operator's own record of the payment, as a details route answers it to the person.
    plat::Json operatorRecord(const std::string& route, const std::string& id) {
        const auto reply = service().answer({"POST", service::kP2BBasePath, route, "",
                                             {{"Authorization", "Token " + Utils::getAuthToken()}},
                                             plat::Json{{"transactionInfo", {{"tovanTransactionId", id}}}}.dump(), nullptr});
        return plat::Json::parse(reply.body)["result"]["transactionInfo"];
    }
    static int64_t state() {
        const auto& pending = AppDelegate::sharedDelegate().objExternalPaymentRequest;
        return pending ? pending->merchantTransactionType : -1;
    }
    // Lets time pass until the pending payment is in the state (at most 10 s on the clock), with
    // a bounded real wait for what other threads post meanwhile.
    void reach(int64_t wanted) {
        for (int step = 0; step < 100 && state() != wanted; ++step) {
            pass(0.1);
            runMainUntil([wanted] { return state() == wanted; }, 0.2);
        }
        settle();
    }
    static std::string newestCategory() {
        const auto delivered = notifications().deliveredNotifications();
        return delivered.empty() ? "(none)" : delivered.back().request.content.categoryIdentifier;
    }
    static plat::notify::Notification newest() { return notifications().deliveredNotifications().back(); }
    // The phone is locked in a pocket when it reaches the counter.
    void lockThePhone() {
        application->enterBackground();
        notifications().setDeviceLocked(true);
        settle();
    }
    // Held against the terminal in the background until the amount is offered on the lock screen.
    void amountOfferedOnTheLockScreen(uint64_t oere) {
        service::SimulatedTerminals::shared().place(kRoadTerminal, true);
        // The signal's moving average falls below the tap distance within a few seconds; the
        // tap waits for the notification settings, which the centre answers from its own thread.
        reach(29);
        ASSERT_EQ(state(), 29);
        ASSERT_EQ(newestCategory(), "CANCEL_AMOUNT_AMOUNT");
        EXPECT_EQ(newest().request.content.title, "INSTORE_CONNECTED_TITLE");
        terminal().keyAmount(oere);
        reach(33);
        ASSERT_EQ(state(), 33);
        ASSERT_EQ(newestCategory(), "INSTORE_LOCK_SCREEN_PAYMENT_BACKGROUND");
    }
};

// With the app in front: connected (29), the amount confirmed by the service (27), paid (32),
// the receipt (36); the terminal hears result 1 once the service has the payment, and foreground
// detection runs again 5 s after the session ended.
TEST_F(InStoreRoadTest, ForegroundPaymentGoesFromConnectedToTheReceipt) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    service::SimulatedTerminals::shared().place(kRoadTerminal, true);
    pass(1.0);
    ASSERT_EQ(state(), 29);
    auto screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->transactionInProcess, AppDelegate::sharedDelegate().objExternalPaymentRequest)
        << "the screen shows the terminal's payment";

    terminal().keyAmount(8900);
    pass(1.0);
    EXPECT_EQ(state(), 27);
    EXPECT_EQ(requestsTo(kRoadDetails), 1u);
    screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->transactionInProcess->transaction->amount, "89.00");
    const std::string id = terminal().transactionId();
    EXPECT_EQ(service::instorePaymentApproved(id), false);

    screen->btnPayClickTouchUpInsight();
    pass(1.0);
    EXPECT_EQ(service::instorePaymentApproved(id), true);
    EXPECT_EQ(terminal().resultSent(), 1);
    EXPECT_TRUE(terminal().violations().empty());
    pass(1.0);
    auto receipt = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(presentedPayment());
    ASSERT_TRUE(receipt);
    EXPECT_EQ(state(), 36);

    // The session has ended with the payment approved: detection comes back 5 s later, not before.
    service::SimulatedTerminals::shared().move(kRoadTerminal, false);
    auto facade = TKFacade::sharedInstance();
    ASSERT_TRUE(facade);
    EXPECT_FALSE(facade->terminalTapDetector()->isDetecting());
    pass(2.5);
    EXPECT_FALSE(facade->terminalTapDetector()->isDetecting()) << "not yet";
    pass(3.0);
    EXPECT_TRUE(facade->terminalTapDetector()->isDetecting());
}

// The phone is left on the counter after paying: detection comes back, but the terminal it just
// paid at does not connect again, so the receipt stays. Taken across the shop and brought back,
// the phone connects for the next payment; cancelled on the phone, that one does not come back
// either while the phone stays.
TEST_F(InStoreRoadTest, APhoneLeftAtTheTerminalKeepsItsReceiptAndItsCancel) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    auto& terminals = service::SimulatedTerminals::shared();
    terminals.place(kRoadTerminal, true);
    pass(1.0);
    ASSERT_EQ(state(), 29);
    terminal().keyAmount(8900);
    pass(1.0);
    ASSERT_EQ(state(), 27);
    auto screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    screen->btnPayClickTouchUpInsight();
    pass(2.0);
    ASSERT_EQ(terminal().resultSent(), 1);
    const auto receipt = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(presentedPayment());
    ASSERT_TRUE(receipt);
    auto facade = TKFacade::sharedInstance();
    ASSERT_TRUE(facade);

    pass(15.0);
    EXPECT_TRUE(facade->terminalTapDetector()->isDetecting());
    EXPECT_FALSE(terminals.device(kRoadTerminal)->isConnected());
    EXPECT_EQ(presentedPayment().get(), receipt.get()) << "the receipt stays";
    EXPECT_EQ(state(), 36);

    terminals.move(kRoadTerminal, false);
    pass(1.0);
    terminals.move(kRoadTerminal, true);
    pass(3.0);
    ASSERT_EQ(state(), 29) << "back at the counter: the next payment";
    screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    screen->cancelInstoreTransaction();
    pass(0.5);
    for (const auto& shown : plat::ui::Application::sharedApplication().visibleAlerts()) {
        const auto buttons = shown->shownButtonTitles();
        const auto yes = std::find(buttons.begin(), buttons.end(), "YES_TEXT");
        if (yes != buttons.end()) shown->tapShownButton(static_cast<size_t>(yes - buttons.begin()));
    }
    pass(1.0);
    ASSERT_EQ(state(), 34);
    pass(10.0);
    EXPECT_TRUE(facade->terminalTapDetector()->isDetecting());
    EXPECT_FALSE(terminals.device(kRoadTerminal)->isConnected());
    EXPECT_EQ(presentedPayment().get(), screen.get()) << "the cancelled payment stays";
    EXPECT_EQ(state(), 34);
}

// Above what the card's issuer lets through unchecked, the shop's payment goes through 3-D
// Secure: the terminal waits while the issuer's page is open and hears result 1 only after the
// authenticate has paid it.
TEST_F(InStoreRoadTest, ThreeDSecureInAShopHoldsTheTerminalUntilTheCheckPassed) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    service::SimulatedTerminals::shared().place(kRoadTerminal, true);
    pass(1.0);
    ASSERT_EQ(state(), 29);
    const int64_t oere = (service::OperatorWorld::kSecureValidationKroner + 1000) * 100;
    terminal().keyAmount(static_cast<uint64_t>(oere));
    pass(1.0);
    ASSERT_EQ(state(), 27);
    auto screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    screen->btnPayClickTouchUpInsight();
    pass(0.5);
    waitFor([this] {
        auto page = std::dynamic_pointer_cast<D3SecureVerifyViewController>(presentedPayment());
        return page && page->webView && !page->webView->URL().empty() && !page->webView->isLoading();
    });
    const std::string id = terminal().transactionId();
    EXPECT_EQ(service::instorePaymentApproved(id), false) << "held for the issuer's check";
    EXPECT_EQ(terminal().statusReceived(), std::nullopt) << "the terminal waits";
    pass(1.0);  // the person reads the page
    ASSERT_TRUE(driver.tap("Complete")) << driver.lastError;
    waitFor([this] { return requestsTo("v1/payment/instore/terminal/authenticate") == 1; });
    pass(1.0);
    EXPECT_EQ(service::instorePaymentApproved(id), true);
    EXPECT_EQ(terminal().resultSent(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<P2bPaymentDetailViewController>(presentedPayment()));
}

// The cashier cancels while the amount is on the screen: the screen tells the service alone
// ("ECR_CANCEL"), and the service's world declines the payment, so it can no longer be paid.
TEST_F(InStoreRoadTest, CashiersCancelDeclinesThePaymentAtTheService) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    atTheCounterWith(8900);
    ASSERT_EQ(state(), 27);
    const std::string id = terminal().transactionId();
    terminal().cancelTransaction();
    service::SimulatedTerminals::shared().move(kRoadTerminal, false);  // the phone leaves the counter
    pass(1.0);
    EXPECT_EQ(state(), 31);
    const auto updates = requestsAt("v1/payment/instore/terminal/updatetransaction");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(plat::Json::parse(updates[0].body)["transactionInfo"]["updateFor"], "ECR_CANCEL");
    const auto details = operatorRecord("v1/payment/request/details", id);
    EXPECT_EQ(details["tovanTransactionStatus"], 7);
    EXPECT_EQ(details["updateFor"], "ECR_CANCEL");
}

// The cashier gives up on the terminal just after the operator paid the person's approve, before
// the phone's answer reached the terminal: the money is taken, so the terminal answers paid
// (result 1), the phone shows the receipt, and the operator's record stays paid, ended by
// nobody.
TEST_F(InStoreRoadTest, CashiersCancelAfterTheOperatorPaidEndsInTheReceipt) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    atTheCounterWith(8900);
    ASSERT_EQ(state(), 27);
    auto screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    const std::string id = terminal().transactionId();
    // The operator's own approve pays; its answer is held on the way back to the phone until
    // the cashier has given up.
    struct Held {
        std::mutex mutex;
        std::condition_variable changed;
        bool paid = false, released = false;
        void release() {
            std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
    };
    auto held = std::make_shared<Held>();
    struct Releaser {
        std::shared_ptr<Held> held;
        ~Releaser() { held->release(); }
    } releaser{held};
    const service::Handler approve = service().route(kRoadApprove);
    ASSERT_TRUE(approve);
    service().setRoute(kRoadApprove, [approve, held](const service::Request& request) {
        service::Reply reply = approve(request);
        std::unique_lock lock(held->mutex);
        held->paid = true;
        held->changed.notify_all();
        held->changed.wait(lock, [&] { return held->released; });
        return reply;
    });
    screen->btnPayClickTouchUpInsight();
    const auto paid = [held] {
        std::lock_guard lock(held->mutex);
        return held->paid;
    };
    // (Without settling: the held answer keeps its transfer running.)
    for (int step = 0; step < 50 && !paid(); ++step) {
        plat::Clock::advance(0.1);
        runMainUntil(paid, 0.2);
    }
    ASSERT_TRUE(paid());
    ASSERT_EQ(service::instorePaymentApproved(id), true) << "paid at the operator";
    ASSERT_EQ(terminal().statusReceived(), std::nullopt) << "the phone has not answered the terminal yet";

    terminal().cancelTransaction();
    held->release();
    EXPECT_EQ(terminal().resultSent(), 1) << "the terminal asks the operator and answers paid";
    service::SimulatedTerminals::shared().move(kRoadTerminal, false);
    pass(2.0);
    EXPECT_TRUE(std::dynamic_pointer_cast<P2bPaymentDetailViewController>(presentedPayment())) << "the receipt";
    EXPECT_EQ(state(), 36);
    const auto details = operatorRecord("v2/merchant/transaction/details", id);
    EXPECT_EQ(details["tovanTransactionStatus"], 3);
    EXPECT_EQ(details["statusText"], "Paid");
    EXPECT_FALSE(details.contains("updateFor")) << "nothing cancelled";
}

// The cashier keys the next amount after a payment; the phone, taken across the shop and back,
// connects for it and offers it. The cashier then cancels: within a second the screen says so,
// offers no "Pay now", and nothing is paid.
TEST_F(InStoreRoadTest, CashiersCancelAfterThePhoneCameBackWithANewAmountEndsTheScreen) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    auto& terminals = service::SimulatedTerminals::shared();
    atTheCounterWith(8900);
    auto screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    screen->btnPayClickTouchUpInsight();
    pass(2.0);
    ASSERT_EQ(terminal().resultSent(), 1);
    ASSERT_TRUE(std::dynamic_pointer_cast<P2bPaymentDetailViewController>(presentedPayment()));

    pass(6.0);  // detection is back 5 s after an approved payment's session ended
    terminal().keyAmount(5000);
    terminals.move(kRoadTerminal, false);
    pass(1.0);
    terminals.move(kRoadTerminal, true);
    reach(27);
    ASSERT_EQ(state(), 27);
    screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->transactionInProcess, AppDelegate::sharedDelegate().objExternalPaymentRequest);
    ASSERT_FALSE(screen->btnPay->hidden);
    const std::string id = terminal().transactionId();

    terminal().cancelTransaction();
    pass(1.0);
    EXPECT_EQ(state(), 31);
    screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->btnPay->hidden) << "no Pay now for a payment the terminal ended";
    EXPECT_FALSE(screen->paymentFailureView->hidden);
    EXPECT_EQ(screen->paymentFailureReason->text(), "PAYMENT_CANCELLED_TEXT");
    EXPECT_EQ(service::instorePaymentApproved(id), false);
}

// The cashier cancels 30 kr and keys 15 kr; the person reads why, taps to continue (the shop's
// history opens) and holds the phone to the terminal again, never having left the counter: the
// phone connects for the 15 kr, shows it and pays it; the 30 kr is never paid. Left lying there
// untouched, the phone would have kept the failure on its screen.
TEST_F(InStoreRoadTest, AfterTheCashiersCancelThePhoneHeldAgainPaysTheAmountKeyedLast) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    auto& terminals = service::SimulatedTerminals::shared();
    atTheCounterWith(3000);
    ASSERT_EQ(state(), 27);
    const std::string cancelled = terminal().transactionId();
    terminal().cancelTransaction();
    pass(3.0);
    ASSERT_EQ(state(), 31);
    EXPECT_FALSE(terminals.device(kRoadTerminal)->isConnected()) << "the failure stays while nobody touches the phone";

    ASSERT_TRUE(driver.tap("failure")) << driver.lastError;
    terminal().keyAmount(1500);
    terminals.place(kRoadTerminal, true);  // held there again
    reach(27);
    ASSERT_EQ(state(), 27);
    auto screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->transactionInProcess->transaction->amount, "15.00");
    const std::string next = terminal().transactionId();
    ASSERT_NE(next, cancelled);
    screen->btnPayClickTouchUpInsight();
    pass(2.0);
    EXPECT_EQ(terminal().resultSent(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<P2bPaymentDetailViewController>(presentedPayment()));
    EXPECT_EQ(service::instorePaymentApproved(next), true);
    EXPECT_EQ(service::instorePaymentApproved(cancelled), false) << "nothing paid twice";
    EXPECT_EQ(requestsTo(kRoadApprove), 1u);
}

// After a paid payment the phone, taken across the shop and back, connects to the same terminal
// again and pays the next amount there: two payments, each paid once.
TEST_F(InStoreRoadTest, ASecondPaymentAtTheSameTerminalAfterAPaidOneGoesThrough) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    auto& terminals = service::SimulatedTerminals::shared();
    atTheCounterWith(8900);
    std::vector<std::string> paid;
    for (;;) {
        SCOPED_TRACE(paid.size());
        ASSERT_EQ(state(), 27);
        auto screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
        ASSERT_TRUE(screen);
        paid.push_back(terminal().transactionId());
        screen->btnPayClickTouchUpInsight();
        pass(2.0);
        ASSERT_EQ(terminal().resultSent(), 1);
        ASSERT_TRUE(std::dynamic_pointer_cast<P2bPaymentDetailViewController>(presentedPayment()));
        if (paid.size() == 2) break;
        pass(6.0);  // detection is back 5 s after an approved payment's session ended
        terminals.move(kRoadTerminal, false);
        pass(3.0);
        terminals.move(kRoadTerminal, true);
        reach(29);
        ASSERT_EQ(state(), 29) << "connected again";
        terminal().keyAmount(4550);
        reach(27);
    }
    EXPECT_NE(paid[0], paid[1]);
    EXPECT_EQ(requestsTo(kRoadApprove), 2u);
    for (const auto& id : paid) EXPECT_EQ(operatorRecord(kRoadDetails, id)["tovanTransactionStatus"], 3) << id;
    EXPECT_TRUE(terminal().violations().empty());
}

// The terminal is taken away while its amount waits for the phone and another is put in its
// place: the phone says the payment ended, the operator ends it, and the next payment at the new
// terminal goes through; the first is never paid.
TEST_F(InStoreRoadTest, ATerminalReplacedMidPaymentEndsItAndTheNextOneGoesThrough) {
    TKTerminalConnection::setFactory(nullptr);  // over the radio, which the terminal leaves
    ASSERT_NO_FATAL_FAILURE(logIn());
    auto& terminals = service::SimulatedTerminals::shared();
    atTheCounterWith(8900);
    ASSERT_EQ(state(), 27);
    const std::string first = terminal().transactionId();
    terminals.remove(kRoadTerminal);
    pass(1.0);
    EXPECT_EQ(state(), 31);
    auto screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->btnPay->hidden);
    EXPECT_FALSE(screen->paymentFailureView->hidden);
    EXPECT_EQ(screen->paymentFailureReason->text(), "ECR_CONNECTION_LOST_TEXT") << "the link went down, nobody cancelled";
    EXPECT_EQ(service::instorePaymentApproved(first), false);

    pass(11.0);  // longer than a held terminal may go unheard
    atTheCounterWith(8900);
    reach(27);
    ASSERT_EQ(state(), 27);
    const std::string second = terminal().transactionId();
    ASSERT_NE(second, first);
    screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    screen->btnPayClickTouchUpInsight();
    pass(2.0);
    EXPECT_EQ(terminal().resultSent(), 1);
    EXPECT_EQ(service::instorePaymentApproved(second), true);
    EXPECT_EQ(service::instorePaymentApproved(first), false) << "nothing paid twice";
    EXPECT_EQ(operatorRecord(kRoadDetails, first)["tovanTransactionStatus"], 7);
}

// With the phone locked: the pay action waits for the unlock, pays from the lock screen with a
// proof the service accepts and offers the receipt; the cancel action ends the next payment
// with "USER_CANCEL" at the service and a cancel at the terminal.
TEST_F(InStoreRoadTest, LockScreenPaysAndCancels) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    lockThePhone();
    ASSERT_NO_FATAL_FAILURE(amountOfferedOnTheLockScreen(8900));
    const std::string paid = terminal().transactionId();
    ASSERT_TRUE(notifications().simulateResponse(newest().request.identifier, "PAY_ACTION_LOCK_SCREEN_BACKGROUND"));
    pass(0.5);
    EXPECT_EQ(requestsTo(kRoadLockedApprove), 0u) << "the pay action waits for the unlock";
    service::SimulatedTerminals::shared().move(kRoadTerminal, false);
    notifications().setDeviceLocked(false);
    pass(1.0);
    EXPECT_EQ(requestsTo(kRoadLockedApprove), 1u);
    EXPECT_EQ(service::instorePaymentApproved(paid), true);
    EXPECT_EQ(terminal().resultSent(), 1);
    EXPECT_EQ(newestCategory(), "VIEW_RECEIPT");
    EXPECT_EQ(newest().request.content.title, "INSTORE_PAID_TITLE");
    EXPECT_EQ(newest().request.content.userInfo["transactionId"], paid);

    // The next payment at the counter, cancelled from the lock screen.
    notifications().setDeviceLocked(true);
    ASSERT_NO_FATAL_FAILURE(amountOfferedOnTheLockScreen(4500));
    const std::string cancelled = terminal().transactionId();
    ASSERT_NE(cancelled, paid);
    ASSERT_TRUE(notifications().simulateResponse(newest().request.identifier, "CANCEL_ACTION_LOCK_SCREEN_BACKGROUND"));
    service::SimulatedTerminals::shared().move(kRoadTerminal, false);
    notifications().setDeviceLocked(false);
    pass(1.0);
    const auto updates = requestsAt(kRoadLockedUpdate);
    ASSERT_EQ(updates.size(), 1u);
    const plat::Json body = plat::Json::parse(updates[0].body);
    EXPECT_EQ(body["transactionInfo"]["updateFor"], "USER_CANCEL");
    EXPECT_EQ(body["transactionInfo"]["amount"], "4500");
    EXPECT_EQ(service::instorePaymentApproved(cancelled), false);
    EXPECT_EQ(terminal().statusReceived(), 5) << "the terminal is told the user cancelled";
    EXPECT_EQ(state(), 34);
    EXPECT_EQ(newest().request.content.body, "PAYMENT_CANCELBYUSER_TEXT");
}

// The cashier's cancelled payment is left on the screen; the next payment is paid from the lock
// screen. Its "View receipt" closes the failure first and then opens that payment's receipt,
// and the purchases list, seen earlier, holds the payment when it is next shown.
TEST_F(InStoreRoadTest, ViewReceiptAfterALockScreenPaymentOpensItOverAnEarlierFailure) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_TRUE(driver.selectSegment("PURCHASES_SEGMENT_TEXT")) << driver.lastError;
    pass(1.0);
    ASSERT_TRUE(driver.selectSegment("DUE_PAYMENT_SEGMENT_TEXT")) << driver.lastError;
    pass(1.0);
    atTheCounterWith(8900);
    terminal().cancelTransaction();
    service::SimulatedTerminals::shared().move(kRoadTerminal, false);
    pass(1.0);
    ASSERT_EQ(state(), 31);
    ASSERT_TRUE(std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment()));

    lockThePhone();
    ASSERT_NO_FATAL_FAILURE(amountOfferedOnTheLockScreen(3300));
    const std::string paid = terminal().transactionId();
    ASSERT_TRUE(notifications().simulateResponse(newest().request.identifier, "PAY_ACTION_LOCK_SCREEN_BACKGROUND"));
    service::SimulatedTerminals::shared().move(kRoadTerminal, false);
    notifications().setDeviceLocked(false);
    pass(1.0);
    ASSERT_EQ(newestCategory(), "VIEW_RECEIPT");

    testing::internal::CaptureStderr();
    ASSERT_TRUE(notifications().simulateResponse(newest().request.identifier, "VIEW_RECEIPT_TOVAN"));
    settle();
    application->enterForeground();
    pass(3.0);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings.find("attempt to present"), std::string::npos) << warnings;
    auto receipt = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(presentedPayment());
    ASSERT_TRUE(receipt) << driver.screenText();
    ASSERT_TRUE(receipt->transactionBMO && receipt->transactionBMO->transaction);
    EXPECT_EQ(receipt->transactionBMO->transaction->tovanTransactionId, paid);

    ASSERT_TRUE(driver.tap("PAYMENT_DONE_BUTTON_TEXT")) << driver.lastError;
    pass(1.0);
    ASSERT_TRUE(driver.selectSegment("PURCHASES_SEGMENT_TEXT")) << driver.lastError;
    for (int step = 0; step < 50 && driver.screenText().find("kr 33,00") == std::string::npos; ++step) pass(0.1);
    EXPECT_NE(driver.screenText().find("kr 33,00"), std::string::npos) << driver.screenText();
}

// Pay is chosen on the lock screen and waits for the unlock; meanwhile the cashier cancels. The
// unlock shows the payment cancelled, and neither the service nor the terminal is told of a
// payment.
TEST_F(InStoreRoadTest, LockScreenPayAfterTheCashiersCancelPaysNothing) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    lockThePhone();
    ASSERT_NO_FATAL_FAILURE(amountOfferedOnTheLockScreen(8900));
    const std::string id = terminal().transactionId();
    ASSERT_TRUE(notifications().simulateResponse(newest().request.identifier, "PAY_ACTION_LOCK_SCREEN_BACKGROUND"));
    terminal().cancelTransaction();
    service::SimulatedTerminals::shared().move(kRoadTerminal, false);  // the person walks away
    reach(31);
    ASSERT_EQ(state(), 31);
    notifications().setDeviceLocked(false);
    pass(1.0);
    EXPECT_EQ(requestsTo(kRoadLockedApprove), 0u);
    EXPECT_EQ(service::instorePaymentApproved(id), false);
    EXPECT_NE(terminal().resultSent(), 1);
    EXPECT_EQ(state(), 31);
    EXPECT_EQ(newest().request.content.body, "PAYMENT_CANCELLED_TEXT");
    EXPECT_EQ(newest().request.content.userInfo["transactionId"], id);
    for (const auto& shown : notifications().deliveredNotifications())
        EXPECT_NE(shown.request.content.categoryIdentifier, "VIEW_RECEIPT") << shown.request.content.body;
}

// A terminal whose transaction id holds quotes: the lock-screen body keeps it inside its string,
// so the service sees one "amount" and finds the transaction by the whole id.
TEST_F(InStoreRoadTest, QuotedTransactionIdStaysInsideTheLockScreenBody) {
    const std::string quoted = "T\"9\",\"amount\":\"1";
    terminal().openTransaction = [quoted](const service::TerminalEngine::Opening& opening) {
        return service::openInstoreTransaction(
            {opening.merchantId, opening.terminal, opening.userId, static_cast<int64_t>(opening.amountInOere), quoted});
    };
    ASSERT_NO_FATAL_FAILURE(logIn());
    lockThePhone();
    ASSERT_NO_FATAL_FAILURE(amountOfferedOnTheLockScreen(8900));
    EXPECT_EQ(terminal().transactionId(), quoted);
    const auto details = requestsAt(kRoadLockedDetails);
    ASSERT_EQ(details.size(), 1u);
    const std::string& text = details[0].body;
    size_t amounts = 0;
    for (auto at = text.find("\"amount\""); at != std::string::npos; at = text.find("\"amount\"", at + 1)) ++amounts;
    EXPECT_EQ(amounts, 1u) << text;
    const plat::Json body = plat::Json::parse(text);
    EXPECT_EQ(body["transactionInfo"]["tovanTransactionId"], quoted);
    EXPECT_EQ(body["transactionInfo"]["amount"], "8900");
    EXPECT_EQ(newest().request.content.userInfo["transactionId"], quoted) << "the service answered the details";
}

// The beacon monitor reports "outside" as soon as it starts; the detection the app started in
// front must outlive that, while a beacon-started detection still ends when the phone leaves.
class RoadDetectionTest : public TovanTest {};

TEST_F(RoadDetectionTest, BeaconExitEndsOnlyTheDetectionABeaconStarted) {
    using plat::devices::LocationManager;
    LocationManager::setAuthorizationStatus(plat::devices::AuthorizationStatus::AuthorizedAlways);
    TKFacade::initWithConfig(TKConfig::configWithVendorInfo(TKVendorInfo::fromSettings()));
    auto facade = TKFacade::sharedInstance();
    facade->setEnableBackgroundSession(true);
    facade->startForegroundSession();
    plat::Clock::advance(0.5);
    EXPECT_TRUE(facade->terminalTapDetector()->isDetecting()) << "outside the region from the start";

    auto& application = plat::ui::Application::sharedApplication();
    facade->endForegroundSession();
    application.enterBackground();
    LocationManager::setInsideBeaconRegion(TKTerminalBeaconMonitor::kProximityUUID, true);
    plat::Clock::advance(0.5);
    ASSERT_FALSE(facade->isExplicitlyStartedSession());
    ASSERT_TRUE(facade->terminalTapDetector()->isDetecting());
    LocationManager::setInsideBeaconRegion(TKTerminalBeaconMonitor::kProximityUUID, false);
    plat::Clock::advance(0.5);
    EXPECT_FALSE(facade->terminalTapDetector()->isDetecting());
}

}  // namespace
}  // namespace tovan::test
