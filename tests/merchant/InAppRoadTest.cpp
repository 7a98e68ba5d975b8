#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "merchant/InAppPaymentProcessManager.h"
#include "merchant/InterAppCommunicationManager.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "service/MerchantRoutes.h"
#include "tests/onboarding/PinFixture.h"

namespace tovan::test {
namespace {

constexpr const char* kMerchantValidation = "validate/v01/inApp";
constexpr const char* kPaymentValidation = "v1/payment/inapp/validate";
const std::string kFallback = service::kInAppMerchantFallbackUrl;

std::string requestUrl(const std::string& amount = "12900", const std::string& order = "A17") {
    return "tovan://pay?version=1&action=inAppPayment&appID=appbutikken&amount=" + amount + "&orderID=" + order +
           "&message=Sokker&merchantSerialNumber=A205&fallbackURL=" + kFallback;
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
    void openRequest(const std::string& url) {
        application->resignActive();
        application->openURLFromApplication(url, service::kInAppMerchantAppIdentifier);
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
         "451"},
        {"an amount above the merchant's limit, after the alert", requestUrl("5000001"),
         [this, loggedIn] {
             loggedIn();
             waitFor([this] { return requestsTo(kPaymentValidation) == 1; });
             dismissFlowAlert();
         },
         "402"},
        {"any other refusal of the payment, after the alert", requestUrl(),
         [this, loggedIn] {
             loggedIn();
             waitFor([this] { return requestsTo(kPaymentValidation) == 1; });
             dismissFlowAlert();
         },
         "999"},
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
        ASSERT_EQ(answers().size(), 1u);
        EXPECT_EQ(answers()[0].rfind(status(code), 0), 0u) << answers()[0];
        EXPECT_FALSE(delegate().objExternalPaymentRequest);
    }
}

// A shop the operator has blocked: its reason, whole, from the service's merchant check before
// the login, and the one answer once it is read.
TEST_F(InAppRoadTest, ABlockedShopsRequestIsRefusedWithTheServicesReason) {
    launchRegistered();
    std::string url = requestUrl();
    url.replace(url.find("=A205"), 5, "=B207");
    openRequest(url);
    waitFor([this] { return requestsTo(kMerchantValidation) == 1; });
    auto alert = delegate().sharedAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertMessage(), "This profile is blocked. Please contact customer service.");
    dismissFlowAlert();
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0].rfind(status("451"), 0), 0u) << answers()[0];
    EXPECT_FALSE(delegate().objExternalPaymentRequest);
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

}  // namespace
}  // namespace tovan::test
