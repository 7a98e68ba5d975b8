#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/net/Response.h"
#include "instore/InStoreBaseAdapter.h"
#include "instore/InStoreWrapper.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "platform/base/RunLoop.h"
#include "platform/notify/UserNotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/InActivityLogout.h"
#include "shell/ShellScreens.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

// The coordinator itself, made the way tests make their doubles.
class BareCoordinator : public InStoreWrapper {};

class InStoreWrapperTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        plat::ui::Application::sharedApplication().becomeActive();
        plat::ui::Application::sharedApplication().enterBackground();
        plat::notify::UserNotificationCenter::currentNotificationCenter().setAuthorizationStatus(
            plat::notify::AuthorizationStatus::Authorized);
    }
    std::shared_ptr<P2BTransactionBMO> payment(int64_t state, bool pin = false) {
        auto merchant = std::make_shared<P2BMerchantInfo>();
        merchant->merchantId = "K201";
        merchant->saleUnitName = "Tovan Kaffebar";
        auto p = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(state, merchant);
        p->transaction->tovanTransactionId = "T\"1";
        p->transaction->amount = "89";
        p->tovanPinRequired = pin;
        AppDelegate::sharedDelegate().objExternalPaymentRequest = p;
        return p;
    }
    static std::vector<plat::notify::Notification> delivered() {
        plat::Clock::advance(0.0);
        return plat::notify::UserNotificationCenter::currentNotificationCenter().deliveredNotifications();
    }
    BareCoordinator coordinator;
    InStoreBaseAdapter adapter;
};

// The amount notification's category by PIN requirement and lock state; every in-store
// notification goes out under one identifier, so the newest replaces the one before.
TEST_F(InStoreWrapperTest, AmountNotificationCategoryByPinAndLock) {
    struct Case {
        bool pin, locked;
        const char* category;
    };
    for (const Case& c : {Case{false, true, "INSTORE_LOCK_SCREEN_PAYMENT_BACKGROUND"},
                          Case{false, false, "INSTORE_LOCK_SCREEN_PAYMENT_FOREGROUND"},
                          Case{true, true, "INSTORE_LOCK_SCREEN_PAYMENT_FOREGROUND"},
                          Case{true, false, "INSTORE_LOCK_SCREEN_PAYMENT_FOREGROUND"}}) {
        plat::notify::UserNotificationCenter::currentNotificationCenter().setDeviceLocked(c.locked);
        coordinator.transactionAvailableForSDKWithPaymentInfo(adapter, payment(33, c.pin));
        const auto all = delivered();
        ASSERT_FALSE(all.empty());
        const auto& content = all.back().request.content;
        EXPECT_EQ(all.back().request.identifier, "Tovan");
        EXPECT_EQ(content.categoryIdentifier, c.category) << c.pin << c.locked;
        EXPECT_EQ(content.body, "Tovan Kaffebar IS_REQUEST_AMOUNT_TEXT kr 89,00");
        EXPECT_EQ(content.title, "INSTORE_AMOUNT_TITLE");
        EXPECT_EQ(content.userInfo["INSTORE_NOTIFICATION_TYPE"], "TRANSACTION_AVAILABEL");
        EXPECT_EQ(content.userInfo["transactionId"], "T\"1");
        EXPECT_EQ(content.userInfo["action"], "INSTORE_NOTIFICATION_CATEGORY");
    }
    plat::notify::UserNotificationCenter::currentNotificationCenter().setDeviceLocked(false);
}

// A terminal end reaches a running payment only: final states keep their outcome.
TEST_F(InStoreWrapperTest, TerminalEndMovesOnlyRunningPaymentsToFailure) {
    for (int64_t state : {27, 29, 33, 26, 30, 31, 32, 34, 36}) {
        auto p = payment(state);
        coordinator.terminalDisconnectedForSDKDisconnectReason(adapter, 3);
        const bool running = state == 27 || state == 29 || state == 33;
        EXPECT_EQ(p->merchantTransactionType, running ? 31 : state) << state;
        if (running) {
            EXPECT_EQ(p->instoreTransactionCancelReason, 3u);
            ASSERT_FALSE(delivered().empty());
            EXPECT_EQ(delivered().back().request.content.body, "ECR_TIMEOUT_TEXT");
            EXPECT_EQ(delivered().back().request.content.title, "INSTORE_NOT_PAID_TITLE");
        }
    }
}

// Actions that open the application only set a state (and the id); an action over a payment
// that is not in-store replaces it; with no terminal yet approve and cancel still complete.
// (Pay in the app is chosen only for the payment that waits for it: below.)
TEST_F(InStoreWrapperTest, ActionsSetStatesAndForwardersCompleteWithoutTerminal) {
    struct Case {
        const char* identifier;
        int64_t state;
        bool keepsId;
    };
    const Case cases[] = {Case{"CANCEL_ACTION_LOCK_SCREEN_FOREGROUND", 35, true},
                          Case{"VIEW_RECEIPT_TOVAN", 26, true}, Case{"VIEW_INSTORE_PAYMENT_TOVAN", 33, true},
                          Case{"TRANSACTION_FAIL", 30, false}, Case{"TERMINALFAIL", 31, false}, Case{"WAITING_FORAMOUNT", 29, false}};
    for (const Case& c : cases) {
        AppDelegate::sharedDelegate().objExternalPaymentRequest = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(2, nullptr);
        coordinator.handleInstoreNotitifcationWithDicInfo(c.identifier, plat::Json{{"transactionId", "T9"}});
        const auto& p = AppDelegate::sharedDelegate().objExternalPaymentRequest;
        ASSERT_TRUE(p);
        EXPECT_EQ(p->merchantTransactionType, c.state) << c.identifier;
        EXPECT_EQ(p->transaction->tovanTransactionId, c.keepsId ? "T9" : "") << c.identifier;
    }
    // A notification that names no transaction (or an empty one) leaves the payment's own id.
    for (const Case& c : cases) {
        for (const plat::Json& named : {plat::Json::object(), plat::Json{{"transactionId", ""}}, plat::Json{{"transactionId", 7}}}) {
            auto p = payment(33);
            coordinator.handleInstoreNotitifcationWithDicInfo(c.identifier, named);
            EXPECT_EQ(p->merchantTransactionType, c.state) << c.identifier;
            EXPECT_EQ(p->transaction->tovanTransactionId, "T\"1") << c.identifier << " " << named.dump();
        }
    }
    // A notification without a transaction id, and an unknown action, break nothing.
    coordinator.handleInstoreNotitifcationWithDicInfo("VIEW_RECEIPT_TOVAN", plat::Json());
    coordinator.handleInstoreNotitifcationWithDicInfo("SOMETHING_ELSE", plat::Json{{"transactionId", 5}});
    EXPECT_EQ(AppDelegate::sharedDelegate().objExternalPaymentRequest->merchantTransactionType, 26);

    bool approved = false, updated = false, answered = false;
    coordinator.approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
        false, false, [&](std::shared_ptr<Response> reply) { approved = !reply; });
    coordinator.updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(0, true, [&] { updated = true; });
    coordinator.updateTransactionForBackendUpdateTransactionRequiredWithReply(
        0, true, [&](std::shared_ptr<Response> reply) { answered = !reply; });
    EXPECT_TRUE(approved);
    EXPECT_TRUE(updated);
    EXPECT_TRUE(answered);

    // The background cancel ends with the cancelled notification even with no terminal answer.
    payment(33);
    coordinator.handleInstoreNotitifcationWithDicInfo("CANCEL_ACTION_LOCK_SCREEN_BACKGROUND", plat::Json{{"transactionId", "T\"1"}});
    EXPECT_EQ(AppDelegate::sharedDelegate().objExternalPaymentRequest->merchantTransactionType, 34);
    ASSERT_FALSE(delivered().empty());
    EXPECT_EQ(delivered().back().request.content.body, "PAYMENT_CANCELBYUSER_TEXT");
    EXPECT_EQ(delivered().back().request.content.title, "INSTORE_CANCELLED_TITLE");
    EXPECT_EQ(delivered().back().request.content.userInfo["INSTORE_NOTIFICATION_TYPE"], "TRANSACTION_FAIL");
}


// Records the approvals the lock-screen Pay asks for; the service is not asked, so each
// approval ends without a reply.
class ApprovalRecorder : public InStoreWrapper {
public:
    void approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(bool, bool,
                                                                                             ResponseBlock completion) override {
        ++approvals;
        if (completion) completion(nullptr);
    }
    int approvals = 0;
};

// Pay from the lock screen runs, perhaps long after it was chosen, only for the payment that
// still waits for an answer with the notification's transaction; otherwise it says what became
// of that payment, or keeps quiet when another payment waits with a notification of its own.
// Pay chosen to finish in the app follows the same rule: only that payment becomes "pay chosen"
// (28), which the app pays after the login; any other keeps its state, the cashier's cancel too.
TEST_F(InStoreWrapperTest, LockScreenPayPaysOnlyThePaymentThatWaitsForIt) {
    auto owned = std::make_unique<ApprovalRecorder>();
    auto* recorder = owned.get();
    InStoreWrapper::setInstance(std::move(owned));
    struct Case {
        int64_t state;
        uint64_t reason;
        const char* named;  // the notification's transaction id, none for nullptr
        bool approves;      // Pay on the lock screen approves
        const char* body;   // the newest notification afterwards, "" for none
        const char* title;  // its title
        bool chosenInApp;   // Pay in the app leaves the payment in state 28, with no notification
    };
    const Case cases[] = {
        // paid; no terminal here, so no reply
        {33, 0, "T\"1", true, "SERVER_PROCESSING_ERROR", "PAYMENT_FAILED_TEXT", true},
        {27, 0, "T\"1", true, "SERVER_PROCESSING_ERROR", "PAYMENT_FAILED_TEXT", true},
        // chosen in the app before
        {28, 0, "T\"1", false, "REQUEST_ALREADY_SERVED", "INSTORE_NOT_PAID_TITLE", true},
        // the cashier cancelled meanwhile
        {31, 4, "T\"1", false, "PAYMENT_CANCELLED_TEXT", "INSTORE_NOT_PAID_TITLE", false},
        {31, 3, "T\"1", false, "ECR_TIMEOUT_TEXT", "INSTORE_NOT_PAID_TITLE", false},
        {34, 0, "T\"1", false, "PAYMENT_CANCELBYUSER_TEXT", "INSTORE_NOT_PAID_TITLE", false},
        {32, 0, "T\"1", false, "REQUEST_ALREADY_SERVED", "INSTORE_NOT_PAID_TITLE", false},
        {30, 0, "T\"1", false, "REQUEST_ALREADY_SERVED", "INSTORE_NOT_PAID_TITLE", false},
        {29, 0, "T\"1", false, "REQUEST_ALREADY_SERVED", "INSTORE_NOT_PAID_TITLE", false},
        // an older payment's notification
        {31, 4, "T0", false, "REQUEST_ALREADY_SERVED", "INSTORE_NOT_PAID_TITLE", false},
        // another payment waits
        {33, 0, "T0", false, "", "", false},
        {33, 0, nullptr, false, "", "", false},
    };
    auto& center = plat::notify::UserNotificationCenter::currentNotificationCenter();
    for (const char* identifier : {"PAY_ACTION_LOCK_SCREEN_BACKGROUND", "PAY_ACTION_LOCK_SCREEN_FOREGROUND"}) {
        const bool inApp = std::string(identifier) == "PAY_ACTION_LOCK_SCREEN_FOREGROUND";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(identifier) + " " + std::to_string(c.state) + " " + (c.named ? c.named : "(none)"));
            center.removeAllDeliveredNotifications();
            recorder->approvals = 0;
            auto p = payment(c.state);
            p->instoreTransactionCancelReason = c.reason;
            plat::Json info = plat::Json::object();
            if (c.named) info["transactionId"] = c.named;
            recorder->handleInstoreNotitifcationWithDicInfo(identifier, info);
            EXPECT_EQ(recorder->approvals, !inApp && c.approves ? 1 : 0);
            EXPECT_EQ(p->merchantTransactionType, inApp && c.chosenInApp ? 28 : c.state);
            const auto all = delivered();
            EXPECT_EQ(all.empty() ? "" : all.back().request.content.body, inApp && c.chosenInApp ? "" : c.body);
            if (!all.empty()) {
                EXPECT_EQ(all.back().request.content.userInfo["INSTORE_NOTIFICATION_TYPE"], "TRANSACTION_FAIL");
                EXPECT_EQ(all.back().request.content.title, c.title);
            }
        }
    }
    InStoreWrapper::setInstance(nullptr);
}

// The payment screen is not always the top of the key window: a new payment can be presented
// over a receipt's navigation that still stands over the home. The terminal's cancel must reach
// that screen, the one the person sees, within a second, and take its Pay away.
TEST_F(InStoreWrapperTest, TerminalCancelReachesAPaymentScreenPresentedOverAReceipt) {
    auto application = std::make_shared<InActivityLogout>();
    auto home = std::make_shared<plat::ui::ViewController>();
    home->storyboardIdentifier = "HomeTabBarController";
    auto window = installApplication(application, home);
    // Active without the delegate's own start-up, which would replace the home screen.
    application->delegate.reset();
    application->becomeActive();
    application->delegate = AppDelegate::sharedDelegatePointer();
    AppDelegate::sharedDelegate().isUserLogin = true;

    auto receipt = std::make_shared<plat::ui::ViewController>();
    receipt->storyboardIdentifier = "P2bPaymentDetailViewController";
    auto receiptNavigation = plat::ui::NavigationController::initWithRootViewController(receipt);
    window->rootViewController()->presentViewControllerAnimatedCompletion(receiptNavigation, false, nullptr);
    plat::Clock::advance(0.5);
    auto p = payment(27);
    p->transaction->tovanTransactionId.clear();  // nothing for the service to hear here
    auto screen = std::make_shared<P2bProcessPaymentViewController>();
    screen->setTransactionInProcess(p);
    receiptNavigation->presentViewControllerAnimatedCompletion(plat::ui::NavigationController::initWithRootViewController(screen),
                                                               true, nullptr);
    plat::Clock::advance(0.5);
    ASSERT_EQ(AppDelegateExtension::sharedManager().topViewController(), receiptNavigation) << "the screen is one level deeper";
    ASSERT_FALSE(screen->btnPay->hidden);

    coordinator.terminalDisconnectedForSDKDisconnectReason(adapter, 4);  // the cashier's cancel
    plat::Clock::advance(1.0);
    EXPECT_EQ(p->merchantTransactionType, 31);
    EXPECT_TRUE(screen->btnPay->hidden) << "no Pay now for a payment the terminal ended";
    EXPECT_FALSE(screen->paymentFailureView->hidden);
    EXPECT_EQ(screen->paymentFailureReason->text(), "PAYMENT_CANCELLED_TEXT");

    window->rootViewController()->dismissViewControllerAnimatedCompletion(false);
    plat::Clock::advance(0.5);
    window.reset();
    application.reset();
}

}  // namespace
}  // namespace tovan
