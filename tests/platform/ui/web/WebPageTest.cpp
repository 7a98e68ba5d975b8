// The web view fetching real pages from the local operator service: what it asks its
// delegate, what it shows, and what it refuses.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Device.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ScreenCheck.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/PageRoutes.h"
#include "tests/support/LocalService.h"

namespace {

using namespace plat::ui;

// The older delegate: logs every decision and every outcome; refuses what refuse() says.
struct Page : WebViewDelegate, WebViewShouldStartLoadWithRequestNavigationType {
    std::vector<std::string> asked;
    std::vector<std::string> log;
    std::function<bool(const std::string&)> refuse;
    bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const URLRequest& r, NavigationType type) override {
        asked.push_back(r.url);
        return !(refuse && refuse(r.url));
    }
    void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
    void webViewDidFinishLoad(WebView& web) override { log.push_back("finish " + web.title); }
    void webViewDidFailLoadWithError(WebView&, const WebError& e) override { log.push_back("fail " + std::to_string(e.code)); }
};

// The newer delegate: logs every decision and every failure; refuses what refuse() says.
struct Navigator : WebViewNavigationDelegate, WebViewDecidePolicyForNavigationActionDecisionHandler {
    std::vector<std::string> decided;
    std::vector<std::string> failed;
    std::function<bool(const std::string&)> refuse;
    void webViewDecidePolicyForNavigationActionDecisionHandler(
        WebView&, const NavigationAction& action, std::function<void(NavigationActionPolicy)> decisionHandler) override {
        decided.push_back(action.request.url);
        decisionHandler(refuse && refuse(action.request.url) ? NavigationActionPolicy::Cancel
                                                             : NavigationActionPolicy::Allow);
    }
    void webViewDidFailProvisionalNavigationWithError(WebView&, const Navigation&, const WebError& e) override {
        failed.push_back(std::to_string(e.code));
    }
};

class WebPageTest : public tovan::test::LocalServiceTest {
protected:
    void SetUp() override {
        LocalServiceTest::SetUp();
        WebView::setPageTrustPolicy([this](const std::string& url) -> plat::net::TrustHook {
            const auto parts = plat::net::parseUrl(url);
            if (!parts || parts->host != "127.0.0.1") return nullptr;
            return running->trustsOwnCertificate();
        });
        web = std::make_shared<WebView>(Rect{0, 0, 320, 480});
        web->delegate = &page;
    }
    void load(const std::string& url) {
        web->loadRequest(URLRequest::requestWithURLCachePolicyTimeoutInterval(
            url, URLRequestCachePolicy::ReloadIgnoringLocalCacheData, 30));
        ASSERT_TRUE(tovan::test::runMainUntil([this] { return !web->isLoading(); }));
    }
    std::vector<std::string> linkTexts() const {
        std::vector<std::string> out;
        for (const auto& l : web->pageLinks()) out.push_back(l.text);
        return out;
    }
    std::string redirectURL() { return service().world().configuration()["redirectURL"].get<std::string>(); }

    Page page;
    std::shared_ptr<WebView> web;
};

// A BankID page the service opened for a step: its Approve form posts to the service, which
// answers with the page's message; Cancel links to the message at once. A page nobody opened
// offers only Cancel.
TEST_F(WebPageTest, TheBankIdPageApprovesThroughTheServiceAndCancelsAtOnce) {
    auto& world = service().world();
    const std::string token = "web-page-token";
    world.startSession(token, world.user().mobileNumber);
    const std::string id = world.openBankIdPage(token, world.user().mobileNumber,
                                                tovan::service::OperatorWorld::BankIdStep::ForgottenPin);
    const std::string url = running->url("pages/bankid?mobile=true&id=" + id);
    load(url);
    EXPECT_EQ(page.log, (std::vector<std::string>{"start", "finish BankID"}));
    EXPECT_EQ(web->URL(), url);
    ASSERT_EQ(linkTexts(), (std::vector<std::string>{"Cancel"}));
    EXPECT_EQ(web->pageLinks()[0].url, tovan::service::bankIdMessageUrl(0, "CANCELLED"));
    ASSERT_EQ(web->pageFormCount(), 1u);
    ASSERT_EQ(web->loadedRequests.size(), 1u);
    EXPECT_EQ(web->loadedRequests[0].timeoutInterval, 30);
    EXPECT_EQ(web->loadedRequests[0].cachePolicy, URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    const auto logged = requestsAt("pages/bankid");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].method, "GET");
    EXPECT_EQ(logged[0].query, "mobile=true&id=" + id);

    // The delegate decides the message the service redirects to; refused, the page stays. The
    // person answers with what only she holds.
    page.refuse = [](const std::string& u) { return u.rfind("js2ios://", 0) == 0; };
    ASSERT_TRUE(web->setPageField("socialSecurityNumber", world.user().socialSecurityNumber));
    ASSERT_TRUE(web->setPageField("bankIdCode", world.lastBankIdCode()->second));
    ASSERT_TRUE(web->submitPageForm(0));
    ASSERT_TRUE(tovan::test::runMainUntil([this] { return !web->isLoading(); }));
    EXPECT_EQ(page.asked.back(), tovan::service::bankIdMessageUrl(1, "APPROVED"));
    EXPECT_EQ(web->URL(), url) << "the page stays";
    EXPECT_TRUE(world.hasBankIdApproval(token, world.user().mobileNumber));
    EXPECT_EQ(requestsAt("pages/bankid/approve").at(0).method, "POST");

    load(running->url("pages/bankid?mobile=true&id=nobody-opened-this"));
    EXPECT_EQ(linkTexts(), (std::vector<std::string>{"Cancel"}));
    EXPECT_EQ(web->pageFormCount(), 0u) << "nothing to approve";
}

// Every answer the BankID page refuses is said on the page again, in place, with its form and
// its Cancel: the identity number typed comes back (only one of the right shape, never the
// code). An answer that cannot be right whatever the person holds is no try, so the one wrong
// try here freezes nothing, and the right answer after it approves.
TEST_F(WebPageTest, TheBankIdPageAnswersEachRefusedTryInPlace) {
    auto& world = service().world();
    const std::string token = "web-page-token";
    const std::string mobile = world.user().mobileNumber;
    world.startSession(token, mobile);
    const std::string id =
        world.openBankIdPage(token, mobile, tovan::service::OperatorWorld::BankIdStep::ForgottenPin);
    load(running->url("pages/bankid?mobile=false&id=" + id));
    const std::string number = world.user().socialSecurityNumber;
    const std::string code = world.lastBankIdCode()->second;
    const std::string wrongCode = code.substr(0, code.size() - 1) + (code.back() == '0' ? "1" : "0");
    auto typedNumber = [this] {
        for (const auto& shown : web->scrollView->subviews().back()->subviews())
            if (auto field = std::dynamic_pointer_cast<TextField>(shown);
                field && field->accessibilityIdentifier == "socialSecurityNumber")
                return field->text();
        return std::string("(no field)");
    };
    const char* missing = "Enter both your national identity number and the BankID code.";
    const char* numberShape = "A national identity number has 11 digits.";
    const char* codeShape = "The BankID code has 8 digits.";
    const struct {
        std::string number, code;
        const char* reason;
        std::string kept;
    } cases[] = {
        {"", code, missing, ""},
        {number, "", missing, number},
        {number.substr(1), code, numberShape, ""},
        {std::string(4000, '1'), code, numberShape, ""},
        {number.substr(0, 10) + "x", code, numberShape, ""},
        {number, code + "1", codeShape, number},
        {number, std::string(4000, '1'), codeShape, number},
        {number, "12 456", codeShape, number},
        {number, wrongCode, "The identity number or the BankID code is wrong. Try again.", number},
    };
    page.refuse = [](const std::string& u) { return u.rfind("js2ios://", 0) == 0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number.substr(0, 12) + " / " + c.code.substr(0, 8));
        ASSERT_TRUE(web->setPageField("socialSecurityNumber", c.number));
        ASSERT_TRUE(web->setPageField("bankIdCode", c.code));
        ASSERT_TRUE(web->submitPageForm(0));
        ASSERT_TRUE(tovan::test::runMainUntil([this] { return !web->isLoading(); }));
        ASSERT_GT(web->pageTexts().size(), 1u);
        EXPECT_EQ(web->pageTexts()[1], c.reason);
        EXPECT_EQ(web->pageFormCount(), 1u);
        EXPECT_EQ(typedNumber(), c.kept);
        ASSERT_EQ(linkTexts(), (std::vector<std::string>{"Cancel"}));
        EXPECT_EQ(web->pageLinks()[0].url, tovan::service::bankIdMessageUrl(0, "CANCELLED"));
    }
    EXPECT_FALSE(world.isFrozen(mobile));
    EXPECT_FALSE(world.hasBankIdApproval(token, mobile));
    ASSERT_TRUE(web->setPageField("bankIdCode", code));
    ASSERT_TRUE(web->submitPageForm(0));
    ASSERT_TRUE(tovan::test::runMainUntil([this] { return !web->isLoading(); }));
    EXPECT_EQ(page.asked.back(), tovan::service::bankIdMessageUrl(1, "APPROVED"));
    EXPECT_TRUE(world.hasBankIdApproval(token, mobile));
}

TEST_F(WebPageTest, EveryNavigationIsDecidedFirstAndARefusedOneLeavesThePage) {
    load(running->url("pages/bankid"));
    page.refuse = [](const std::string& url) { return url.rfind("js2ios://", 0) == 0; };
    ASSERT_TRUE(web->followPageLink("Cancel"));
    EXPECT_EQ(page.asked.back(), tovan::service::bankIdMessageUrl(0, "CANCELLED"));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->URL(), running->url("pages/bankid")) << "the page stays";
    EXPECT_EQ(requestsTo("pages/bankid"), 1u);
    EXPECT_FALSE(web->followPageLink("Nothing"));
}

TEST_F(WebPageTest, ACardFormSubmitsAndItsRedirectIsDecidedLikeANavigation) {
    // The service takes a card only for a transaction it opened.
    ASSERT_TRUE(service().world().openCardPage("T42", "127.0.0.1"));
    load(running->url("pages/card?pspTransactionId=T42"));
    ASSERT_EQ(web->pageFormCount(), 1u);
    page.refuse = [this](const std::string& url) { return url.find(redirectURL()) == 0; };

    // A card the acquirer refuses shows the form again with the reason.
    ASSERT_TRUE(web->setPageField("cardNumber", "4571 0000 0000 0002"));
    ASSERT_TRUE(web->setPageField("expiry", "12/30"));
    ASSERT_TRUE(web->submitPageForm(0));
    ASSERT_TRUE(tovan::test::runMainUntil([this] { return !web->isLoading(); }));
    ASSERT_FALSE(web->pageTexts().empty());
    EXPECT_EQ(web->pageTexts()[1], "The card number is not valid.");
    EXPECT_EQ(page.log.back(), "finish Card registration");

    ASSERT_TRUE(web->setPageField("cardNumber", "4571 0000 0000 0001"));
    ASSERT_TRUE(web->setPageField("expiry", "12/30"));
    ASSERT_TRUE(web->submitPageForm(0));
    ASSERT_TRUE(tovan::test::runMainUntil([this] { return !web->isLoading(); }));
    EXPECT_EQ(page.asked.back(), redirectURL() + "?pspTransactionId=T42&responseCode=OK");
    EXPECT_EQ(page.log.back(), "fail 102") << "a refused redirect ends the load";
    const auto posted = requestsAt("pages/card/submit");
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].method, "POST");
    EXPECT_EQ(posted[1].body, "pspTransactionId=T42&cardNumber=*******************&expiry=12%2F30")
        << "the log masks the typed number";
    const auto taken = tovan::service::cardEnteredOnPage(service(), "T42");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->maskedNumber, "4571XXXXXXXX0001");
    EXPECT_EQ(taken->expiryMonth, "12");
    EXPECT_EQ(taken->expiryYear, "30");
}

// A server's redirect is a navigation the newer delegate decides, as a link would be.
TEST_F(WebPageTest, TheNavigationDelegateDecidesEveryRedirect) {
    const std::string terms = running->url("pages/terms");
    service().setRoute("pages/hop", [terms](const tovan::service::Request&) {
        tovan::service::Reply reply;
        reply.status = 302;
        reply.headers = {{"Location", terms}};
        return reply;
    });
    Navigator navigator;
    web->navigationDelegate = &navigator;
    load(running->url("pages/bankid"));
    load(running->url("pages/hop"));
    EXPECT_EQ(navigator.decided, (std::vector<std::string>{running->url("pages/bankid"), running->url("pages/hop"), terms}));
    EXPECT_EQ(web->URL(), terms);

    navigator.refuse = [&](const std::string& url) { return url == terms; };
    load(running->url("pages/bankid"));
    load(running->url("pages/hop"));
    EXPECT_EQ(navigator.decided.back(), terms);
    EXPECT_EQ(navigator.failed, (std::vector<std::string>{"102"})) << "a refused redirect ends the load";
    EXPECT_EQ(web->URL(), running->url("pages/bankid")) << "the page shown stays";
    EXPECT_EQ(requestsTo("pages/terms"), 1u);
}

TEST_F(WebPageTest, TheOtherPagesEndAtTheConfiguredRedirectAddress) {
    service().world().mergeConfiguration({{"redirectURL", "https://psp.example/back"}});
    load(running->url("pages/3dsecure?transactionId=77"));
    EXPECT_EQ(linkTexts(), (std::vector<std::string>{"Complete", "Cancel"}));
    // Complete is recorded by the service first, which then sends the page on to the address.
    EXPECT_EQ(web->pageLinks()[0].url, running->url("pages/3dsecure/complete?transactionId=77"));
    EXPECT_EQ(web->pageLinks()[1].url, "https://psp.example/back?transactionId=77&responseCode=Cancel");
    load(running->url("pages/terms"));
    EXPECT_EQ(linkTexts(), (std::vector<std::string>{"Accept", "Cancel"}));
    EXPECT_EQ(web->pageLinks()[0].url, "https://psp.example/back?page=terms&responseCode=OK");
    load(running->url("pages/nothing"));
    EXPECT_TRUE(web->pageLinks().empty());
}

// The pages are asked for in the phone's languages and answer in Norwegian for a Norwegian
// phone, English for any other.
TEST_F(WebPageTest, ThePagesFollowThePhonesLanguage) {
    const struct {
        std::vector<std::string> languages;
        std::string acceptLanguage;
        std::vector<std::string> secureLinks;
        std::string cardFault;
    } cases[] = {
        {{"nb-NO"}, "nb-NO", {"Fullfør", "Avbryt"}, "Kortnummeret er ikke gyldig."},
        {{"no", "en-US"}, "no, en-US", {"Fullfør", "Avbryt"}, "Kortnummeret er ikke gyldig."},
        {{"en-US", "nb-NO"}, "en-US, nb-NO", {"Complete", "Cancel"}, "The card number is not valid."},
        {{"sv-SE"}, "sv-SE", {"Complete", "Cancel"}, "The card number is not valid."},
    };
    for (const auto& c : cases) {
        plat::Device::setPreferredLanguages(c.languages);
        load(running->url("pages/3dsecure?transactionId=77"));
        EXPECT_EQ(linkTexts(), c.secureLinks) << c.acceptLanguage;
        EXPECT_EQ(requestsAt("pages/3dsecure").back().header("Accept-Language"), c.acceptLanguage);
        load(running->url("pages/card?pspTransactionId=T1"));
        ASSERT_TRUE(web->setPageField("cardNumber", "4571 0000 0000 0002"));
        ASSERT_TRUE(web->setPageField("expiry", "12/30"));
        ASSERT_TRUE(web->submitPageForm(0));
        ASSERT_TRUE(tovan::test::runMainUntil([this] { return !web->isLoading(); }));
        ASSERT_GT(web->pageTexts().size(), 1u);
        EXPECT_EQ(web->pageTexts()[1], c.cardFault) << c.acceptLanguage;
    }
}

// The operator's pages shown on a teal screen in either language: a text longer than a line
// wraps whole and what follows moves down below it; links and buttons stand out from the page.
TEST_F(WebPageTest, ThePagesReadWhollyAndClearlyOnADarkScreen) {
    auto& world = service().world();
    const std::string token = "web-page-token";
    world.startSession(token, world.user().mobileNumber);
    const Color teal = Color::rgb255(0, 114, 114);
    auto screen = std::make_shared<View>(Rect{0, 0, 320, 568});
    screen->backgroundColor = teal;
    web = std::make_shared<WebView>(Rect{0, 64, 320, 504});
    web->backgroundColor = teal;
    screen->addSubview(web);
    for (const char* language : {"en-US", "nb-NO"}) {
        plat::Device::setPreferredLanguages({language});
        const std::string bankId =
            world.openBankIdPage(token, world.user().mobileNumber, tovan::service::OperatorWorld::BankIdStep::ForgottenPin);
        const std::vector<std::string> paths = {"pages/3dsecure?transactionId=77", "pages/bankid?mobile=true&id=" + bankId,
                                                "pages/terms", "pages/card?pspTransactionId=T1"};
        for (const auto& path : paths) {
            SCOPED_TRACE(std::string(language) + " " + path);
            load(running->url(path));
            ASSERT_FALSE(web->pageTexts().empty());
            double bottom = 0;
            for (const auto& shown : web->scrollView->subviews().back()->subviews()) {
                EXPECT_GE(shown->frame.minY(), bottom) << "the page's parts lie one below the other";
                bottom = shown->frame.maxY();
            }
            std::string problems;
            for (const auto& line : screenProblems(*screen)) problems += "\n  " + line;
            EXPECT_TRUE(problems.empty()) << problems;
        }
    }
}

TEST_F(WebPageTest, AServerThePolicyDoesNotTrustIsNeverAsked) {
    WebView::setPageTrustPolicy(nullptr);
    load(running->url("pages/terms"));
    EXPECT_EQ(page.log, (std::vector<std::string>{"start", "fail " + std::to_string(plat::net::UrlError::kUserCancelledAuthentication)}));
    load("http://127.0.0.1:1/pages/terms");
    EXPECT_EQ(page.log.back(), "fail " + std::to_string(plat::net::UrlError::kUnsupportedURL));
    EXPECT_EQ(service().requestCount(), 0u);
}

TEST_F(WebPageTest, TheDriverListsThePageAndFollowsItsLinksAndForms) {
    auto screen = std::make_shared<ViewController>();
    screen->storyboardIdentifier = "Page";
    auto window = std::make_shared<Window>(Rect{0, 0, 320, 568});
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    screen->view()->addSubview(web);
    load(running->url("pages/card?pspTransactionId=9"));
    Driver driver;
    const std::string text = driver.screenText();
    EXPECT_NE(text.find("link \"Cancel\""), std::string::npos) << text;
    EXPECT_NE(text.find("button \"Register card\""), std::string::npos) << text;
    EXPECT_NE(text.find("field \"\" placeholder \"Card number\""), std::string::npos) << text;

    page.refuse = [this](const std::string& url) { return url.find(redirectURL()) == 0; };
    ASSERT_TRUE(driver.tap("cardNumber")) << driver.lastError;
    ASSERT_TRUE(driver.type("4571000000000001")) << driver.lastError;
    ASSERT_TRUE(driver.tap("expiry")) << driver.lastError;
    ASSERT_TRUE(driver.type("01/29")) << driver.lastError;
    ASSERT_TRUE(driver.tap("Register card")) << driver.lastError;
    EXPECT_EQ(page.asked.back(), redirectURL() + "?pspTransactionId=9&responseCode=OK");

    ASSERT_TRUE(driver.tap("Cancel")) << driver.lastError;
    EXPECT_EQ(page.asked.back(), redirectURL() + "?pspTransactionId=9&responseCode=Cancel");
}

}  // namespace
