#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Types.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Object.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace plat::ui {

class WebView;
class TextField;

enum class URLRequestCachePolicy {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
    ReloadIgnoringLocalAndRemoteCacheData = 4,
    ReloadRevalidatingCacheData = 5,
};

// What a web view is asked to load: the URL with the request's headers, cache policy and
// time-out.
struct URLRequest {
    std::string url;
    std::string httpMethod = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
    URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;
    double timeoutInterval = 60;
    Bytes httpBody;

    static URLRequest requestWithURL(std::string url);
    static URLRequest requestWithURLCachePolicyTimeoutInterval(std::string url, URLRequestCachePolicy policy,
                                                               double timeout);
    // Header names compare without regard to case; setting replaces.
    void setValueForHTTPHeaderField(const std::string& value, const std::string& field);
    std::string valueForHTTPHeaderField(const std::string& field) const;
};

enum class NavigationType { LinkActivated = 0, FormSubmitted = 1, BackForward = 2, Reload = 3, FormResubmitted = 4,
                            Other = -1 };
enum class NavigationActionPolicy { Cancel, Allow };
enum class NavigationResponsePolicy { Cancel, Allow };

// Error codes the web view reports.
namespace WebErrorCode {
inline constexpr int64_t Cancelled = -999;                          // a navigation replaced or stopped
inline constexpr int64_t FrameLoadInterruptedByPolicyChange = 102;  // a response refused by the delegate
}  // namespace WebErrorCode

struct WebError {
    int64_t code = 0;
    std::string domain;
    std::string localizedDescription;
};

// One load of a page, from its start to its finish or failure.
struct Navigation {
    uint64_t id = 0;
    std::string url;
};

struct NavigationAction {
    URLRequest request;
    NavigationType navigationType = NavigationType::Other;
    // False for a link that opens a new window (the platform's nil target frame).
    bool hasTargetFrame = true;
    bool targetsMainFrame = true;
};

struct NavigationResponse {
    std::string url;
    int64_t statusCode = 200;
    std::string mimeType = "text/html";
    bool forMainFrame = true;
};

struct WebViewConfiguration {
    bool javaScriptEnabled = true;
    bool allowsInlineMediaPlayback = false;
};
struct WindowFeatures {};

// The navigation delegate of the newer web view. Notifications do nothing unless
// overridden; the two decisions are optional interfaces below (not answered: allow).
class WebViewNavigationDelegate : public virtual Object {
public:
    virtual void webViewDidStartProvisionalNavigation(WebView& webView, const Navigation& navigation) {}
    virtual void webViewDidCommitNavigation(WebView& webView, const Navigation& navigation) {}
    virtual void webViewDidFinishNavigation(WebView& webView, const Navigation& navigation) {}
    // A failure before the page's content arrived (including a refused response and -999).
    virtual void webViewDidFailProvisionalNavigationWithError(WebView& webView, const Navigation& navigation,
                                                              const WebError& error) {}
    // A failure after the content began to arrive.
    virtual void webViewDidFailNavigationWithError(WebView& webView, const Navigation& navigation,
                                                   const WebError& error) {}
};
// The handler must be called exactly once, now or later; calling it twice raises
// NSInternalInconsistencyException, as the platform does.
class WebViewDecidePolicyForNavigationActionDecisionHandler {
public:
    virtual void webViewDecidePolicyForNavigationActionDecisionHandler(
        WebView& webView, const NavigationAction& action, std::function<void(NavigationActionPolicy)> decisionHandler) = 0;
};
class WebViewDecidePolicyForNavigationResponseDecisionHandler {
public:
    virtual void webViewDecidePolicyForNavigationResponseDecisionHandler(
        WebView& webView, const NavigationResponse& response,
        std::function<void(NavigationResponsePolicy)> decisionHandler) = 0;
};

class WebViewUIDelegate : public virtual Object {};
// A link that opens a new window. Not answered, or null returned: nothing is opened.
class WebViewCreateWebViewWithConfigurationForNavigationActionWindowFeatures {
public:
    virtual std::shared_ptr<WebView> webViewCreateWebViewWithConfigurationForNavigationActionWindowFeatures(
        WebView& webView, const WebViewConfiguration& configuration, const NavigationAction& action,
        const WindowFeatures& features) = 0;
};

// The delegate of the older web view.
class WebViewDelegate : public virtual Object {
public:
    virtual void webViewDidStartLoad(WebView& webView) {}
    virtual void webViewDidFinishLoad(WebView& webView) {}
    virtual void webViewDidFailLoadWithError(WebView& webView, const WebError& error) {}
};
// Not answered: every load goes ahead.
class WebViewShouldStartLoadWithRequestNavigationType {
public:
    virtual bool webViewShouldStartLoadWithRequestNavigationType(WebView& webView, const URLRequest& request,
                                                                 NavigationType navigationType) = 0;
};

// Says which server a page may come from: the trust hook that judges the certificate of the
// server of url, or none, which refuses it (the load fails with -1012 before any byte of
// the request is sent). Without a policy every page is refused.
using PageTrustPolicy = std::function<net::TrustHook(const std::string& url)>;

// A web view that runs the delegate protocol of both platform web views (the newer one's
// navigation and UI delegates and the older one's delegate) as a page drives it.
//
// Pages (fetchesPages, the default): an allowed navigation fetches its request over
// HttpClient (method, headers, body and time-out of the request, the trust hook of the page
// trust policy) and shows what comes back. No script runs: the page shows its texts, its
// links and its script-free forms as views the driver lists (labels, "link" elements,
// fields named after the form's inputs and a button per form); tapping a link or a form's
// button navigates as a person's tap would. A redirect (3xx with Location) is decided again
// by both delegates (the older one's should-start, then the navigation delegate's decision
// for the redirected request, type Other); refused by either, the load fails with 102. At
// most 10 redirects.
// Bodies above 1 MiB fail with -1103.
//
// Injected (fetchesPages false, for tests): nothing is fetched; the driver and tests play
// the page with simulateNavigation, simulateResponse, simulateFinish and simulateFail.
//
// A load: decide-policy for the action (the old delegate: should-start) -> provisional start
// (old: did-start-load) -> response decision -> commit -> finish (old: did-finish-load). A
// cancelled action loads nothing and reports nothing. A refused response fails the
// provisional navigation with 102. A new navigation allowed while another is provisional
// fails the older one with -999. Everything is reported on the main thread.
class WebView : public View {
public:
    static void setPageTrustPolicy(PageTrustPolicy policy);
    static constexpr int kMaxRedirects = 10;

    struct PageLink {
        std::string text;
        std::string url;  // resolved against the page's address
    };
    WebView();
    explicit WebView(Rect frame, WebViewConfiguration configuration = {});
    ~WebView() override;

    WebViewConfiguration configuration;
    Weak<WebViewNavigationDelegate> navigationDelegate;
    Weak<WebViewUIDelegate> uiDelegate;
    Weak<WebViewDelegate> delegate;
    std::shared_ptr<ScrollView> scrollView;
    bool scalesPageToFit = false;
    bool allowsBackForwardNavigationGestures = false;
    std::string customUserAgent;
    bool fetchesPages = true;

    // Every request handed to loadRequest, in order (what the page was asked to load).
    std::vector<URLRequest> loadedRequests;
    // Every script evaluated, in order.
    std::vector<std::string> evaluatedScripts;
    // Answers scripts for the tests (the page's result); none: a null result.
    std::function<std::optional<std::string>(const std::string& script)> javaScriptResponder;

    Navigation loadRequest(const URLRequest& request);
    void loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL);
    void stopLoading();
    void reload();
    bool canGoBack() const { return historyIndex_ > 0; }
    bool canGoForward() const { return historyIndex_ + 1 < int64_t(history_.size()); }
    void goBack();
    void goForward();
    bool isLoading() const { return bool(current_); }
    // The page shown (the last finished navigation's URL); empty before the first.
    const std::string& URL() const { return url_; }
    std::string title;
    const std::vector<std::string>& backForwardList() const { return history_; }

    // The result arrives on the main loop at its next turn: (result or null, error or null).
    void evaluateJavaScriptCompletionHandler(
        const std::string& script,
        std::function<void(const std::optional<std::string>& result, const std::optional<WebError>& error)> completion);
    // The older web view's synchronous form; "" unless the responder answers.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // --- the page (driver and tests) ---
    // The page navigates to url (a link, a redirect, a form); hasTargetFrame false is a link
    // that wants a new window. Returns the navigation started, if the decision came at once.
    std::optional<Navigation> simulateNavigation(const std::string& url,
                                                 NavigationType type = NavigationType::LinkActivated,
                                                 bool hasTargetFrame = true);
    // The server answers the current navigation with an HTTP status.
    void simulateResponse(int64_t statusCode, const std::string& mimeType = "text/html");
    // The current navigation finishes (a response of 200 is assumed when none was given).
    void simulateFinish(const std::string& title = {});
    // The current navigation fails with the error code (provisional or after commit).
    void simulateFail(int64_t code, const std::string& description = {});
    // The navigation in flight, if any, and whether its content began (committed).
    std::optional<Navigation> currentNavigation() const;
    bool isCommitted() const { return current_ && current_->committed; }

    // --- the page shown (fetched pages) ---
    const std::vector<PageLink>& pageLinks() const { return links_; }
    const std::vector<std::string>& pageTexts() const { return texts_; }
    size_t pageFormCount() const { return forms_.size(); }
    // Follows the first link whose text is text, as a tap on it; false when there is none.
    bool followPageLink(const std::string& text);
    // Sets a field of the page's forms by its input name; false when there is none.
    bool setPageField(const std::string& name, const std::string& value);
    // Sends form index with what its fields hold, as a tap on its button.
    bool submitPageForm(size_t index);

    std::optional<VisibleElement> visibleElement() const override;
    bool driverWalksSubviews() const override { return fetchesPages; }

private:
    struct Pending {
        Navigation navigation;
        URLRequest request;
        NavigationType type;
        bool decided = false;  // the action was allowed and the load started
        bool responded = false;
        bool committed = false;
        std::optional<int64_t> historyTarget;  // back and forward: the list entry it goes to
        std::optional<std::string> html;        // loadHTMLString: shown without a fetch
        int redirects = 0;
        bool fetched = false;  // the answer arrived; it shows once the response is allowed
        std::string content;
        std::string mimeType;
    };
    struct PageForm {
        std::string action;  // resolved
        std::string method;
        std::vector<std::pair<std::string, std::string>> hidden;  // fixed values, in order
        std::vector<std::pair<std::string, std::shared_ptr<TextField>>> fields;
        std::vector<std::string> order;  // every input name, in page order
    };
    void fetch(uint64_t id);
    void pageArrived(uint64_t id, const net::HttpResult& result);
    void redirect(uint64_t id, const std::string& url, int status);
    void redirectDecided(uint64_t id, const URLRequest& next, NavigationActionPolicy policy);
    void showFetched();
    void clearPage();
    void showPage(const std::string& html, const std::string& baseURL);
    uint64_t startAction(const NavigationAction& action, std::optional<int64_t> historyTarget = std::nullopt,
                         std::optional<std::string> html = std::nullopt);
    void actionDecided(uint64_t id, NavigationActionPolicy policy);
    void responseDecided(uint64_t id, NavigationResponsePolicy policy);
    void failCurrent(const WebError& error);
    WebError cancelledError() const;

    uint64_t nextId_ = 1;
    std::optional<Pending> current_;      // started (allowed) navigation
    std::vector<Pending> awaitingDecision_;
    std::string url_;
    std::vector<std::string> history_;
    int64_t historyIndex_ = -1;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    std::vector<PageLink> links_;
    std::vector<std::string> texts_;
    std::vector<PageForm> forms_;
    std::shared_ptr<View> content_;
};

}  // namespace plat::ui
