#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "onboarding/CardDetailsViewController.h"
#include "onboarding/CardInfoBO.h"
#include "onboarding/TovanPaymentCardSelectionViewController.h"
#include "platform/ui/NavigationController.h"
#include "tests/onboarding/RegistrationFixture.h"
#include "tests/support/CardPage.h"
#include "tests/support/ServicePaths.h"

namespace tovan::test {
namespace {

constexpr const char* kAddCard = "paymentCard/addPaymentCard";

// What the page tells the screen that opened it.
class OpenerRecorder : public PaymentSourceActionProtocol {
public:
    struct Call {
        bool success;
        int64_t action;
        std::shared_ptr<CardInfoBO> card;
    };
    std::vector<Call> calls;
    void paymentSourceActionCompletedWithSuccessAfterActionWithObject(bool success, int64_t action,
                                                                      const std::shared_ptr<CardInfoBO>& card) override {
        calls.push_back({success, action, card});
    }
};

class CardPageTest : public RegistrationTest {
protected:
    // A navigation of the page to the redirect address with the outcome; true when the page
    // would load it.
    bool navigate(CardDetailsViewController& page, const std::string& url) {
        const bool load = page.webViewShouldStartLoadWithRequestNavigationType(
            *page.webView, plat::ui::URLRequest::requestWithURL(url), plat::ui::NavigationType::Other);
        step();
        return load;
    }
    static std::string redirect(const std::string& tail) {
        return Utils::getRedirectionURL() + "?pspTransactionId=T1&" + tail;
    }

    // The page for the first card of a registration, on the stack of the account screen.
    std::shared_ptr<CardDetailsViewController> registrationPage() {
        auto page = show<CardDetailsViewController>("CardDetailsViewController");
        page->strPspTransactionId = "T1";
        return page;
    }

    // The page presented for an add (action 0) or a replace (1) of a card, as the wheel opens it.
    std::shared_ptr<CardDetailsViewController> presentedPage(int64_t action, std::shared_ptr<CardInfoBO> card = nullptr,
                                                             const std::string& address = {}) {
        if (Utils::getTokenID().empty()) openSession();
        auto root = std::make_shared<plat::ui::ViewController>();
        window->setRootViewController(plat::ui::NavigationController::initWithRootViewController(root));
        auto page = std::dynamic_pointer_cast<CardDetailsViewController>(
            instantiateShellScreen("MainStoryboard", "CardDetailsViewController"));
        page->cardDetailScreenName = action == 1 ? 1 : 2;
        page->controllerActionType = action;
        page->strPspTransactionId = "T7";
        page->objCard = std::move(card);
        page->strPspTransactUrlForPayment = address;
        page->cardSelectionPageDelegate = opener;
        root->presentViewControllerAnimatedCompletion(plat::ui::NavigationController::initWithRootViewController(page),
                                                      false, nullptr);
        step();
        return page;
    }
    bool pagePresented() {
        auto root = window->rootViewController();
        if (!root) return false;
        if (root->presentedViewController()) return true;
        return !root->childViewControllers().empty() && root->childViewControllers()[0]->presentedViewController();
    }

    std::shared_ptr<OpenerRecorder> opener = std::make_shared<OpenerRecorder>();
};

// Registration: only the configured address ends the page, and only "OK" reports the card.
TEST_F(CardPageTest, RegistrationRedirectOutcomes) {
    struct Case {
        const char* name;
        std::string url;
        bool loads;
        size_t reports;
        std::vector<std::string> alerts;
    };
    openSession();
    service().setCannedReply(kRegisterCard, service::Reply::json({{"errorCode", "9000"}, {"paymentCardType", "VISA"},
                                                                  {"paymentCardExpiryMonth", "12"},
                                                                  {"paymentCardExpiryYear", "2029"}}));
    const Case cases[] = {
        {"another page", "https://psp.example/page?responseCode=OK", true, 0, {}},
        {"ok", redirect("responseCode=OK"), false, 1, {}},
        {"cancel asks to leave the set-up", redirect("responseCode=Cancel"), false, 0,
         {"CANCEL_SET_UP_HEADING|CANCEL_SET_UP_TEXT"}},
        {"outcome in other letter case", redirect("responseCode=ok"), false, 0, {"ERROR_TEXT|SERVER_PROCESSING_ERROR"}},
        {"no outcome", Utils::getRedirectionURL() + "?pspTransactionId=T1", false, 0,
         {"ERROR_TEXT|SERVER_PROCESSING_ERROR"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().clearRequestLog();
        auto page = registrationPage();
        EXPECT_EQ(navigate(*page, c.url), c.loads);
        EXPECT_EQ(requestsTo(kRegisterCard), c.reports);
        EXPECT_EQ(visibleAlerts(), c.alerts);
        // A reported card goes on to the wheel in registration mode; otherwise the page stays.
        auto wheel = top<TovanPaymentCardSelectionViewController>();
        EXPECT_EQ(bool(wheel), c.reports == 1);
        if (wheel) {
            EXPECT_EQ(wheel->controllerType, 0);
        }
        // Staying in the set-up, or closing the error.
        for (int i = 0; i < 3 && driver.alert(); ++i)
            if (!driver.answerAlert("CANCEL_BUTTON_TEXT")) driver.answerAlert("OK_BUTTON_TEXT");
        step();
    }
}

// A page that cannot be loaded takes the overlay down again; Cancel still leaves the set-up.
TEST_F(CardPageTest, FailedLoadHidesTheOverlayAndCancelStaysReachable) {
    openSession();
    auto page = std::dynamic_pointer_cast<CardDetailsViewController>(
        instantiateShellScreen("MainStoryboard", "CardDetailsViewController"));
    page->strPspTransactUrlForPayment = "https://127.0.0.1:1/card";
    window->setRootViewController(plat::ui::NavigationController::initWithRootViewController(page));
    waitFor([&] { return page->webView && !page->webView->isLoading(); });
    step();
    EXPECT_FALSE(windowCovered());
    tap("CANCEL_BUTTON_TEXT");
    step();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"CANCEL_SET_UP_HEADING|CANCEL_SET_UP_TEXT"});
}

// The outcome is acted on once once the service has answered the report: a second redirect
// neither reports again nor closes again. A report the service never answered, or refused
// because the page the card was typed on had gone, leaves the page taking the next outcome, so
// the card can still be registered.
TEST_F(CardPageTest, SecondOutcomeIsTakenOnlyWhenTheServiceNeverAnswered) {
    struct Case {
        const char* name;
        service::Reply first;
        std::vector<std::string> firstAlerts;
        size_t reports;  // after a second "OK"
        bool wheel;      // the card wheel follows the second "OK"
    };
    auto cut = service::Reply::json({{"errorCode", "9000"}});
    cut.closeMidBody = true;
    const Case cases[] = {
        {"refusal then OK", service::Reply::json({{"errorCode", "4014"}}), {"ERROR_TEXT|ERROR_CODE_4014"}, 1, false},
        {"page gone then OK", service::Reply::json({{"errorCode", "4053"}}), {"ERROR_TEXT|ERROR_CODE_4053"}, 2, true},
        {"transport failure then OK", cut, {"ERROR_TEXT|CONNECTION_LOST_TEXT"}, 2, true},
        {"server error then OK", service::Reply::json(plat::Json::object(), 500), {"ERROR_TEXT|SERVER_PROCESSING_ERROR"},
         2, true},
    };
    openSession();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().clearRequestLog();
        service().setCannedReply(kRegisterCard, c.first);
        auto page = registrationPage();
        EXPECT_FALSE(navigate(*page, redirect("responseCode=OK")));
        EXPECT_EQ(visibleAlerts(), c.firstAlerts);
        driver.answerAlert("OK_BUTTON_TEXT");
        step();
        EXPECT_FALSE(windowCovered());
        EXPECT_EQ(top<CardDetailsViewController>(), page) << "the page stays after a failed report";

        service().setCannedReply(kRegisterCard, service::Reply::json({{"errorCode", "9000"}, {"paymentCardType", "VISA"},
                                                                      {"paymentCardExpiryMonth", "12"},
                                                                      {"paymentCardExpiryYear", "2029"}}));
        EXPECT_FALSE(navigate(*page, redirect("responseCode=OK")));
        if (!c.wheel) {
            EXPECT_FALSE(navigate(*page, redirect("responseCode=Cancel")));
        }
        EXPECT_EQ(requestsTo(kRegisterCard), c.reports);
        EXPECT_TRUE(visibleAlerts().empty());
        EXPECT_EQ(bool(top<TovanPaymentCardSelectionViewController>()), c.wheel);
        if (!c.wheel) {
            EXPECT_EQ(top<CardDetailsViewController>(), page) << "a refused report leaves the page";
        }
    }
}

// Add and replace report to the service and tell the opener; the page closes either way. The
// service takes only a card typed on the page: with none it refuses (the page took no card,
// as in the first rows, which come before any card is typed on the page of T7).
TEST_F(CardPageTest, AddAndReplaceReportAndTellTheOpener) {
    auto replaced = std::make_shared<CardInfoBO>();
    replaced->strCardId = "5001";
    replaced->isDefaultCard = true;
    struct Case {
        const char* name;
        int64_t action;
        const char* path;
        std::optional<service::Reply> canned;
        const char* typed;  // the card typed on the page first, if any
        bool success;       // and then the card the opener is told of bears its last four digits
        std::vector<std::string> alerts;
    };
    const auto refused = service::Reply::json({{"errorCode", "4053"}});
    // A replace whose answer is cut off is said, not closed in silence as an unreadable answer.
    auto cut = service::Reply::json({{"errorCode", "9000"}});
    cut.closeMidBody = true;
    const Case cases[] = {
        {"add, no card typed", 0, kAddCard, std::nullopt, nullptr, false, {"ERROR_TEXT|ERROR_CODE_4053"}},
        {"replace, no card typed", 1, kUpdateCard, std::nullopt, nullptr, false, {"ERROR_TEXT|ERROR_CODE_4053"}},
        {"add", 0, kAddCard, std::nullopt, "4111 1111 1111 1111", true, {}},
        {"add refused", 0, kAddCard, refused, nullptr, false, {"ERROR_TEXT|ERROR_CODE_4053"}},
        {"replace", 1, kUpdateCard, std::nullopt, "5555 5555 5555 4444", true, {}},
        {"replace refused", 1, kUpdateCard, refused, nullptr, false, {"ERROR_TEXT|ERROR_CODE_4053"}},
        {"replace cut off", 1, kUpdateCard, cut, nullptr, false, {"ERROR_TEXT|CONNECTION_LOST_TEXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opener->calls.clear();
        service().clearRequestLog();
        if (c.canned) service().setCannedReply(c.path, *c.canned);
        else service().clearCannedReply(c.path);
        if (c.typed) {
            ASSERT_TRUE(typeCardOnPage(*running, "T7", c.typed, "12/29"));
        }
        auto page = presentedPage(c.action, c.action == 1 ? replaced : nullptr);
        EXPECT_FALSE(navigate(*page, redirect("responseCode=OK")));
        waitFor([&] { return !opener->calls.empty(); });
        step();
        const auto sent = requestsAt(c.path);
        ASSERT_EQ(sent.size(), 1u);
        const plat::Json body = plat::Json::parse(sent[0].body);
        EXPECT_EQ(body.value("pspTransactionId", ""), "T7");
        if (c.action == 1) {
            EXPECT_EQ(keysOf(sent[0]), (std::vector<std::string>{"tokenID", "pspTransactionId", "pspStatus",
                                                                 "paymentCardDetailID", "isDefault", "isExpired"}));
            EXPECT_EQ(body.value("paymentCardDetailID", ""), "5001");
            EXPECT_EQ(body.value("isDefault", ""), "true");
            EXPECT_EQ(body.value("isExpired", ""), "false");
        } else {
            EXPECT_EQ(keysOf(sent[0]), (std::vector<std::string>{"tokenID", "pspTransactionId", "pspStatus"}));
        }
        ASSERT_EQ(opener->calls.size(), 1u);
        EXPECT_EQ(opener->calls[0].success, c.success);
        EXPECT_EQ(opener->calls[0].action, c.action);
        ASSERT_EQ(bool(opener->calls[0].card), c.success);
        if (c.success) {
            const std::string typed = c.typed;
            EXPECT_TRUE(opener->calls[0].card->strCardNumber.ends_with(typed.substr(typed.size() - 4)));
        }
        EXPECT_EQ(visibleAlerts(), c.alerts);
        EXPECT_FALSE(pagePresented());
        for (int i = 0; i < 3 && driver.alert(); ++i) driver.answerAlert("OK_BUTTON_TEXT");
    }
}

// Leaving an add or a replace, by the page's Cancel or the bar's, tells the opener and closes.
TEST_F(CardPageTest, CancelDuringAddOrReplaceTellsTheOpener) {
    for (bool byBar : {false, true}) {
        SCOPED_TRACE(byBar ? "bar button" : "page");
        opener->calls.clear();
        service().clearRequestLog();
        auto page = presentedPage(1, std::make_shared<CardInfoBO>());
        if (byBar) tap("CANCEL_BUTTON_TEXT");
        else EXPECT_FALSE(navigate(*page, redirect("responseCode=Cancel")));
        step();
        ASSERT_EQ(opener->calls.size(), 1u);
        EXPECT_FALSE(opener->calls[0].success);
        EXPECT_EQ(opener->calls[0].action, 1);
        EXPECT_FALSE(pagePresented());
        EXPECT_EQ(requestsTo(kUpdateCard), 0u);
    }
}

// The acquirer's own page refuses a card and says why; its links and buttons still act: a
// right card then goes through, and the page's Cancel leaves.
TEST_F(CardPageTest, AfterARefusedCardThePageStillActs) {
    for (const char* then : {"cancel", "registerCard"}) {
        SCOPED_TRACE(then);
        opener->calls.clear();
        // The page the service opened for the transaction T7, as the wheel's add opens it.
        service().world().openCardPage("T7", "127.0.0.1");
        auto page = presentedPage(0, nullptr, running->url("pages/card?pspTransactionId=T7"));
        waitFor([&] { return !page->webView->URL().empty() && !page->webView->isLoading(); });
        step();
        tap("cardNumber");
        type("4571 0000 0000 0003");
        tap("expiry");
        type("12/29");
        tap("registerCard");
        waitFor([&] { return !page->webView->isLoading(); });
        step();
        EXPECT_NE(driver.screenText().find("The card number is not valid."), std::string::npos) << driver.screenText();
        ASSERT_TRUE(pagePresented());
        if (std::string(then) == "registerCard") {
            tap("cardNumber");
            type("4925 0000 0000 0004");
            tap("expiry");
            type("12/29");
        }
        const size_t added = requestsTo(kAddCard);
        tap(then);
        waitFor([&] { return !opener->calls.empty(); });
        step();
        const bool registers = std::string(then) == "registerCard";
        EXPECT_EQ(requestsTo(kAddCard), added + (registers ? 1 : 0));
        // The right card typed after the refused one is the card added.
        ASSERT_EQ(opener->calls.size(), 1u);
        EXPECT_EQ(opener->calls[0].success, registers);
        if (registers) {
            ASSERT_TRUE(opener->calls[0].card);
            EXPECT_EQ(opener->calls[0].card->strCardNumber, "4925XXXXXXXX0004");
        }
        EXPECT_FALSE(pagePresented());
    }
}

}  // namespace
}  // namespace tovan::test
