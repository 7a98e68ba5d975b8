/*
 * Delivers simulated pushes to a launched application and follows each one to its result: a
 * pending payment on the delegate, a detail request, a payment screen, a reposted notification or
 * a banner. The result depends on whether the application is in front, whether the user is logged
 * in and which action was tapped. A tap in the background only fills the pending slot, and the
 * requests start with the return to the foreground. The tests therefore take small steps in order:
 * drain the run loop, wait for a request to be logged, then advance the virtual clock past the
 * half-second delay before the screen.
 */
#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "p2p/InitiatePaymentViewController.h"
#include "p2p/P2PPaymentInfo.h"
#include "platform/devices/AudioServices.h"
#include "platform/notify/UserNotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Label.h"
#include "ui/UtilsFormatting.h"
#include "service/routes/PushPaymentRoutes.h"
#include "tests/shell/ShellFixture.h"

namespace tovan {
namespace {

using plat::notify::UserNotificationCenter;

// Adds a logged-in start and a reading of the visible alerts to the shell fixture.
class PushPaymentTest : public test::ShellTest {
protected:
    // Launches first and marks the login afterwards. The start time is set to now so that a later
    // return to the foreground counts as within the inactivity period and resumes the payment.
    void loggedIn() {
        launchAndRoute();
        markLoggedIn();
        delegate().startTime = plat::Clock::now();
    }
    std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        // The application's list is filtered by visibility again, so alerts that are listed but
        // not showing are left out.
        for (const auto& a : plat::ui::Application::sharedApplication().visibleAlerts())
            if (a->isVisible()) out.push_back(a->alertMessage());
        return out;
    }
};

TEST_F(PushPaymentTest, MerchantPushInFrontVibratesFetchesTheDetailAndOpensThePaymentHalfASecondLater) {
    loggedIn();
    service::deliverPush(service::merchantRequestPush("P2B", "7001", "Betal Tovan Kaffebar"));
    waitFor([this] { return requestsTo("v1/payment/request/details") == 1; });
    // Compares the whole list, so the push must play exactly one system sound.
    EXPECT_EQ(plat::devices::AudioServices::playedSystemSounds(), std::vector<plat::devices::SystemSoundID>{4095});
    // Keeps its own reference, so the screen's payment can later be compared with this very
    // object.
    auto pending = delegate().objExternalPaymentRequest;
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->merchantTransactionType, 6);
    EXPECT_TRUE(pending->isPaymentProcessStatus);
    // Taking the first entry is valid because the wait above ended only when one request had been
    // logged.
    const auto detail = requestsAt("v1/payment/request/details").front();
    EXPECT_EQ(detail.basePath, service::kP2BBasePath);
    EXPECT_EQ(detail.header("Authorization"), "Token " + Utils::getTokenID());
    EXPECT_EQ(plat::Json::parse(detail.body)["transactionInfo"]["tovanTransactionId"], "7001");
    // The virtual clock has not moved since the request, so the delayed opening cannot have
    // happened yet. The half-second step below is what brings the screen.
    EXPECT_FALSE(presentedPayment());
    plat::Clock::advance(0.5);
    auto screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->transactionInProcess, pending);
    EXPECT_EQ(pending->enumAplicationNavigation, 8);
    EXPECT_EQ(pending->transaction->tovanTransactionStatus, 5);
}

TEST_F(PushPaymentTest, MerchantRequestNoLongerPendingShowsRequestAlreadyServedAndDropsIt) {
    loggedIn();
    // Set before the push arrives, because the detail request goes out as soon as the push is
    // handled.
    service().setCannedReply("v1/payment/request/details",
                             service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}},
                                                   {"result", {{"tovanTransactionStatus", 13}}}}));
    service::deliverPush(service::merchantRequestPush("ECOMM", "7002"));
    waitFor([this] { return requestsTo("v1/payment/request/details") == 1; });
    // Passes the delay after which a payment screen would open, so the missing screen below is a
    // real result and not just an early look.
    plat::Clock::advance(0.5);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"REQUEST_ALREADY_SERVED"});
    EXPECT_FALSE(delegate().objExternalPaymentRequest);
    EXPECT_FALSE(presentedPayment());
}

TEST_F(PushPaymentTest, PushWithoutAnIdSendsNoDetailRequest) {
    loggedIn();
    service::deliverPush(service::merchantRequestPush("P2B", ""));
    // There is no request to wait for, so the clock moves a full second, twice the usual delay,
    // before the zero count is trusted.
    plat::Clock::advance(1);
    settle();
    EXPECT_EQ(requestsTo("v1/payment/request/details"), 0u);
    EXPECT_FALSE(delegate().objExternalPaymentRequest);
}

TEST_F(PushPaymentTest, MerchantPushTappedInTheBackgroundWaitsForTheReturn) {
    loggedIn();
    application->enterBackground();
    // The returned id identifies the delivered notification, and the simulated tap needs it later.
    const auto id = service::deliverPush(service::merchantRequestPush("P2B", "7001"));
    plat::RunLoop::main().drain();
    EXPECT_FALSE(delegate().objExternalPaymentRequest) << "delivered, not yet tapped";
    ASSERT_TRUE(UserNotificationCenter::currentNotificationCenter().simulateResponse(id));
    plat::RunLoop::main().drain();
    // The tap has filled the slot, but the detail is not fetched while the application is in the
    // background. The return below starts it.
    EXPECT_EQ(requestsTo("v1/payment/request/details"), 0u);
    ASSERT_TRUE(delegate().objExternalPaymentRequest);
    EXPECT_EQ(delegate().objExternalPaymentRequest->merchantTransactionType, 6);
    application->enterForeground();
    waitFor([this] { return requestsTo("v1/payment/request/details") == 1; });
    plat::Clock::advance(0.5);
    EXPECT_TRUE(std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment()));
}

// Pushes the application does not act on at once while in front come back as a local
// notification that the platform shows as an alert, although the application asks it to show
// nothing.
TEST_F(PushPaymentTest, PushesRepostedWhileActiveAreShownAsAlerts) {
    using plat::notify::PresentationOptionAlert;
    using plat::notify::PresentationOptionNone;
    using plat::notify::PresentationOptionSound;
    auto& center = UserNotificationCenter::currentNotificationCenter();
    // Returns no value when the identifier was never presented, which differs from being presented
    // with no options. If an identifier occurs more than once, the latest presentation is the one
    // reported.
    auto presentationOf = [&](const std::string& identifier) {
        std::optional<unsigned> options;
        for (const auto& p : center.foregroundPresentations())
            if (p.identifier == identifier) options = p.options;
        return options;
    };
    loggedIn();

    // An invoice in front is not processed; it is shown instead.
    const auto invoice = service::deliverPush(service::merchantRequestPush("INVOICE", "inv-1", "Faktura fra Kaffebar"));
    plat::RunLoop::main().drain();
    EXPECT_EQ(presentationOf(invoice), PresentationOptionNone) << "the push itself is not shown";
    // The reposted notification has the identifier Tovan and not the id of the push, so the two
    // presentations can be looked up separately.
    EXPECT_EQ(presentationOf("Tovan"), PresentationOptionAlert | PresentationOptionSound);
    // An assertion, because the first element is read next and the list must not be empty.
    ASSERT_EQ(center.deliveredNotifications().size(), 1u);
    auto shown = center.deliveredNotifications()[0].request.content;
    EXPECT_EQ(shown.title, "DUEPAYMENT_TEXT");
    EXPECT_EQ(shown.body, "Faktura fra Kaffebar");
    EXPECT_EQ(shown.categoryIdentifier, "INVOICE_REQUEST_PAYMENT");
    EXPECT_FALSE(delegate().objExternalPaymentRequest);

    // A second merchant push while the first one's detail is fetched: the first stays pending.
    center.removeAllDeliveredNotifications();
    service::deliverPush(service::merchantRequestPush("P2B", "7001"));
    waitFor([this] { return requestsTo("v1/payment/request/details") == 1; });
    // Sent once the first detail request is logged but before the clock moves, so the first
    // payment is pending and its screen has not opened.
    service::deliverPush(service::merchantRequestPush("P2B", "7002", "Betal igjen"));
    plat::RunLoop::main().drain();
    ASSERT_EQ(center.deliveredNotifications().size(), 1u);
    shown = center.deliveredNotifications()[0].request.content;
    EXPECT_EQ(shown.body, "Betal igjen");
    // The category follows the kind of push: this one gets the category with both reject and
    // accept, while the invoice above got the one that offers only accept.
    EXPECT_EQ(shown.categoryIdentifier, "REQUEST_PAYMENT_FLOW");
    ASSERT_TRUE(delegate().objExternalPaymentRequest);
    EXPECT_EQ(delegate().objExternalPaymentRequest->transaction->tovanTransactionId, "7001");
}

TEST_F(PushPaymentTest, AcceptedMoneyRequestFetchesItsDetailOnReturnAndOpensTheAmountScreen) {
    loggedIn();
    application->enterBackground();
    const auto id = service::deliverPush(service::moneyRequestPush("R1001", "Per ber om 120 kr"));
    plat::RunLoop::main().drain();
    // The action identifier decides the kind of request: accepting gives type 6, which leads to
    // the amount screen.
    ASSERT_TRUE(UserNotificationCenter::currentNotificationCenter().simulateResponse(id, "ACCEPT_ACTION"));
    plat::RunLoop::main().drain();
    auto request = delegate().objExternalPaymentP2p;
    ASSERT_TRUE(request);
    EXPECT_EQ(request->transactionType, 6);
    EXPECT_EQ(request->transaction->strRequestId, "R1001");
    EXPECT_EQ(requestsTo("chatV01/getUserDetailsV01"), 0u) << "nothing starts in the background";

    application->enterForeground();
    waitFor([this] { return requestsTo("chatV01/getUserDetailsV01") == 1; });
    EXPECT_EQ(plat::Json::parse(requestsAt("chatV01/getUserDetailsV01").front().body)["requestID"], "R1001");
    // The reply reaches the app some time after the service logged the request; the screen
    // follows 0.5 s after the reply.
    waitFor([this] {
        // Advances the clock inside the condition because the arrival of the reply is not known. A
        // single step taken before the reply would pass too early, and the delay starting
        // afterwards would never run out.
        plat::Clock::advance(0.5);
        return presentedPayment() != nullptr;
    });
    auto screen = std::dynamic_pointer_cast<InitiatePaymentViewController>(presentedPayment());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->initiateP2PTransaction, request);
}

TEST_F(PushPaymentTest, RejectedMoneyRequestIsRejectedAndGoesHome) {
    loggedIn();
    application->enterBackground();
    const auto id = service::deliverPush(service::moneyRequestPush("R1001"));
    plat::RunLoop::main().drain();
    // The same push as in the accepting test with the other action, which leads to a rejection
    // request instead of a detail request.
    ASSERT_TRUE(UserNotificationCenter::currentNotificationCenter().simulateResponse(id, "REJECT_ACTION"));
    plat::RunLoop::main().drain();
    application->enterForeground();
    waitFor([this] { return requestsTo("payment/rejectRequestPayment") == 1; });
    // Checked once the rejection has been logged: a rejected request needs no user details and no
    // amount screen, and its slot is emptied.
    EXPECT_EQ(requestsTo("chatV01/getUserDetailsV01"), 0u);
    EXPECT_FALSE(delegate().objExternalPaymentP2p);
    EXPECT_FALSE(presentedPayment());
}

TEST_F(PushPaymentTest, SevenCategoriesWithTheirActionsInOrder) {
    launchAndRoute();
    const auto categories = UserNotificationCenter::currentNotificationCenter().categories();
    std::map<std::string, std::vector<std::string>> actions;
    for (const auto& c : categories) {
        // Collects the actions by category in the order they were registered. A category without
        // actions adds no key here.
        for (const auto& a : c.actions) actions[c.identifier].push_back(a.identifier);
        std::vector<std::string> ids;
        for (const auto& a : c.actions) ids.push_back(a.identifier);
        // Each category must list its own action identifiers, in the same order, as its intent
        // identifiers.
        EXPECT_EQ(c.intentIdentifiers, ids);
    }
    const std::map<std::string, std::vector<std::string>> expected{
        {"REQUEST_PAYMENT_FLOW", {"REJECT_ACTION", "ACCEPT_ACTION"}},
        {"INVOICE_REQUEST_PAYMENT", {"ACCEPT_ACTION"}},
        {"INVOICE_REMINDER", {"ACCEPT_ACTION"}},
        {"CANCEL_AMOUNT_AMOUNT", {"CANCEL_WAITING_AMOUNT"}},
        {"INSTORE_LOCK_SCREEN_PAYMENT_BACKGROUND",
         {"PAY_ACTION_LOCK_SCREEN_BACKGROUND", "VIEW_INSTORE_PAYMENT_TOVAN", "CANCEL_ACTION_LOCK_SCREEN_BACKGROUND"}},
        {"INSTORE_LOCK_SCREEN_PAYMENT_FOREGROUND",
         {"PAY_ACTION_LOCK_SCREEN_FOREGROUND", "VIEW_INSTORE_PAYMENT_TOVAN", "CANCEL_ACTION_LOCK_SCREEN_FOREGROUND"}},
        {"VIEW_RECEIPT", {"VIEW_RECEIPT_TOVAN"}},
    };
    // Checked apart from the map, because a category without actions would be absent there and go
    // unnoticed.
    EXPECT_EQ(categories.size(), 7u);
    EXPECT_EQ(actions, expected);
}

TEST_F(PushPaymentTest, PushTokenIsKeptAsLowercaseHexText) {
    // Set before the launch, which is when the application obtains its token. The first byte,
    // 0x01, shows that a leading zero is kept: the two bytes become 01 and ab, four characters in
    // all.
    plat::notify::ApplicationNotifications::setDeviceToken({0x01, 0xAB});
    application->launchWithOptions();
    waitFor([] { return !AppDelegate::sharedDelegate().strDeviceToken.empty(); });
    EXPECT_EQ(delegate().strDeviceToken, "01ab");
    // The same text must be readable through Utils as well as from the delegate.
    EXPECT_EQ(Utils::getDeviceTokenForRemoteNotification(), "01ab");
}

TEST_F(PushPaymentTest, InformationPushShowsABannerOnlyWhenLoggedIn) {
    launchAndRoute();
    service::deliverPush({{"aps", {{"alert", {{"body", "Hei"}}}}}});
    plat::RunLoop::main().drain();
    // Views are looked up by the banner's tag, so a null result means that no banner was added
    // while logged out.
    EXPECT_FALSE(window->viewWithTag(100200));
    markLoggedIn();
    // Repeats the identical push, so the login is the only difference between no banner and a
    // banner.
    service::deliverPush({{"aps", {{"alert", {{"body", "Hei"}}}}}});
    plat::RunLoop::main().drain();
    auto banner = std::dynamic_pointer_cast<plat::ui::Label>(window->viewWithTag(100200));
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->text(), "Hei");
}

// A push payload nested 100,000 levels deep would exhaust the stack of the first copy made of
// it; it is dropped on arrival, and the next ordinary push is handled as usual.
TEST_F(PushPaymentTest, DeeplyNestedPushIsDroppedWithoutHarm) {
    launchAndRoute();
    markLoggedIn();
    // Builds the value from the inside out in a loop, so making it needs no recursion. Depth 1
    // gives an object whose body is the text, and depth 20 wraps that same text twenty times.
    auto nested = [](size_t depth) {
        plat::Json value = "Hei";
        for (size_t i = 0; i < depth; ++i) {
            plat::Json outer = plat::Json::object();
            // Moved and not copied: copying would walk the whole nested value on every turn and
            // run into the very depth the test is about.
            outer["body"] = std::move(value);
            value = std::move(outer);
        }
        return value;
    };
    // Tries the deep value in the alert and in a member beside it, so a check limited to the alert
    // text would not be enough.
    for (const char* member : {"alert", "extra"}) {
        plat::Json payload = plat::Json::object();
        payload["aps"] = plat::Json::object();
        payload["aps"][member] = nested(100000);
        // A dropped push is reported by an empty identifier, and the drain that follows shows that
        // nothing of it was queued.
        EXPECT_EQ(service::deliverPush(payload), "") << member;
        plat::RunLoop::main().drain();
        EXPECT_FALSE(window->viewWithTag(100200)) << member;
    }
    plat::Json ordinary = plat::Json::object();
    ordinary["aps"] = plat::Json::object();
    ordinary["aps"]["alert"] = nested(1);
    // Twenty levels still pass, so the limit rejects extreme depth and not nesting as such.
    ordinary["aps"]["extra"] = nested(20);
    EXPECT_NE(service::deliverPush(ordinary), "");
    plat::RunLoop::main().drain();
    // The banner takes its text from the alert's body, which shows that handling still works after
    // the two dropped pushes.
    auto banner = std::dynamic_pointer_cast<plat::ui::Label>(window->viewWithTag(100200));
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->text(), "Hei");
}

}  // namespace
}  // namespace tovan
