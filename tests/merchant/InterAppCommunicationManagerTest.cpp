/*
 * Drives payment requests through the shell's URL entry point and checks what the application
 * opens in return: one answer with a status code, or none at all. A test hands over a URL with
 * open(), acts on the manager or dismisses its alert, and then reads answers(). The manager, the
 * process manager and the app delegate are shared objects, so what one request leaves pending is
 * there when the next one comes in. A request can only become pending once registerPhone() has
 * run. The address rules are also checked directly, through the manager's static functions.
 */
#include <gtest/gtest.h>

#include "core/store/UtilsKeychain.h"
#include "merchant/InAppPaymentProcessManager.h"
#include "merchant/InterAppCommunicationManager.h"
#include "merchant/P2BTransactionBMO.h"
#include "platform/base/UserDefaults.h"
#include "service/routes/MerchantRoutes.h"
#include "tests/shell/ShellFixture.h"

namespace tovan {
namespace {

// Both the requests and the expected answers are built from this one value, so the prefix checks
// hold whatever address it contains.
const std::string kFallback = service::kInAppMerchantFallbackUrl;

// The arguments are pasted in without escaping, so a caller can pass text that is already escaped
// or deliberately broken. With the fallback last, a caller can also append "&message=..." to the
// result to add another query item.
std::string requestUrl(const std::string& amount = "12900", const std::string& fallback = kFallback,
                       const std::string& action = "inAppPayment") {
    return "tovan://pay?version=1&action=" + action + "&appID=appbutikken&amount=" + amount +
           "&orderID=A17&message=Sokker&merchantSerialNumber=A205&fallbackURL=" + fallback;
}

class InAppFlowTest : public test::ShellTest {
public:
    // Must run before open() in a test that wants a pending request; without it the request is
    // answered with 302 inside open().
    static void registerPhone() {
        plat::UserDefaults::standard().setObject("Application Launched First Time", "1");
        Utils::setMobileNumberInKeychain("91234567");
    }
    void open(const std::string& url) {
        application->openURLFromApplication(url, service::kInAppMerchantAppIdentifier);
        // Runs what the call queued on the main loop, so the caller can check answers and alerts
        // right after open() returns.
        plat::RunLoop::main().drain();
    }
    // This refers to the live list: clearing application->openedURLs empties it too, which the
    // table tests do so that each case counts only its own answers.
    const std::vector<std::string>& answers() { return application->openedURLs; }
    static InterAppCommunicationManager& manager() { return InterAppCommunicationManager::sharedManager(); }
    // The answer's query is itself percent-encoded, with %3F for "?" and %3D for "=". The code
    // "401" therefore gives the fallback followed by "%3Fstatus%3D401". More items may follow, so
    // the tests compare this only as a prefix.
    static std::string status(const std::string& code) { return kFallback + "%3Fstatus%3D" + code; }
    // The assertions leave only this helper when they fail, not the calling test. The tag check
    // ensures that the alert being tapped is the communication manager's own.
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
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(answers()[0].rfind(status("302"), 0), 0u) << answers()[0];
    EXPECT_FALSE(delegate().objExternalPaymentRequest);
    EXPECT_FALSE(delegate().sharedAlertView());
}

TEST_F(InAppFlowTest, EachRequestIsAnsweredExactlyOnce) {
    // One registration serves all the cases, because nothing in the loop removes it.
    registerPhone();
    struct Case {
        const char* name;
        std::string url;
        // Runs after the URL has been opened. The fixture is passed in because the lambdas capture
        // nothing and some need dismissAlert().
        std::function<void(InAppFlowTest&)> then;
        const char* code;
    };
    const Case cases[] = {
        {"broken amount, after the alert", requestUrl("99"), [](InAppFlowTest& t) { t.dismissAlert(); }, "201"},
        {"unknown action, after the alert", requestUrl("12900", kFallback, "refund"),
         [](InAppFlowTest& t) { t.dismissAlert(); }, "304"},
        {"PIN attempts used up", requestUrl(),
         [](InAppFlowTest& t) {
             // The manager's call puts up an alert that has to be dismissed before the case is
             // complete.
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
             // As the merchant check leaves it: the shop's registered website.
             manager().merchantValidated(std::string(service::kInAppMerchantWebsite));
             InAppPaymentProcessManager::sharedManager().setTransactionIdString("9001");
             manager().paymentCompletedWithSuccessAndMessageWithErrorCode(true, "", "");
         },
         "100"},
        {"user cancelled, then the screen's failure ending", requestUrl(),
         [](InAppFlowTest&) {
             // The first ending decides: 202 goes to the shop and the 403 that follows is dropped.
             manager().paymentCompletedWithSuccessAndMessageWithErrorCode(false, "", "202");
             manager().paymentCompletedWithSuccessAndMessageWithErrorCode(false, "", "403");
         },
         "202"},
        {"time-out, then the screen's failure ending", requestUrl(),
         [](InAppFlowTest&) {
             // As with a cancellation, the time-out's 401 stands and the later failure adds no
             // second answer.
             manager().handleInAppTransactionTimeout();
             manager().paymentCompletedWithSuccessAndMessageWithErrorCode(false, "", "403");
         },
         "401"},
        {"other failure", requestUrl(),
         [](InAppFlowTest& t) {
             // The error number is not passed on; 6010 reaches the shop as the general code 999.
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
        // Has to be an ASSERT, since the next lines index the first answer and would read past an
        // empty list.
        ASSERT_EQ(answers().size(), 1u);
        EXPECT_EQ(answers()[0].rfind(status(c.code), 0), 0u) << answers()[0];
        // The shop gets its own order number back, so it can match the answer to its order.
        EXPECT_NE(answers()[0].find("orderID%3DA17"), std::string::npos) << answers()[0];
        EXPECT_FALSE(manager().isAnswerPending());
    }
}

TEST_F(InAppFlowTest, ASecondRequestReplacesThePendingOneAndOnlyItIsAnswered) {
    registerPhone();
    open(requestUrl("12900"));
    // Kept for the comparison below, which shows that the second URL creates a new request object
    // rather than changing this one.
    auto first = delegate().objExternalPaymentRequest;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->merchantTransactionType, 22);
    EXPECT_EQ(first->transaction->amount, "129.00");
    open(requestUrl("5000", "https://other.example/back"));
    auto second = delegate().objExternalPaymentRequest;
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->transaction->amount, "50.00");
    // Any ending would do here. The 401 must go to the second request's address, and the count of
    // one shows that the replaced request gets no answer of its own.
    manager().handleInAppTransactionTimeout();
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0].rfind("https://other.example/back%3Fstatus%3D401", 0), 0u) << answers()[0];
}

// What the payment shows and what the merchant service is sent come from the same digits.
TEST_F(InAppFlowTest, TheAmountShownAndSentComeFromTheSameDigits) {
    registerPhone();
    struct Case {
        const char* amount;  // as the shop's URL carries it
        const char* shown;   // the pending payment's kroner
        const char* sent;    // the amount of the validate and approve bodies
    };
    // The digits count hundredths of a krone, and %20 is a space that is dropped. "1%20000"
    // becomes "1000", which is sent as it is and shown as 10.00. Leading zeros survive in what is
    // sent but not in what is shown, so "0000100" is shown as 1.00.
    const Case cases[] = {{"12900", "129.00", "12900"},
                          {"1%20000", "10.00", "1000"},
                          {"1%20000%2000", "1000.00", "100000"},
                          {"0000100", "1.00", "0000100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        // Each request replaces the one the previous case left pending, so no case has to be ended
        // first.
        open(requestUrl(c.amount));
        auto pending = delegate().objExternalPaymentRequest;
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->transaction->amount, c.shown);
        EXPECT_EQ(InAppPaymentProcessManager::sharedManager().amountString, c.sent);
    }
}

// A URL of another scheme is no payment request: the pending request, its alert and its one
// answer stay as they were.
TEST_F(InAppFlowTest, AUrlOfAnotherSchemeChangesNothing) {
    registerPhone();
    // The first URL carries the same valid query as a real request, so only its scheme can be the
    // reason it is ignored. The second has the form of an answer to a shop, and the third has no
    // "//" at all.
    const std::string others[] = {"https://appbutikken.example/pay?" + requestUrl().substr(std::string("tovan://pay?").size()),
                                  "shop://paid%3Fstatus%3D100", "mailto:someone@example.com"};
    open(requestUrl());
    auto pending = delegate().objExternalPaymentRequest;
    ASSERT_TRUE(pending);
    for (const auto& other : others) {
        application->openURLFromApplication(other, "com.example.other");
        plat::RunLoop::main().drain();
    }
    EXPECT_EQ(delegate().objExternalPaymentRequest, pending);
    EXPECT_FALSE(delegate().sharedAlertView());
    EXPECT_TRUE(manager().isAnswerPending());
    // The foreign URLs came from another sender, whose identifier must not replace the one stored
    // for the pending request.
    EXPECT_EQ(InAppPaymentProcessManager::sharedManager().appIdentifierString, service::kInAppMerchantAppIdentifier);

    // A refused request's alert stays up and its dismissal answers that request once.
    open(requestUrl("99"));
    // Kept so that the checks below can tell this very alert from a new one with the same content.
    auto alert = delegate().sharedAlertView();
    ASSERT_TRUE(alert && alert->isVisible());
    for (const auto& other : others) {
        application->openURLFromApplication(other, "com.example.other");
        plat::RunLoop::main().drain();
    }
    EXPECT_EQ(delegate().sharedAlertView(), alert);
    EXPECT_TRUE(alert->isVisible());
    dismissAlert();
    // The list has not been cleared since the test began, so a single answer also shows that the
    // earlier valid request, replaced by the refused one, was not answered.
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0].rfind(status("201"), 0), 0u) << answers()[0];
}

// A request whose merchant was validated already shows no overlay that nothing would hide.
TEST_F(InAppFlowTest, ASecondMerchantValidationLeavesTheScreenUsable) {
    registerPhone();
    open(requestUrl());
    auto pending = delegate().objExternalPaymentRequest;
    ASSERT_TRUE(pending);
    // Set by hand to put the request in the state an earlier validation leaves, so that the next
    // call is the repeated one.
    pending->isValidateMerchant = true;
    manager().validateInappMerchant();
    ASSERT_TRUE(delegate().window);
    EXPECT_TRUE(delegate().window->userInteractionEnabled);
}

TEST_F(InAppFlowTest, TheTimerAnswers401WhenTheConfiguredTimeHasPassed) {
    registerPhone();
    // Set before the timer is started, so that the timer runs with this value and not with an
    // earlier one.
    InAppPaymentProcessManager::sharedManager().setInAppTransactionTimeout(180);
    open(requestUrl());
    AppDelegateExtension::sharedManager().startInAppTransactionTimer();
    // The test clock is moved by hand, so nothing really waits. At 179 of 180 seconds there is no
    // answer yet; one more second reaches the limit.
    plat::Clock::advance(179);
    EXPECT_TRUE(answers().empty());
    plat::Clock::advance(1);
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0].rfind(status("401"), 0), 0u) << answers()[0];
    EXPECT_FALSE(delegate().objExternalPaymentRequest);
}

TEST_F(InAppFlowTest, AFallbackUrlOfThisAppOrOfASystemSchemeIsNeverOpened) {
    // The list covers the app's own scheme in either case, system schemes, a missing scheme or one
    // starting with a digit, and plain http. The rest are https or shop addresses with user
    // information, a backslash, misplaced or unclosed brackets, a malformed port, or braces in the
    // path.
    for (const char* fallback : {"tovan://pay", "TOVAN:x", "javascript:alert(1)", "file:///etc/passwd", "tel:+4712345678",
                                 "sms:1", "data:text/html,x", "noscheme", "1http://x", "http://appbutikken.example/paid",
                                 "HTTP://appbutikken.example/paid", "https://shop.example@evil.example/",
                                 "https://shop.example%40x@evil.example/paid", "shop://user@paid",
                                 "https://evil.example\\@shop.example/", "https://evil.example\\.shop.example/",
                                 "https://a@b@appbutikken.example/paid", "https://us[r@appbutikken.example/paid",
                                 "https://app[butikken].example/paid", "https://[::1/paid", "https://[1::2::3]/paid",
                                 "https://appbutikken.example:44a/paid", "https://appbutikken.example:80:80/paid",
                                 "https://appbutikken.example/pa{id}"}) {
        SCOPED_TRACE(fallback);
        // Each address is judged twice, here by the rule alone and below through a whole request,
        // where refusal means an alert and no answer.
        EXPECT_FALSE(InterAppCommunicationManager::isAcceptableFallbackUrl(fallback));
        application->openedURLs.clear();
        open(requestUrl("12900", fallback));  // not registered: answered at once
        EXPECT_TRUE(answers().empty());
        auto alert = AppDelegate::sharedDelegate().sharedAlertView();
        EXPECT_TRUE(alert && alert->message == "IN_APP_NO_RETURN_ADDRESS_TEXT");
        // Removes the alert so the next address starts without one. The check is needed because a
        // failed EXPECT above does not stop the loop.
        if (alert) alert->dismissWithClickedButtonIndexAnimated(0, false);
        plat::RunLoop::main().drain();
    }
    // An "@" is accepted once the host part has ended, in the path or the query. A numeric port, a
    // bracketed IPv6 host, valid escapes, and a shop scheme containing "+" or "." are fine as
    // well.
    for (const char* fallback : {"https://appbutikken.example/paid", "appbutikken://paid", "shop+app.v2:done", "shop://paid",
                                 "https://appbutikken.example/paid?by=a@b", "https://appbutikken.example/@paid",
                                 "https://appbutikken.example:8443/paid", "https://[2001:db8::7]/paid",
                                 "https://appbutikken.example/p%C3%A6id"})
        EXPECT_TRUE(InterAppCommunicationManager::isAcceptableFallbackUrl(fallback)) << fallback;
    // Escapes the request reader would already refuse, checked on the address itself.
    for (const char* fallback : {"https://appbutikken.example/pa%zzid", "https://us%4@appbutikken.example/",
                                 "https://appbutikken%zz.example/paid", "shop:", "https://appbutikken.example/a#b#c"})
        EXPECT_FALSE(InterAppCommunicationManager::isAcceptableFallbackUrl(fallback)) << fallback;
}

// An answer with the payment's outcome goes only over https to the registered website's host
// and port.
TEST_F(InAppFlowTest, TheOutcomeGoesOnlyToTheHostOfTheShopsWebsite) {
    const std::string website = service::kInAppMerchantWebsite;
    struct Case {
        const char* url;
        std::string website;
        bool allowed;
    };
    // Host and scheme compare without regard to case, and a missing port equals 443, so ":443"
    // matches a website without a port while ":8443" does not. The whole host must match: neither
    // a subdomain nor a longer name that begins with the shop's host will do. The website must
    // itself be a well-formed https URL, otherwise no address matches it.
    const Case cases[] = {
        {"https://appbutikken.example/paid", website, true},
        {"https://APPBUTIKKEN.example/paid?x=1", "HTTPS://AppButikken.Example/shop", true},
        {"https://appbutikken.example:8443/paid", website, false},
        {"https://appbutikken.example:443/paid", website, true},
        {"https://appbutikken.example:8443/paid", "https://appbutikken.example:8443/", true},
        {"https://appbutikken.example/paid", "https://appbutikken.example:8443/", false},
        {"https://appbutikken.example/paid", "http://appbutikken.example", false},
        {"https://evil.example/paid", website, false},
        {"https://shop.appbutikken.example/paid", website, false},
        {"https://appbutikken.example.evil.example/paid", website, false},
        {"https://appbutikken.example@evil.example/paid", website, false},
        {"http://appbutikken.example/paid", website, false},
        {"shop://paid", website, false},
        {"appbutikken.example://paid", website, false},
        {"https://appbutikken.example/paid", "", false},
        {"https://appbutikken.example/paid", "appbutikken.example", false},
        {"https://appbutikken.example/paid", "https://appbutikken%zz.example", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InterAppCommunicationManager::isShopsReturnAddress(c.url, c.website), c.allowed)
            << c.url << " for " << c.website;
}

// A request whose other items do not decode is refused, and still answered once through its
// fallback URL when that decodes on its own; without one it gets no answer.
TEST_F(InAppFlowTest, ARequestWithABrokenEscapeIsAnsweredWhenItsFallbackDecodes) {
    registerPhone();
    struct Case {
        const char* name;
        std::string url;
        bool answered;
    };
    // In "%C3%28" the first byte opens a two-byte UTF-8 character that "(" cannot complete. In the
    // last case "%25" decodes to "%", so the item itself decodes, but the resulting address
    // contains the broken escape "%zz" and cannot be used.
    const Case cases[] = {
        {"bad escape in the message", requestUrl() + "&message=a%zzb", true},
        {"text that is not UTF-8", requestUrl() + "&message=%C3%28", true},
        {"bad escape in a name", requestUrl() + "&na%2me=1", true},
        {"bad escape in the fallback", requestUrl("12900", "https%3A%2F%2Fappbutikken.example%2Fpaid%zz"), false},
        {"bad escape inside the fallback's own escapes", requestUrl("12900", "https://appbutikken.example/pa%25zzid"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        application->openedURLs.clear();
        open(c.url);
        auto alert = delegate().sharedAlertView();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message, "IN_APP_INPUT_IS_NOT_VALID");
        dismissAlert();
        if (c.answered) {
            ASSERT_EQ(answers().size(), 1u);
            EXPECT_EQ(answers()[0].rfind(status("201"), 0), 0u) << answers()[0];
            // The order number still comes back although another item failed to decode, so one
            // broken item must not discard the readable ones.
            EXPECT_NE(answers()[0].find("orderID%3DA17"), std::string::npos) << answers()[0];
        } else {
            // The refusal's alert said it; no second one about the missing address.
            EXPECT_TRUE(answers().empty());
            // Looks through all the application's alerts, because a second alert need not be the
            // delegate's shared one.
            for (const auto& shown : plat::ui::Application::sharedApplication().visibleAlerts())
                EXPECT_FALSE(shown->isVisible()) << shown->alertMessage();
        }
        // Holds for unanswered requests too: one without a usable address must not stay pending.
        EXPECT_FALSE(manager().isAnswerPending());
    }
}

}  // namespace
}  // namespace tovan
