#include <gtest/gtest.h>

#include "core/store/UtilsKeychain.h"
#include "merchant/InAppPaymentProcessManager.h"
#include "merchant/InterAppCommunicationManager.h"
#include "merchant/P2BTransactionBMO.h"
#include "platform/base/UserDefaults.h"
#include "service/MerchantRoutes.h"
#include "tests/shell/ShellFixture.h"

namespace tovan {
namespace {

const std::string kFallback = service::kInAppMerchantFallbackUrl;

std::string requestUrl(const std::string& amount = "12900", const std::string& fallback = kFallback,
                       const std::string& action = "inAppPayment") {
    return "tovan://pay?version=1&action=" + action + "&appID=appbutikken&amount=" + amount +
           "&orderID=A17&message=Sokker&merchantSerialNumber=A205&fallbackURL=" + fallback;
}

class InAppFlowTest : public test::ShellTest {
public:
    static void registerPhone() {
        plat::UserDefaults::standard().setObject("Application Launched First Time", "1");
        Utils::setMobileNumberInKeychain("91234567");
    }
    void open(const std::string& url) {
        application->openURLFromApplication(url, service::kInAppMerchantAppIdentifier);
        plat::RunLoop::main().drain();
    }
    const std::vector<std::string>& answers() { return application->openedURLs; }
    static InterAppCommunicationManager& manager() { return InterAppCommunicationManager::sharedManager(); }
    static std::string status(const std::string& code) { return kFallback + "%3Fstatus%3D" + code; }
    void dismissAlert() {
        auto alert = delegate().sharedAlertView();
        ASSERT_TRUE(alert);
        ASSERT_EQ(alert->tag, InterAppCommunicationManager::kAlertTag);
        alert->tapButtonAtIndex(0);
        plat::RunLoop::main().drain();
    }
};

TEST_F(InAppFlowTest, APhoneWithoutRegistrationAnswers302AtOnceAndKeepsNothing) {
    open(requestUrl());
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0].rfind(status("302"), 0), 0u) << answers()[0];
    EXPECT_FALSE(delegate().objExternalPaymentRequest);
    EXPECT_FALSE(delegate().sharedAlertView());
}

TEST_F(InAppFlowTest, EachRequestIsAnsweredExactlyOnce) {
    registerPhone();
    struct Case {
        const char* name;
        std::string url;
        std::function<void(InAppFlowTest&)> then;
        const char* code;
    };
    const Case cases[] = {
        {"broken amount, after the alert", requestUrl("99"), [](InAppFlowTest& t) { t.dismissAlert(); }, "201"},
        {"unknown action, after the alert", requestUrl("12900", kFallback, "refund"),
         [](InAppFlowTest& t) { t.dismissAlert(); }, "304"},
        {"PIN attempts used up", requestUrl(),
         [](InAppFlowTest& t) {
             manager().handleMaxLoginAttempsReached();
             t.dismissAlert();
         },
         "303"},
        {"refused by the service", requestUrl(),
         [](InAppFlowTest& t) {
             manager().fordMessage();
             t.dismissAlert();
         },
         "451"},
        {"payment approved", requestUrl(),
         [](InAppFlowTest&) {
             InAppPaymentProcessManager::sharedManager().setTransactionIdString("9001");
             manager().paymentCompletedWithSuccessAndMessageWithErrorCode(true, "", "");
         },
         "100"},
        {"user cancelled, then the screen's failure ending", requestUrl(),
         [](InAppFlowTest&) {
             manager().paymentCompletedWithSuccessAndMessageWithErrorCode(false, "", "202");
             manager().paymentCompletedWithSuccessAndMessageWithErrorCode(false, "", "403");
         },
         "202"},
        {"time-out, then the screen's failure ending", requestUrl(),
         [](InAppFlowTest&) {
             manager().handleInAppTransactionTimeout();
             manager().paymentCompletedWithSuccessAndMessageWithErrorCode(false, "", "403");
         },
         "401"},
        {"other failure", requestUrl(),
         [](InAppFlowTest& t) {
             manager().transactionRegisterErrorWithErrortag("Nei", 6010);
             t.dismissAlert();
         },
         "999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        application->openedURLs.clear();
        open(c.url);
        c.then(*this);
        // A late answer of the same request goes nowhere.
        manager().openFallbackUrlWithStatusIsSuccessAndMessageWithInAppErrorCode(false, "", "403");
        ASSERT_EQ(answers().size(), 1u);
        EXPECT_EQ(answers()[0].rfind(status(c.code), 0), 0u) << answers()[0];
        EXPECT_NE(answers()[0].find("orderID%3DA17"), std::string::npos) << answers()[0];
        EXPECT_FALSE(manager().isAnswerPending());
    }
}

TEST_F(InAppFlowTest, ASecondRequestReplacesThePendingOneAndOnlyItIsAnswered) {
    registerPhone();
    open(requestUrl("12900"));
    auto first = delegate().objExternalPaymentRequest;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->merchantTransactionType, 22);
    EXPECT_EQ(first->transaction->amount, "129.00");
    open(requestUrl("5000", "https://other.example/back"));
    auto second = delegate().objExternalPaymentRequest;
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->transaction->amount, "50.00");
    manager().handleInAppTransactionTimeout();
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0].rfind("https://other.example/back%3Fstatus%3D401", 0), 0u) << answers()[0];
}

TEST_F(InAppFlowTest, TheTimerAnswers401WhenTheConfiguredTimeHasPassed) {
    registerPhone();
    InAppPaymentProcessManager::sharedManager().setInAppTransactionTimeout(180);
    open(requestUrl());
    AppDelegateExtension::sharedManager().startInAppTransactionTimer();
    plat::Clock::advance(179);
    EXPECT_TRUE(answers().empty());
    plat::Clock::advance(1);
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0].rfind(status("401"), 0), 0u) << answers()[0];
    EXPECT_FALSE(delegate().objExternalPaymentRequest);
}

TEST_F(InAppFlowTest, AFallbackUrlOfThisAppOrOfASystemSchemeIsNeverOpened) {
    for (const char* fallback : {"tovan://pay", "TOVAN:x", "javascript:alert(1)", "file:///etc/passwd", "tel:+4712345678",
                                 "sms:1", "data:text/html,x", "noscheme", "1http://x"}) {
        SCOPED_TRACE(fallback);
        EXPECT_FALSE(InterAppCommunicationManager::isAcceptableFallbackUrl(fallback));
        application->openedURLs.clear();
        open(requestUrl("12900", fallback));  // not registered: answered at once
        EXPECT_TRUE(answers().empty());
        auto alert = AppDelegate::sharedDelegate().sharedAlertView();
        EXPECT_TRUE(alert && alert->message == "IN_APP_NO_RETURN_ADDRESS_TEXT");
        if (alert) alert->dismissWithClickedButtonIndexAnimated(0, false);
        plat::RunLoop::main().drain();
    }
    for (const char* fallback : {"https://appbutikken.example/paid", "appbutikken://paid", "shop+app.v2:done"})
        EXPECT_TRUE(InterAppCommunicationManager::isAcceptableFallbackUrl(fallback)) << fallback;
}

}  // namespace
}  // namespace tovan
