#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Localized.h"
#include "merchant/InAppPaymentProcessManager.h"
#include "merchant/InterAppCommunicationManager.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "platform/ui/Application.h"
#include "service/routes/MerchantRoutes.h"
#include "tests/onboarding/PinFixture.h"

namespace tovan::test {
namespace {

constexpr const char* kMerchantValidation = "validate/v01/inApp";
constexpr const char* kPaymentValidation = "v1/payment/inapp/validate";
const std::string kFallback = service::kInAppMerchantFallbackUrl;

std::string requestUrl(const std::string& amount = "12900", const std::string& order = "A17",
                       const std::string& fallback = kFallback) {
    return "tovan://pay?version=1&action=inAppPayment&appID=appbutikken&amount=" + amount + "&orderID=" + order +
           "&message=Sokker&merchantSerialNumber=A205&fallbackURL=" + fallback;
}

service::Reply refusal(int code) {
    return service::Reply::json({{"errorCode", code},
                                 {"responseInfo", {{"responseCode", std::to_string(code)}, {"responseMessage", ""}}},
                                 {"result", plat::Json::object()}});
}

// The shop's app hands a request over to a registered phone that shows the PIN screen, and the
// request goes the whole way against the local service: the merchant's validation before the
// login, the PIN login, the payment's validation, the payment screen, the one answer.
class InAppRoadTest : public PinTest {
protected:
    // As on a phone: the app is opened with the URL while inactive and then becomes active,
    // which takes the request up.
    void openRequest(const std::string& url, const std::string& opener = service::kInAppMerchantAppIdentifier) {
        application->resignActive();
        application->openURLFromApplication(url, opener);
        application->becomeActive();
        plat::RunLoop::main().drain();
        settle();
    }
    // The answers sent to the shop's app so far.
    std::vector<std::string> answers() const {
        std::vector<std::string> out;
        for (const auto& url : application->openedURLs)
            if (url.rfind(kFallback, 0) == 0) out.push_back(url);
        return out;
    }
    static std::string status(const std::string& code) { return kFallback + "%3Fstatus%3D" + code; }
    void dismissFlowAlert() {
        auto alert = delegate().sharedAlertView();
        ASSERT_TRUE(alert);
        ASSERT_EQ(alert->tag, InterAppCommunicationManager::kAlertTag);
        alert->tapButtonAtIndex(0);
        plat::RunLoop::main().drain();
    }
    void login() {
        auto screen = pinScreen();
        ASSERT_TRUE(screen);
        typePin("1357");
        finishLogin(screen);
    }
    // The payment screen the shell presents half a second after the payment's validation.
    std::shared_ptr<P2bProcessPaymentViewController> paymentScreenAfterValidation() {
        waitFor([this] { return requestsTo(kPaymentValidation) >= 1; });
        plat::Clock::advance(0.5);
        settle();
        return std::dynamic_pointer_cast<P2bProcessPaymentViewController>(presentedPayment());
    }
};

TEST_F(InAppRoadTest, ARequestGoesFromTheUrlThroughLoginToThePaymentScreenAndIsPaidOnce) {
    launchRegistered();
    openRequest(requestUrl());
    waitFor([this] { return requestsTo(kMerchantValidation) == 1; });
    auto pending = delegate().objExternalPaymentRequest;
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->merchantTransactionType, 22);
    EXPECT_TRUE(pending->isValidateMerchant);
    EXPECT_EQ(requestsTo(kPaymentValidation), 0u) << "the payment is validated only after the login";
    EXPECT_EQ(rootIdentifier(), "PasscodeNewViewController");

    login();
    auto screen = paymentScreenAfterValidation();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->transactionInProcess, pending);
    EXPECT_EQ(pending->enumAplicationNavigation, 5) << "shown right after the PIN screen";
    EXPECT_EQ(requestsTo(kMerchantValidation), 1u) << "one merchant validation per request";
    EXPECT_TRUE(answers().empty());

    // What the payment screen does once the payment is approved.
    InAppPaymentProcessManager::sharedManager().setTransactionIdString("9001");
    InterAppCommunicationManager::sharedManager().paymentCompletedWithSuccessAndMessageWithErrorCode(true, "", "");
    InterAppCommunicationManager::sharedManager().paymentCompletedWithSuccessAndMessageWithErrorCode(false, "", "403");
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0].rfind(status("100"), 0), 0u) << answers()[0];
    EXPECT_NE(answers()[0].find("9001"), std::string::npos) << answers()[0];
}

// Each refusal on the road reaches the shop's app as exactly one answer with its status.
TEST_F(InAppRoadTest, EachRefusalOnTheRoadIsAnsweredOnceWithItsStatus) {
    // Logs in unless an earlier case did; a request while logged in skips to the payment.
    auto loggedIn = [this] {
        if (pinScreen() && topIdentifier() == "PasscodeNewViewController") login();
    };
    struct Case {
        const char* name;
        std::string url;
        std::function<void()> road;
        const char* code;
        // Sent to the shop; otherwise, after the merchant check and with no registered host
        // from it (the check refused the request), nothing leaves the phone.
        bool sent = true;
    };
    const Case cases[] = {
        {"a broken parameter, after the alert", requestUrl("99"), [this] { dismissFlowAlert(); }, "201"},
        {"a phone whose registration was removed, at once", requestUrl(), [] {}, "302"},
        {"the merchant refused by the service (7000), after the alert", requestUrl(),
         [this] {
             waitFor([this] { return requestsTo(kMerchantValidation) == 1; });
             EXPECT_FALSE(delegate().objExternalPaymentRequest);
             dismissFlowAlert();
         },
         "451", false},
        // The merchant's check before the login named the shop's host.
        {"an amount above the merchant's limit, after the alert", requestUrl("5000001"),
         [this, loggedIn] {
             loggedIn();
             waitFor([this] { return requestsTo(kPaymentValidation) == 1; });
             dismissFlowAlert();
         },
         "402"},
        // In the open session the payment's check is the merchant's, and it refused.
        {"any other refusal of the payment, after the alert", requestUrl(),
         [this, loggedIn] {
             loggedIn();
             waitFor([this] { return requestsTo(kPaymentValidation) == 1; });
             dismissFlowAlert();
         },
         "999", false},
    };
    launchRegistered();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string code = c.code;
        service().clearRequestLog();
        service().clearCannedReply(kMerchantValidation);
        service().clearCannedReply(kPaymentValidation);
        if (code == "451") service().setCannedReply(kMerchantValidation, refusal(7000));
        if (code == "999") service().setCannedReply(kPaymentValidation, refusal(1024));
        Utils::setMobileNumberInKeychain(code == "302" ? "123456789" : "91234567");
        application->openedURLs.clear();
        openRequest(c.url);
        c.road();
        settle();
        InterAppCommunicationManager::sharedManager().openFallbackUrlWithStatusIsSuccessAndMessageWithInAppErrorCode(
            false, "", "403");
        EXPECT_FALSE(delegate().objExternalPaymentRequest);
        if (!c.sent) {
            EXPECT_TRUE(application->openedURLs.empty());
            EXPECT_TRUE(visibleAlerts().empty()) << "the refusal was said once";
            continue;
        }
        ASSERT_EQ(answers().size(), 1u);
        EXPECT_EQ(answers()[0].rfind(status(code), 0), 0u) << answers()[0];
    }
}

// The payment's outcome goes only to the shop's own app, on the host and port the operator
// registered for the shop (letter case aside). A request opened by another app is refused by
// the operator and said so, once; one naming another return address is paid, but its result
// stays on the phone and the user is told to go back to the shop. Either way nothing is opened.
TEST_F(InAppRoadTest, TheOutcomeGoesOnlyToTheShopsOwnAppAndRegisteredHost) {
    struct Case {
        const char* name;
        std::string opener, fallback;
        const char* refusal;  // the text of a refused request; nullptr: it is paid
        bool sent;
    };
    const Case cases[] = {
        {"another app, at the merchant's check", "com.example.other", kFallback, "IN_APP_NOT_FROM_SHOP_APP_TEXT", false},
        {"the shop's app and host, in other letters", service::kInAppMerchantAppIdentifier,
         "https://AppButikken.EXAMPLE/paid", nullptr, true},
        {"another host", service::kInAppMerchantAppIdentifier, "https://evil.example/paid", nullptr, false},
        {"a host that only begins like the shop's", service::kInAppMerchantAppIdentifier,
         "https://appbutikken.example.evil.example/paid", nullptr, false},
        {"the shop's host on another port", service::kInAppMerchantAppIdentifier,
         "https://appbutikken.example:8443/paid", nullptr, false},
        {"the shop's host on its usual port, named", service::kInAppMerchantAppIdentifier,
         "https://appbutikken.example:443/paid", nullptr, true},
        {"another app, at the payment's check of an open session", "com.example.other", kFallback,
         "IN_APP_NOT_FROM_SHOP_APP_TEXT", false},
    };
    launchRegistered();
    bool loggedIn = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().clearRequestLog();
        application->openedURLs.clear();
        openRequest(requestUrl("12900", "A17", c.fallback), c.opener);
        auto& manager = InterAppCommunicationManager::sharedManager();
        if (c.refusal) {
            const char* check = loggedIn ? kPaymentValidation : kMerchantValidation;
            waitFor([this, check] { return requestsTo(check) == 1; });
            auto alert = delegate().sharedAlertView();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message, L(c.refusal));
            dismissFlowAlert();
        } else {
            if (!loggedIn) {
                waitFor([this] { return requestsTo(kMerchantValidation) == 1; });
                login();
                loggedIn = true;
            }
            ASSERT_TRUE(paymentScreenAfterValidation());
            InAppPaymentProcessManager::sharedManager().setTransactionIdString("9001");
            manager.paymentCompletedWithSuccessAndMessageWithErrorCode(true, "", "");
        }
        EXPECT_FALSE(manager.isAnswerPending());
        if (c.sent) {
            ASSERT_EQ(application->openedURLs.size(), 1u);
            EXPECT_EQ(application->openedURLs[0].rfind(c.fallback + "%3Fstatus%3D100%26transactionId%3D9001", 0), 0u)
                << application->openedURLs[0];
            continue;
        }
        EXPECT_TRUE(application->openedURLs.empty()) << application->openedURLs[0];
        if (c.refusal) {
            EXPECT_TRUE(visibleAlerts().empty()) << "the refusal was said once";
            continue;
        }
        auto told = delegate().sharedAlertView();
        ASSERT_TRUE(told);
        EXPECT_EQ(told->message, L("IN_APP_RESULT_NOT_SENT_TEXT"));
        told->dismissWithClickedButtonIndexAnimated(-1, false);
    }
}

// Every refusal of another app's request, before and after the login: the person reads its
// reason in one alert and nothing after it, and the shop's app gets the status when the request
// never reached a payment check (a broken request) or the merchant check named the shop's host;
// otherwise nothing leaves the phone. Nothing is paid.
TEST_F(InAppRoadTest, ARefusalFromAnotherAppIsSaidOnceWithItsReason) {
    constexpr const char* kBlocked = "This merchant is blocked in Tovan and cannot be paid.";
    constexpr const char* kInactive = "This merchant is not active in Tovan.";
    constexpr const char* kAboveLimit = "The amount is above 50 000 kr, the most a shop's app can ask for in one payment.";
    struct Case {
        const char* name;
        std::string url;
        std::string opener;
        // Where the request is checked: "" by the app itself, else the operator's route.
        const char* check;
        bool logInFirst;  // the person logs in after the merchant check, before the payment's
        std::string reads;
        const char* shopGets;  // the status the shop's app is answered with; nullptr: nothing
    };
    auto serial = [](const char* to, std::string url = requestUrl()) {
        url.replace(url.find("=A205"), 5, std::string("=") + to);
        return url;
    };
    std::string unknownAction = requestUrl();
    unknownAction.replace(unknownAction.find("inAppPayment"), 12, "inAppRefund");
    const std::string shop = service::kInAppMerchantAppIdentifier;
    const Case cases[] = {
        // Logged out: the app's own check, then the operator's merchant check.
        {"an amount of 0", requestUrl("0"), shop, "", false, L("IN_APP_AMOUNT_TOO_SMALL_TEXT"), "201"},
        {"an amount with decimals", requestUrl("12.50"), shop, "", false, L("IN_APP_AMOUNT_UNREADABLE_TEXT"), "201"},
        {"an amount of a million kroner", requestUrl("100000000"), shop, "", false, L("IN_APP_AMOUNT_TOO_LARGE_TEXT"),
         "201"},
        {"an unknown action", unknownAction, shop, "", false, L("IN_APP_INPUT_IS_NOT_VALID"), "304"},
        {"a blocked shop", serial("B207"), shop, kMerchantValidation, false, kBlocked, nullptr},
        {"an inactive shop", serial("S206"), shop, kMerchantValidation, false, kInactive, nullptr},
        {"another app", requestUrl(), "com.example.other", kMerchantValidation, false, L("IN_APP_NOT_FROM_SHOP_APP_TEXT"),
         nullptr},
        {"an order above the shop's limit", requestUrl("5000001"), shop, kPaymentValidation, true, kAboveLimit, "402"},
        // Logged in: the payment's check is the only one, and its refusal names no host.
        {"a blocked shop, logged in", serial("B207"), shop, kPaymentValidation, false, kBlocked, nullptr},
        {"an inactive shop, logged in", serial("S206"), shop, kPaymentValidation, false, kInactive, nullptr},
        {"an order above the shop's limit, logged in", requestUrl("5000001"), shop, kPaymentValidation, false,
         kAboveLimit, nullptr},
    };
    launchRegistered();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().clearRequestLog();
        application->openedURLs.clear();
        openRequest(c.url, c.opener);
        if (*c.check) {
            if (c.logInFirst) {
                waitFor([this] { return requestsTo(kMerchantValidation) == 1; });
                login();
            }
            waitFor([this, &c] { return requestsTo(c.check) == 1; });
        }
        EXPECT_EQ(visibleAlerts(), std::vector<std::string>{L("IN_APP_ALERT_TITLE_TEXT") + "|" + c.reads});
        dismissFlowAlert();
        EXPECT_TRUE(visibleAlerts().empty()) << "the refusal was said once: " << visibleAlerts()[0];
        EXPECT_FALSE(delegate().objExternalPaymentRequest);
        EXPECT_FALSE(presentedPayment());
        if (c.shopGets) {
            ASSERT_EQ(answers().size(), 1u);
            EXPECT_EQ(answers()[0].rfind(status(c.shopGets), 0), 0u) << answers()[0];
        } else {
            EXPECT_TRUE(answers().empty()) << answers()[0];
        }
        EXPECT_EQ(requestsTo("v1/payment/inapp/approve"), 0u);
    }
}

// A second request while the first waits for the login takes its place; the first shop gets no
// answer, and the time-out answers the second one with 401 once, also when the payment screen
// then ends.
TEST_F(InAppRoadTest, ASecondRequestReplacesTheFirstAndTheTimeOutAnswersItOnce) {
    launchRegistered();
    openRequest(requestUrl("12900", "A17"));
    waitFor([this] { return requestsTo(kMerchantValidation) == 1; });
    auto first = delegate().objExternalPaymentRequest;
    openRequest(requestUrl("5000", "B18"));
    waitFor([this] { return requestsTo(kMerchantValidation) == 2; });
    auto second = delegate().objExternalPaymentRequest;
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->transaction->orderId, "B18");

    login();
    auto screen = paymentScreenAfterValidation();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->transactionInProcess, second);
    EXPECT_TRUE(answers().empty());

    // The timer runs from the merchant's validation: the configuration's 3 minutes.
    const double timeout = InAppPaymentProcessManager::sharedManager().inAppTransactionTimeout;
    EXPECT_EQ(timeout, 180);
    plat::Clock::advance(timeout);
    settle();
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0].rfind(status("401"), 0), 0u) << answers()[0];
    EXPECT_NE(answers()[0].find("B18"), std::string::npos) << answers()[0];
    EXPECT_FALSE(delegate().objExternalPaymentRequest);
}

// A request handed over while the user is logged in goes straight to the payment's
// validation and the payment screen: no merchant validation and no new login.
TEST_F(InAppRoadTest, ARequestWhileLoggedInOpensThePaymentScreenWithoutAnotherLogin) {
    launchRegistered();
    login();
    ASSERT_NE(topIdentifier(), "PasscodeNewViewController");
    const size_t logins = requestsTo("login/loginP2PUser");
    openRequest(requestUrl());
    auto screen = paymentScreenAfterValidation();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->transactionInProcess->merchantTransactionType, 22);
    EXPECT_EQ(requestsTo(kMerchantValidation), 0u);
    EXPECT_EQ(requestsTo("login/loginP2PUser"), logins);
    EXPECT_TRUE(delegate().isUserLogin);
}

// The same order handed over again after it was paid charges nothing: the app says the request
// was handled and hands the shop's app the first payment's result, whether the operator says so
// at the payment's approve (paid meanwhile from another hand-over) or at its validation.
TEST_F(InAppRoadTest, AnOrderPaidAlreadyIsAnsweredWithTheFirstPayment) {
    constexpr const char* kApprove = "v1/payment/inapp/approve";
    auto servedAlerts = [] {
        size_t n = 0;
        for (const auto& a : plat::ui::Application::sharedApplication().visibleAlerts())
            if (a->isVisible() && a->alertMessage() == "REQUEST_ALREADY_SERVED") ++n;
        return n;
    };
    launchRegistered();
    login();
    openRequest(requestUrl());
    auto screen = paymentScreenAfterValidation();
    ASSERT_TRUE(screen);
    // Meanwhile the same order, handed over once more, was paid.
    auto other = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(22, screen->transactionInProcess->merchant);
    other->setDefaultcard();
    bool paid = false;
    other->approveTransaction([&paid](std::shared_ptr<Response> r) { paid = r && r->isSuccess(); });
    waitFor([&paid] { return paid; });
    const std::string first = other->transaction->tovanTransactionId;
    ASSERT_FALSE(first.empty());

    ASSERT_TRUE(driver.tapView(screen->btnPay)) << driver.lastError;
    plat::Clock::advance(0.3);
    waitFor([this] { return requestsTo(kApprove) == 2; });
    settle();
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0], status("100") + "%26transactionId%3D" + first + "%26orderID%3DA17");
    EXPECT_EQ(servedAlerts(), 1u);

    // Handed over again, the validation already says so: no payment screen, no approve.
    application->openedURLs.clear();
    openRequest(requestUrl());
    waitFor([this] { return answers().size() == 1; });
    EXPECT_EQ(answers()[0], status("100") + "%26transactionId%3D" + first + "%26orderID%3DA17");
    auto flowAlert = delegate().sharedAlertView();
    ASSERT_TRUE(flowAlert);
    EXPECT_EQ(flowAlert->alertMessage(), "REQUEST_ALREADY_SERVED");
    EXPECT_EQ(flowAlert->tag, InterAppCommunicationManager::kAlertTag);
    plat::Clock::advance(0.5);
    settle();
    EXPECT_EQ(requestsTo(kApprove), 2u);
    EXPECT_FALSE(delegate().objExternalPaymentRequest);
    dismissFlowAlert();
    EXPECT_EQ(answers().size(), 1u) << "dismissing the alert answers nothing more";
}

}  // namespace
}  // namespace tovan::test
