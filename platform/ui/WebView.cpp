#include "platform/ui/WebView.h"

#include <algorithm>

#include "platform/base/Exception.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"

namespace plat::ui {

URLRequest URLRequest::requestWithURL(std::string url) {
    URLRequest r;
    r.url = std::move(url);
    return r;
}

URLRequest URLRequest::requestWithURLCachePolicyTimeoutInterval(std::string url, URLRequestCachePolicy policy,
                                                                double timeout) {
    URLRequest r = requestWithURL(std::move(url));
    r.cachePolicy = policy;
    r.timeoutInterval = timeout;
    return r;
}

void URLRequest::setValueForHTTPHeaderField(const std::string& value, const std::string& field) {
    net::setHeader(headers, field, value);
}

std::string URLRequest::valueForHTTPHeaderField(const std::string& field) const {
    return net::headerValue(headers, field);
}

WebView::WebView() : WebView(Rect{}) {}

WebView::WebView(Rect frame, WebViewConfiguration configuration) : View(frame), configuration(configuration) {
    scrollView = std::make_shared<ScrollView>(Rect{0, 0, frame.size.width, frame.size.height});
    addSubview(scrollView);
}

WebView::~WebView() = default;

WebError WebView::cancelledError() const {
    return WebError{WebErrorCode::Cancelled, "NSURLErrorDomain", "cancelled"};
}

Navigation WebView::loadRequest(const URLRequest& request) {
    loadedRequests.push_back(request);
    uint64_t id = startAction(NavigationAction{request, NavigationType::Other, true, true});
    return Navigation{id, request.url};
}

void WebView::loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL) {
    URLRequest request = URLRequest::requestWithURL(baseURL.empty() ? "about:blank" : baseURL);
    request.httpBody = toBytes(html);
    loadedRequests.push_back(request);
    startAction(NavigationAction{request, NavigationType::Other, true, true});
}

uint64_t WebView::startAction(const NavigationAction& action, std::optional<int64_t> historyTarget) {
    uint64_t id = nextId_++;
    if (auto* s = delegate.as<WebViewShouldStartLoadWithRequestNavigationType>();
        s && !s->webViewShouldStartLoadWithRequestNavigationType(*this, action.request, action.navigationType))
        return id;
    Pending pending;
    pending.navigation = Navigation{id, action.request.url};
    pending.request = action.request;
    pending.type = action.navigationType;
    pending.historyTarget = historyTarget;
    awaitingDecision_.push_back(pending);
    if (auto* d = navigationDelegate.as<WebViewDecidePolicyForNavigationActionDecisionHandler>()) {
        auto called = std::make_shared<bool>(false);
        std::weak_ptr<char> alive = alive_;
        d->webViewDecidePolicyForNavigationActionDecisionHandler(
            *this, action, [this, alive, id, called](NavigationActionPolicy policy) {
                if (*called)
                    throw Exception(kInternalInconsistencyException,
                                    "the navigation action's decision handler was called more than once");
                *called = true;
                if (!alive.expired()) actionDecided(id, policy);
            });
    } else {
        actionDecided(id, NavigationActionPolicy::Allow);
    }
    return id;
}

void WebView::actionDecided(uint64_t id, NavigationActionPolicy policy) {
    auto found = std::find_if(awaitingDecision_.begin(), awaitingDecision_.end(),
                              [id](const Pending& p) { return p.navigation.id == id; });
    if (found == awaitingDecision_.end()) return;
    Pending pending = *found;
    awaitingDecision_.erase(found);
    if (policy == NavigationActionPolicy::Cancel) return;
    if (current_) failCurrent(cancelledError());
    pending.decided = true;
    current_ = pending;
    Navigation navigation = pending.navigation;
    if (auto* d = navigationDelegate.get()) d->webViewDidStartProvisionalNavigation(*this, navigation);
    if (auto* d = delegate.get()) d->webViewDidStartLoad(*this);
}

void WebView::simulateResponse(int64_t statusCode, const std::string& mimeType) {
    if (!current_ || current_->responded) return;
    current_->responded = true;
    uint64_t id = current_->navigation.id;
    NavigationResponse response{current_->request.url, statusCode, mimeType, true};
    if (auto* d = navigationDelegate.as<WebViewDecidePolicyForNavigationResponseDecisionHandler>()) {
        auto called = std::make_shared<bool>(false);
        std::weak_ptr<char> alive = alive_;
        d->webViewDecidePolicyForNavigationResponseDecisionHandler(
            *this, response, [this, alive, id, called](NavigationResponsePolicy policy) {
                if (*called)
                    throw Exception(kInternalInconsistencyException,
                                    "the navigation response's decision handler was called more than once");
                *called = true;
                if (!alive.expired()) responseDecided(id, policy);
            });
    } else {
        responseDecided(id, NavigationResponsePolicy::Allow);
    }
}

void WebView::responseDecided(uint64_t id, NavigationResponsePolicy policy) {
    if (!current_ || current_->navigation.id != id) return;
    if (policy == NavigationResponsePolicy::Cancel) {
        failCurrent(WebError{WebErrorCode::FrameLoadInterruptedByPolicyChange, "WebKitErrorDomain",
                             "Frame load interrupted"});
        return;
    }
    current_->committed = true;
    Navigation navigation = current_->navigation;
    if (auto* d = navigationDelegate.get()) d->webViewDidCommitNavigation(*this, navigation);
}

void WebView::simulateFinish(const std::string& pageTitle) {
    if (!current_) return;
    if (!current_->responded) simulateResponse(200);
    if (!current_ || !current_->committed) return;  // refused, or the response decision is still out
    Pending done = *current_;
    current_.reset();
    url_ = done.request.url;
    title = pageTitle;
    if (done.historyTarget) {
        historyIndex_ = *done.historyTarget;
    } else if (!(done.type == NavigationType::Reload && historyIndex_ >= 0)) {
        history_.resize(size_t(historyIndex_ + 1));
        history_.push_back(url_);
        historyIndex_ = int64_t(history_.size()) - 1;
    }
    if (auto* d = navigationDelegate.get()) d->webViewDidFinishNavigation(*this, done.navigation);
    if (auto* d = delegate.get()) d->webViewDidFinishLoad(*this);
}

void WebView::simulateFail(int64_t code, const std::string& description) {
    if (!current_) return;
    failCurrent(WebError{code, code > 0 ? "WebKitErrorDomain" : "NSURLErrorDomain", description});
}

void WebView::failCurrent(const WebError& error) {
    if (!current_) return;
    Pending failed = *current_;
    current_.reset();
    if (auto* d = navigationDelegate.get()) {
        if (failed.committed) d->webViewDidFailNavigationWithError(*this, failed.navigation, error);
        else d->webViewDidFailProvisionalNavigationWithError(*this, failed.navigation, error);
    }
    if (auto* d = delegate.get()) d->webViewDidFailLoadWithError(*this, error);
}

std::optional<Navigation> WebView::simulateNavigation(const std::string& url, NavigationType type, bool hasTargetFrame) {
    NavigationAction action{URLRequest::requestWithURL(url), type, hasTargetFrame, hasTargetFrame};
    if (!hasTargetFrame) {
        // A new window: only the UI delegate can make one; whatever it does is up to it.
        if (auto* c = uiDelegate.as<WebViewCreateWebViewWithConfigurationForNavigationActionWindowFeatures>()) {
            auto other = c->webViewCreateWebViewWithConfigurationForNavigationActionWindowFeatures(
                *this, configuration, action, WindowFeatures{});
            if (other && other.get() != this) other->loadRequest(action.request);
        }
        return std::nullopt;
    }
    uint64_t id = startAction(action);
    if (current_ && current_->navigation.id == id) return current_->navigation;
    return std::nullopt;
}

std::optional<Navigation> WebView::currentNavigation() const {
    if (!current_) return std::nullopt;
    return current_->navigation;
}

void WebView::stopLoading() {
    awaitingDecision_.clear();
    current_.reset();
}

void WebView::reload() {
    if (url_.empty()) return;
    startAction(NavigationAction{URLRequest::requestWithURL(url_), NavigationType::Reload, true, true});
}

void WebView::goBack() {
    if (!canGoBack()) return;
    int64_t target = historyIndex_ - 1;
    startAction(NavigationAction{URLRequest::requestWithURL(history_[size_t(target)]), NavigationType::BackForward, true,
                                 true},
                target);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    int64_t target = historyIndex_ + 1;
    startAction(NavigationAction{URLRequest::requestWithURL(history_[size_t(target)]), NavigationType::BackForward, true,
                                 true},
                target);
}

void WebView::evaluateJavaScriptCompletionHandler(
    const std::string& script,
    std::function<void(const std::optional<std::string>&, const std::optional<WebError>&)> completion) {
    evaluatedScripts.push_back(script);
    std::optional<std::string> result = javaScriptResponder ? javaScriptResponder(script) : std::nullopt;
    if (!completion) return;
    RunLoop::main().post([completion = std::move(completion), result] { completion(result, std::nullopt); });
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    evaluatedScripts.push_back(script);
    if (!javaScriptResponder) return {};
    return javaScriptResponder(script).value_or("");
}

std::optional<VisibleElement> WebView::visibleElement() const {
    std::string shown = url_;
    if (current_) shown = current_->request.url;
    return VisibleElement{"web", shown, isLoading() ? "loading" : "", true};
}

}  // namespace plat::ui
