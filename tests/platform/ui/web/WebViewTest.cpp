/*
 * Exercises a WebView without a network by playing the page's part through its simulate calls and
 * checking what the view tells its delegates. Store answers the policy questions and writes each
 * callback it gets into one log of strings, so comparing that log checks both which callbacks came
 * and their order. The fixture gives each test its own view and Store. Later tests swap in or add
 * other delegates: one for new windows, and an older kind that has a single yes-or-no question per
 * load.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Exception.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/WebView.h"
#include "tests/support/TovanTest.h"

namespace {

using namespace plat::ui;

// Decides like a store page: "tel:" and the redirect address are cancelled, responses are
// allowed for 2xx only. Decisions may be held back to answer later.
struct Store : WebViewNavigationDelegate, WebViewDecidePolicyForNavigationActionDecisionHandler,
               WebViewDecidePolicyForNavigationResponseDecisionHandler {
    std::vector<std::string> log;
    bool holdDecisions = false;
    // Handlers kept unanswered while holdDecisions is set, in the order the questions came. Only
    // action decisions are held; responses are still answered at once.
    std::vector<std::function<void(NavigationActionPolicy)>> held;

    void webViewDecidePolicyForNavigationActionDecisionHandler(
        WebView&, const NavigationAction& action, std::function<void(NavigationActionPolicy)> handler) override {
        // Logged before the handler runs, because allowing may report the start from inside that
        // call; the expected logs need "decide" ahead of "start".
        log.push_back("decide " + action.request.url);
        if (holdDecisions) {
            held.push_back(handler);
            return;
        }
        bool refuse = action.request.url.rfind("tel:", 0) == 0 || action.request.url.find("redirect") != std::string::npos;
        handler(refuse ? NavigationActionPolicy::Cancel : NavigationActionPolicy::Allow);
    }
    void webViewDecidePolicyForNavigationResponseDecisionHandler(
        WebView&, const NavigationResponse& response, std::function<void(NavigationResponsePolicy)> handler) override {
        log.push_back("response " + std::to_string(response.statusCode));
        handler(response.statusCode >= 200 && response.statusCode < 300 ? NavigationResponsePolicy::Allow
                                                                          : NavigationResponsePolicy::Cancel);
    }
    void webViewDidStartProvisionalNavigation(WebView&, const Navigation& n) override { log.push_back("start " + n.url); }
    void webViewDidCommitNavigation(WebView&, const Navigation& n) override { log.push_back("commit " + n.url); }
    void webViewDidFinishNavigation(WebView&, const Navigation& n) override { log.push_back("finish " + n.url); }
    void webViewDidFailProvisionalNavigationWithError(WebView&, const Navigation& n, const WebError& e) override {
        log.push_back("fail provisional " + n.url + " " + std::to_string(e.code));
    }
    void webViewDidFailNavigationWithError(WebView&, const Navigation& n, const WebError& e) override {
        log.push_back("fail " + n.url + " " + std::to_string(e.code));
    }
};

class WebViewTest : public tovan::test::TovanTest {
protected:
    // The base fixture is set up first, then the view. fetchesPages is turned off before a test
    // can load anything, so a load stays pending until the test plays its response, finish or
    // failure.
    void SetUp() override {
        TovanTest::SetUp();
        web = std::make_shared<WebView>(Rect{0, 0, 320, 480});
        web->fetchesPages = false;  // these tests play the page themselves
        web->navigationDelegate = &store;
    }
    // Declared before web because members are destroyed in reverse order: the fixture lets go of
    // the view first, while the delegate it points to still exists.
    Store store;
    std::shared_ptr<WebView> web;
};

using Log = std::vector<std::string>;

// Follows one allowed load through its whole callback order, then checks that the recorded request
// kept its timeout, cache policy and header.
TEST_F(WebViewTest, AllowedLoadRunsToFinishAndKeepsTheRequest) {
    auto request = URLRequest::requestWithURLCachePolicyTimeoutInterval(
        "https://store.example/", URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData, 30);
    request.setValueForHTTPHeaderField("nb", "Accept-Language");
    web->loadRequest(request);
    EXPECT_TRUE(web->isLoading());
    // No response was simulated before this, so finishing also has to supply the 200 response and
    // the commit that the log below expects.
    web->simulateFinish("Store");
    EXPECT_EQ(store.log, (Log{"decide https://store.example/", "start https://store.example/", "response 200",
                              "commit https://store.example/", "finish https://store.example/"}));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->URL(), "https://store.example/");
    ASSERT_EQ(web->loadedRequests.size(), 1u);
    EXPECT_EQ(web->loadedRequests[0].timeoutInterval, 30);
    EXPECT_EQ(web->loadedRequests[0].cachePolicy, URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    // Set as "Accept-Language" and read back in lower case: header field names compare without
    // regard to case.
    EXPECT_EQ(web->loadedRequests[0].valueForHTTPHeaderField("accept-language"), "nb");
}

TEST_F(WebViewTest, CancelledNavigationLoadsAndReportsNothing) {
    web->loadRequest(URLRequest::requestWithURL("https://store.example/"));
    web->simulateFinish();
    // Drops the callbacks of the first, successful load, so the final comparison covers the two
    // refused navigations alone.
    store.log.clear();
    EXPECT_FALSE(web->simulateNavigation("https://store.example/redirect?transactionId=7"));
    EXPECT_FALSE(web->simulateNavigation("tel:+4712345678"));
    EXPECT_FALSE(web->isLoading());
    web->simulateFinish();  // no page to finish
    // A refusal leaves just its question in the log: no start and no failure. The view also keeps
    // the address of the page loaded before.
    EXPECT_EQ(store.log, (Log{"decide https://store.example/redirect?transactionId=7", "decide tel:+4712345678"}));
    EXPECT_EQ(web->URL(), "https://store.example/");
}

// Checks both sides of the upper limit for allowed responses: 299 still loads, 301 does not. A
// refused response ends the load as a provisional failure with code 102, since nothing was
// committed yet.
TEST_F(WebViewTest, ResponseDecisionsByStatus) {
    struct Case {
        int64_t status;
        bool loads;
    };
    for (Case c : {Case{200, true}, Case{204, true}, Case{299, true}, Case{301, false}, Case{403, false}, Case{500, false}}) {
        store.log.clear();
        web->simulateNavigation("https://store.example/page");
        web->simulateResponse(c.status);
        // Played for refused statuses too. Their load has already ended, so this must add nothing
        // and the failure stays the last entry.
        web->simulateFinish();
        if (c.loads) EXPECT_EQ(store.log.back(), "finish https://store.example/page") << c.status;
        else EXPECT_EQ(store.log.back(), "fail provisional https://store.example/page 102") << c.status;
        EXPECT_FALSE(web->isLoading());
    }
}

TEST_F(WebViewTest, ANewNavigationCancelsTheProvisionalOneWithMinus999) {
    web->simulateNavigation("https://a.example/");
    web->simulateNavigation("https://b.example/");
    // The order matters here: the second address is decided while the first is still pending, and
    // only once it is allowed does the first fail with -999, before the second starts.
    EXPECT_EQ(store.log, (Log{"decide https://a.example/", "start https://a.example/", "decide https://b.example/",
                              "fail provisional https://a.example/ -999", "start https://b.example/"}));
    // The allowed response commits the second page, which moves the failure played next from the
    // provisional callback to the ordinary one.
    web->simulateResponse(200);
    web->simulateFail(-1001);
    EXPECT_EQ(store.log.back(), "fail https://b.example/ -1001") << "after commit: the non-provisional failure";
}

TEST_F(WebViewTest, DecisionsMayComeLaterButOnlyOnce) {
    store.holdDecisions = true;
    web->simulateNavigation("https://late.example/");
    // An unanswered question does not count as loading; the load begins when the held handler is
    // called with Allow.
    EXPECT_FALSE(web->isLoading());
    ASSERT_EQ(store.held.size(), 1u);
    store.held[0](NavigationActionPolicy::Allow);
    EXPECT_TRUE(web->isLoading());
    // The same handler was already used above, and a second answer throws instead of starting
    // another load.
    EXPECT_THROW(store.held[0](NavigationActionPolicy::Allow), plat::Exception);

    // A decision for a web view that is gone is ignored.
    web->simulateNavigation("https://later.example/");
    // Two handlers are held by now. The last one is still unanswered, so calling it after the
    // reset tests the missing view and not the exception for a second answer.
    auto handler = store.held.back();
    web.reset();
    handler(NavigationActionPolicy::Allow);
}

TEST_F(WebViewTest, BackAndForwardFollowHistory) {
    for (const char* url : {"https://one.example/", "https://two.example/"}) {
        web->simulateNavigation(url);
        web->simulateFinish();
    }
    EXPECT_TRUE(web->canGoBack());
    web->goBack();
    // Going back is a load like the others and has to be finished before the address is checked.
    web->simulateFinish();
    EXPECT_EQ(web->URL(), "https://one.example/");
    EXPECT_FALSE(web->canGoBack());
    EXPECT_TRUE(web->canGoForward());
    // The view stands on the first of two pages, so this page takes the place of the second: one,
    // two becomes one, three.
    web->simulateNavigation("https://three.example/");
    web->simulateFinish();
    EXPECT_FALSE(web->canGoForward()) << "a new page drops the forward list";
    EXPECT_EQ(web->backForwardList(), (std::vector<std::string>{"https://one.example/", "https://three.example/"}));
}

TEST_F(WebViewTest, NewWindowRequestsGoToTheUIDelegate) {
    struct Opener : WebViewUIDelegate, WebViewCreateWebViewWithConfigurationForNavigationActionWindowFeatures {
        std::vector<std::string> asked;
        std::shared_ptr<WebView> webViewCreateWebViewWithConfigurationForNavigationActionWindowFeatures(
            WebView& webView, const WebViewConfiguration&, const NavigationAction& action, const WindowFeatures&) override {
            asked.push_back(action.request.url);
            EXPECT_FALSE(action.hasTargetFrame);
            webView.loadRequest(action.request);  // open it in the same view, make none
            return nullptr;
        }
    } opener;
    web->uiDelegate = &opener;
    // The false says the link has no target frame, which is what sends the request to the UI
    // delegate.
    web->simulateNavigation("https://popup.example/", NavigationType::LinkActivated, false);
    EXPECT_EQ(opener.asked, (std::vector<std::string>{"https://popup.example/"}));
    // The load made inside the delegate's answer goes through the usual start in the existing
    // view.
    EXPECT_EQ(store.log.back(), "start https://popup.example/");
}

TEST_F(WebViewTest, OlderDelegateDecidesEveryLoadAndHearsTheResult) {
    struct Bridge : WebViewDelegate, WebViewShouldStartLoadWithRequestNavigationType {
        std::vector<std::string> log;
        bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const URLRequest& r, NavigationType) override {
            log.push_back("should " + r.url);
            return r.url.rfind("js2ios://", 0) != 0;
        }
        void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
        void webViewDidFinishLoad(WebView&) override { log.push_back("finish"); }
        void webViewDidFailLoadWithError(WebView&, const WebError& e) override { log.push_back("fail " + std::to_string(e.code)); }
    } bridge;
    // Cleared so that Store takes no part and Bridge alone decides.
    web->navigationDelegate = nullptr;
    web->delegate = &bridge;
    web->loadRequest(URLRequest::requestWithURL("https://bankid.example/"));
    web->simulateFinish();
    web->simulateNavigation("js2ios://{\"functionname\":\"x\"}");
    web->simulateNavigation("https://bankid.example/next");
    // Fails before any response was played, yet arrives at the same failure method, since Bridge
    // has just one and its log makes no provisional distinction.
    web->simulateFail(-1009);
    EXPECT_EQ(bridge.log, (std::vector<std::string>{"should https://bankid.example/", "start", "finish",
                                                    "should js2ios://{\"functionname\":\"x\"}",
                                                    "should https://bankid.example/next", "start", "fail -1009"}));
}

TEST_F(WebViewTest, ScriptsAreRecordedAndAnsweredOnTheLoop) {
    web->javaScriptResponder = [](const std::string& s) -> std::optional<std::string> {
        if (s == "document.title") return "Store";
        return std::nullopt;
    };
    std::optional<std::string> result;
    bool called = false;
    web->evaluateJavaScriptCompletionHandler("document.title", [&](const std::optional<std::string>& r, const auto&) {
        result = r;
        called = true;
    });
    // The completion handler must not run inside the evaluate call; it waits for the main loop,
    // which drain runs. The handler writes to locals by reference, so the drain has to happen
    // within this test.
    EXPECT_FALSE(called);
    plat::RunLoop::main().drain();
    EXPECT_EQ(result, "Store");
    // This variant returns its result directly, with no drain, even for a script the responder has
    // no answer to.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("nothing()"), "");
    // Both scripts are recorded in call order, whichever call ran them and whether or not they
    // were answered.
    EXPECT_EQ(web->evaluatedScripts, (std::vector<std::string>{"document.title", "nothing()"}));
}

}  // namespace
