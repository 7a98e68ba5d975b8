#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Exception.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/net/DeviceLanguages.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/detail/HtmlPage.h"

namespace plat::ui {

namespace {

ProcessLocal<PageTrustPolicy> gPageTrust;

constexpr double kRowHeight = 32;
constexpr double kPageMargin = 8;  // a page's texts and controls keep clear of its sides
// The fixed metric counts half an em a character; the faces a page is drawn in run wider for
// Latin text (about 0.6 em), so a text is given the lines that the wider count needs.
constexpr double kDrawnWidthFactor = 1.25;

// A link or a form's button of a page: what the driver lists and a touch follows.
class PageControlView : public Control {
public:
    PageControlView(std::string kind, std::string text, std::function<void()> onTap)
        : kind_(std::move(kind)), text_(std::move(text)) {
        addTargetActionForControlEvents(
            nullptr,
            [onTap = std::move(onTap)](Control&) {
                auto tap = onTap;  // the tap may replace the page, and this view with it
                if (tap) tap();
            },
            ControlEvents::TouchUpInside);
    }
    std::optional<VisibleElement> visibleElement() const override { return VisibleElement{kind_, text_, {}, enabled}; }

private:
    std::string kind_;
    std::string text_;
};

// The decision handler handed to the navigation delegate for an action: it must be called
// exactly once; a second call raises, as the platform does.
std::function<void(NavigationActionPolicy)> actionDecisionHandler(std::weak_ptr<char> alive,
                                                                  std::function<void(NavigationActionPolicy)> decided) {
    auto called = std::make_shared<bool>(false);
    return [alive = std::move(alive), decided = std::move(decided), called](NavigationActionPolicy policy) {
        if (*called)
            throw Exception(kInternalInconsistencyException,
                            "the navigation action's decision handler was called more than once");
        *called = true;
        if (!alive.expired()) decided(policy);
    };
}

std::string mimeTypeOf(const net::HeaderList& headers) {
    std::string type = net::headerValue(headers, "Content-Type");
    if (const size_t semi = type.find(';'); semi != std::string::npos) type.resize(semi);
    while (!type.empty() && type.back() == ' ') type.pop_back();
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type.empty() ? "text/html" : type;
}

}  // namespace

void WebView::setPageTrustPolicy(PageTrustPolicy policy) {
    std::lock_guard lock(gPageTrust.mutex());
    gPageTrust.get() = std::move(policy);
}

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
    backgroundColor = Color::whiteColor();  // a page is drawn on white unless it says otherwise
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
    startAction(NavigationAction{request, NavigationType::Other, true, true}, std::nullopt, html);
}

uint64_t WebView::startAction(const NavigationAction& action, std::optional<int64_t> historyTarget,
                              std::optional<std::string> html) {
    uint64_t id = nextId_++;
    if (auto* s = delegate.as<WebViewShouldStartLoadWithRequestNavigationType>();
        s && !s->webViewShouldStartLoadWithRequestNavigationType(*this, action.request, action.navigationType))
        return id;
    Pending pending;
    pending.navigation = Navigation{id, action.request.url};
    pending.request = action.request;
    pending.type = action.navigationType;
    pending.historyTarget = historyTarget;
    pending.html = std::move(html);
    awaitingDecision_.push_back(pending);
    if (auto* d = navigationDelegate.as<WebViewDecidePolicyForNavigationActionDecisionHandler>()) {
        d->webViewDecidePolicyForNavigationActionDecisionHandler(
            *this, action, actionDecisionHandler(alive_, [this, id](NavigationActionPolicy policy) { actionDecided(id, policy); }));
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
    if (fetchesPages && current_ && current_->navigation.id == id) fetch(id);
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
    if (current_ && current_->navigation.id == id && current_->fetched) showFetched();
}

void WebView::fetch(uint64_t id) {
    if (!current_ || current_->navigation.id != id) return;
    std::weak_ptr<char> alive = alive_;
    if (current_->html) {
        // A page handed over as text: it arrives at the next turn, as a fetched one would.
        net::HttpResult result;
        result.response.statusCode = 200;
        result.response.headers = {{"Content-Type", "text/html"}};
        result.response.body = toBytes(*current_->html);
        RunLoop::main().post([this, alive, id, result] {
            if (!alive.expired()) pageArrived(id, result);
        });
        return;
    }
    const URLRequest& request = current_->request;
    net::HttpRequest http;
    http.method = request.httpMethod.empty() ? "GET" : request.httpMethod;
    http.url = request.url;
    http.headers = request.headers;
    // As a phone's browser engine does: the page is asked for in the device's languages.
    net::setDeviceLanguages(http.headers);
    if (!request.httpBody.empty()) http.body = request.httpBody;
    http.timeoutSeconds = request.timeoutInterval > 0 ? request.timeoutInterval : 60;
    http.cachePolicy = static_cast<int>(request.cachePolicy);
    PageTrustPolicy policy;
    {
        std::lock_guard lock(gPageTrust.mutex());
        policy = gPageTrust.get();
    }
    net::TrustHook hook = policy ? policy(request.url) : nullptr;
    net::HttpClient::sendAsync(std::move(http), std::move(hook), [this, alive, id](const net::HttpResult& result) {
        if (!alive.expired()) pageArrived(id, result);
    });
}

void WebView::pageArrived(uint64_t id, const net::HttpResult& result) {
    if (!current_ || current_->navigation.id != id || current_->responded) return;
    if (!result.ok()) {
        failCurrent(WebError{result.error->code, "NSURLErrorDomain", result.error->text});
        return;
    }
    const auto& response = result.response;
    const std::string location = net::headerValue(response.headers, "Location");
    if (response.statusCode >= 300 && response.statusCode < 400 && !location.empty()) {
        redirect(id, net::resolveUrl(current_->request.url, location), response.statusCode);
        return;
    }
    if (response.body.size() > detail::HtmlPage::kMaxBytes) {
        failCurrent(WebError{-1103, "NSURLErrorDomain", "the page is too large"});
        return;
    }
    current_->fetched = true;
    current_->content.assign(response.body.begin(), response.body.end());
    current_->mimeType = mimeTypeOf(response.headers);
    simulateResponse(response.statusCode, current_->mimeType);
}

void WebView::redirect(uint64_t id, const std::string& url, int status) {
    if (url.empty() || ++current_->redirects > kMaxRedirects) {
        failCurrent(WebError{-1007, "NSURLErrorDomain", "too many redirects"});
        return;
    }
    URLRequest next = current_->request;
    // Credentials meant for one server never follow a redirect to another.
    const auto from = net::parseUrl(next.url);
    const auto to = net::parseUrl(url);
    if (!from || !to || from->scheme != to->scheme || from->host != to->host || from->effectivePort() != to->effectivePort())
        std::erase_if(next.headers, [](const auto& h) { return equalsIgnoringAsciiCase(h.first, "Authorization"); });
    next.url = url;
    if (status != 307 && status != 308) {
        next.httpMethod = "GET";
        next.httpBody.clear();
        std::erase_if(next.headers, [](const auto& h) { return equalsIgnoringAsciiCase(h.first, "Content-Type"); });
    }
    if (auto* s = delegate.as<WebViewShouldStartLoadWithRequestNavigationType>();
        s && !s->webViewShouldStartLoadWithRequestNavigationType(*this, next, NavigationType::Other)) {
        redirectDecided(id, next, NavigationActionPolicy::Cancel);
        return;
    }
    if (!current_ || current_->navigation.id != id) return;  // the delegate started something else
    // The redirected request is a navigation of its own to the newer delegate: another host,
    // or an address the page must not reach, is judged like any link.
    if (auto* d = navigationDelegate.as<WebViewDecidePolicyForNavigationActionDecisionHandler>()) {
        d->webViewDecidePolicyForNavigationActionDecisionHandler(
            *this, NavigationAction{next, NavigationType::Other, true, true},
            actionDecisionHandler(alive_, [this, id, next](NavigationActionPolicy policy) { redirectDecided(id, next, policy); }));
    } else {
        redirectDecided(id, next, NavigationActionPolicy::Allow);
    }
}

void WebView::redirectDecided(uint64_t id, const URLRequest& next, NavigationActionPolicy policy) {
    if (!current_ || current_->navigation.id != id) return;  // stopped or replaced meanwhile
    if (policy == NavigationActionPolicy::Cancel) {
        failCurrent(WebError{WebErrorCode::FrameLoadInterruptedByPolicyChange, "WebKitErrorDomain",
                             "Frame load interrupted"});
        return;
    }
    current_->request = next;
    current_->navigation.url = next.url;
    fetch(id);
}

void WebView::showFetched() {
    Pending& p = *current_;
    const std::string baseURL = p.request.url;
    const std::string html = p.mimeType == "text/html" ? p.content : std::string();
    showPage(html, baseURL);
    simulateFinish(title);
}

void WebView::clearPage() {
    if (content_) content_->removeFromSuperview();
    content_.reset();
    links_.clear();
    texts_.clear();
    forms_.clear();
}

void WebView::showPage(const std::string& html, const std::string& baseURL) {
    clearPage();
    const detail::HtmlPage page = detail::HtmlPage::read(html);
    title = page.title;
    const double width = frame.size.width;
    content_ = std::make_shared<View>(Rect{0, 0, width, 0});
    // A page is drawn on its own canvas, white as a page without a style of its own is,
    // whatever the web view's colour behind it.
    content_->backgroundColor = Color::whiteColor();
    double y = 0;
    auto place = [&](const std::shared_ptr<View>& view, double height = kRowHeight, double inset = 0) {
        view->frame = Rect{inset, y, std::max(0.0, width - 2 * inset), height};
        content_->addSubview(view);
        y += height;
    };
    std::weak_ptr<View> weakSelf = weak_from_this();
    for (const auto& text : page.texts) {
        // A text wraps onto the lines it needs, and what follows it moves down.
        auto label = std::make_shared<Label>();
        label->setText(text);
        label->font = Font::systemFontOfSize(16);
        label->numberOfLines = 0;
        const double textWidth = std::max(0.0, width - 2 * kPageMargin);
        const int lines = std::max(1, TextMetrics::lineCount(text, label->font, textWidth / kDrawnWidthFactor));
        texts_.push_back(text);
        place(label, std::max(kRowHeight, lines * label->font.lineHeight() + kPageMargin), kPageMargin);
    }
    for (const auto& link : page.links) {
        const std::string url = net::resolveUrl(baseURL, link.href);
        if (url.empty()) continue;
        links_.push_back(PageLink{link.text, url});
        auto shown = std::make_shared<PageControlView>("link", link.text, [weakSelf, url] {
            if (auto self = std::dynamic_pointer_cast<WebView>(weakSelf.lock()))
                self->startAction(NavigationAction{URLRequest::requestWithURL(url), NavigationType::LinkActivated, true, true});
        });
        shown->accessibilityIdentifier = link.id;
        place(shown);
    }
    for (const auto& form : page.forms) {
        PageForm shown;
        shown.action = net::resolveUrl(baseURL, form.action.empty() ? baseURL : form.action);
        if (shown.action.empty()) continue;
        shown.method = form.method;
        for (const auto& field : form.fields) {
            shown.order.push_back(field.name);
            if (field.type == "hidden") {
                shown.hidden.emplace_back(field.name, field.value);
                continue;
            }
            auto input = std::make_shared<TextField>();
            input->borderStyle = TextBorderStyle::RoundedRect;
            input->setText(field.value);
            input->placeholder = field.label;
            // A browser's placeholder grey, which a page's own white still reads on.
            input->attributedPlaceholder = AttributedString::inColor(field.label, Color::rgb255(117, 117, 117));
            input->accessibilityIdentifier = field.name;
            input->secureTextEntry = field.type == "password";
            shown.fields.emplace_back(field.name, input);
            place(input);
        }
        const size_t index = forms_.size();
        forms_.push_back(std::move(shown));
        auto submit = std::make_shared<PageControlView>("button", form.submitTitle, [weakSelf, index] {
            if (auto self = std::dynamic_pointer_cast<WebView>(weakSelf.lock())) self->submitPageForm(index);
        });
        submit->accessibilityIdentifier = form.submitId;
        place(submit);
    }
    scrollView->contentSize = Size{width, y};
    content_->frame.size.height = std::max(y, frame.size.height);
    scrollView->addSubview(content_);
}

bool WebView::followPageLink(const std::string& text) {
    for (const auto& link : links_) {
        if (link.text != text) continue;
        startAction(NavigationAction{URLRequest::requestWithURL(link.url), NavigationType::LinkActivated, true, true});
        return true;
    }
    return false;
}

bool WebView::setPageField(const std::string& name, const std::string& value) {
    for (auto& form : forms_)
        for (auto& [fieldName, input] : form.fields)
            if (fieldName == name) {
                input->setText(value);
                return true;
            }
    return false;
}

bool WebView::submitPageForm(size_t index) {
    if (index >= forms_.size()) return false;
    const PageForm& form = forms_[index];
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& name : form.order) {
        bool found = false;
        for (const auto& [fieldName, input] : form.fields)
            if (fieldName == name && !found) {
                values.emplace_back(name, input->text());
                found = true;
            }
        for (const auto& [hiddenName, value] : form.hidden)
            if (hiddenName == name && !found) {
                values.emplace_back(name, value);
                found = true;
            }
    }
    URLRequest request;
    const std::string encoded = net::formEncode(values);
    if (form.method == "post") {
        request = URLRequest::requestWithURL(form.action);
        request.httpMethod = "POST";
        request.httpBody = toBytes(encoded);
        request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    } else {
        std::string url = form.action;
        if (const size_t hash = url.find('#'); hash != std::string::npos) url.resize(hash);
        if (const size_t question = url.find('?'); question != std::string::npos) url.resize(question);
        request = URLRequest::requestWithURL(url + "?" + encoded);
    }
    startAction(NavigationAction{request, NavigationType::FormSubmitted, true, true});
    return true;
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
