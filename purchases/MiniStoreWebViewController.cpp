/*
 * Shows a merchant's store page and takes over when the store hands an order back. loadData builds
 * the web view and starts the load. Navigations then pass a policy method, where a hand-back is
 * refused as a page and becomes a fetch of the pending transaction, whose success pushes the
 * payment screen. A failed load puts the access-denied panel in the page's place and sets
 * stopLoading, after which ordinary pages are refused. The free functions give this screen and the
 * receipt screen the same bar, back button, touch timer and dismissal.
 */
#include "purchases/MiniStoreWebViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "core/net/ResponseInfo.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "purchases/MiniStoreRedirect.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

using plat::ui::Color;

// Fills button and item for the caller, which keeps them. The screen then owns the button and the
// button owns onTap, so onTap must hold the screen weakly or neither would be freed.
void installMiniStoreBackButton(plat::ui::ViewController& screen, std::function<void()> onTap,
                                std::shared_ptr<plat::ui::Button>& button,
                                std::shared_ptr<plat::ui::BarButtonItem>& item) {
    const std::string title = L("BACK_BUTTON_TITLE");
    // The text width is capped at 200 before 20 points are added: a title 60 points wide gives a
    // button of 80, one of 250 gives 220.
    const double width =
        std::min(200.0, Utils::getSizeOftheStringWithFontWithSize(
                            title, plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 13), {200, 40})
                            .width) +
        20;
    button = std::make_shared<plat::ui::Button>(plat::ui::Rect{0, 0, width, 40});
    button->setImageForState(plat::Image::imageNamed("back"), plat::ui::ControlState::Normal);
    button->setTitleForState(title, plat::ui::ControlState::Normal);
    button->titleLabel->font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 16);
    button->imageEdgeInsets = {0, -25, 0, 0};
    button->titleEdgeInsets = {0, -17, 0, 0};
    button->accessibilityIdentifier = "miniStoreBack";
    // A fresh web view has no history, so the button waits for modifyBackButtonVisibility to find
    // a page to go back to.
    button->hidden = true;
    button->addTargetActionForControlEvents(
        &screen,
        [onTap = std::move(onTap)](plat::ui::Control&) {
            if (onTap) onTap();
        },
        plat::ui::ControlEvents::TouchUpInside);
    item = plat::ui::BarButtonItem::initWithCustomView(button);
    screen.navigationItem.hidesBackButton = true;
    screen.navigationItem.setLeftBarButtonItem(item);
}

// Dropping the running timer first makes a burst of touches end in one check, counted from the
// last touch. With a delay of 0.3 s, touches at 0, 0.1 and 0.2 s give a single check at 0.5 s.
void restartTouchTimer(std::shared_ptr<plat::Timer>& timer, std::function<void()> check) {
    if (timer) timer->invalidate();
    timer = plat::Timer::scheduled(MiniStoreWebViewController::kTouchCheckDelay, false,
                                   [check = std::move(check)](plat::Timer&) { check(); });
}

void dismissWithPresenter(plat::ui::ViewController& screen) {
    // The presenter is looked up before the dismissal, which ends the link to it, and the shared
    // pointer keeps it alive until the completion runs.
    auto* presenting = screen.presentingViewController();
    auto presenter = presenting ? presenting->shared_from_this() : nullptr;
    // Two screens close in turn: this one without animation, then its presenter with one, so the
    // user sees a single movement. Without a presenter only the first step happens.
    screen.dismissViewControllerAnimatedCompletion(false, [presenter] {
        if (presenter) presenter->dismissViewControllerAnimatedCompletion(true);
    });
}

void styleMiniStoreBar(plat::ui::ViewController& screen, const std::string& title, std::function<void()> closeAction) {
    auto close = plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L("CLOSE_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain,
        [closeAction = std::move(closeAction)](plat::ui::BarButtonItem&) {
            if (closeAction) closeAction();
        });
    close->tintColor = Color::rgb255(250, 250, 250);
    screen.navigationItem.setRightBarButtonItem(close);
    screen.navigationItem.title = title;
    screen.setTitle(title);
}

MiniStoreWebViewController::MiniStoreWebViewController() { storyboardIdentifier = "miniStoreWebViewController"; }

// Touches may still be observed if the screen goes without viewWillDisappear, and a timer may be
// pending, so both are ended here.
MiniStoreWebViewController::~MiniStoreWebViewController() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    if (touchTimer) touchTimer->invalidate();
}

void MiniStoreWebViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    // The page starts below the status and navigation bars (64 points), which the view lies under.
    const auto bounds = view()->bounds();
    // This view only reserves the page's area; loadData hides it and gives its frame to the web
    // view. A view 667 points high leaves 603 for the page, and one under 64 leaves 0, never a
    // negative height.
    miniStoreWebview = std::make_shared<plat::ui::View>(
        plat::ui::Rect{0, 64, bounds.size.width, std::max(0.0, bounds.size.height - 64)});
    view()->addSubview(miniStoreWebview);
    accessDeniedView = std::make_shared<plat::ui::View>(view()->bounds());
    accessDeniedMesssageView = std::make_shared<plat::ui::View>(plat::ui::Rect{20, 120, view()->bounds().size.width - 40, 120});
    accessDeniedMessageLabel = std::make_shared<plat::ui::Label>(accessDeniedMesssageView->bounds());
    accessDeniedMessageLabel->setText(L("MINI_STORE_ACCESS_DENIED_TEXT"));
    accessDeniedMessageLabel->accessibilityIdentifier = "accessDenied";
    accessDeniedMesssageView->addSubview(accessDeniedMessageLabel);
    accessDeniedView->addSubview(accessDeniedMesssageView);
    view()->addSubview(accessDeniedView);
    // Comes last because loadData uses the placeholder's frame and hides the denied views, so all
    // of them must exist by now.
    loadData();
}

void MiniStoreWebViewController::loadData() {
    accessDeniedView->hidden = true;
    accessDeniedMesssageView->hidden = true;
    miniStoreWKWebview = makeStoreWebView(miniStoreWebview->frame);
    // The delegates are set before any request is loaded, so the first navigation already passes
    // the policy methods.
    miniStoreWKWebview->navigationDelegate = this;
    miniStoreWKWebview->uiDelegate = this;
    miniStoreWebview->hidden = true;
    // Added after the denied panel, the web view lies above it, which is why a failure has to hide
    // the web view as well as show the panel.
    view()->addSubview(miniStoreWKWebview);
    configureNavigationViewController();
    addBackButtonInNavigationBar();
    auto merchant = merchantInfo.lock();
    // A merchant that is gone or has no store address gives an empty text, which the check below
    // turns away like any other address that is not https.
    const std::string store = merchant ? merchant->storeURL.value_or("") : std::string();
    // The shop is shown only over https; any other address is a store that cannot be reached.
    if (!isSecureStoreAddress(store)) {
        // Takes the same path as a failed load, so the panel appears and stopLoading is set
        // without any request being made.
        webPageloadFailWithError({-1022, "NSURLErrorDomain", "The store's address is not secure"});
        return;
    }
    // The local cache is bypassed, so the shop's page is fetched anew at each opening, with 60
    // seconds allowed for the request.
    auto request = plat::ui::URLRequest::requestWithURLCachePolicyTimeoutInterval(
        store, plat::ui::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, 60);
    // The operator's shop makes its order for the session that opens it; the session's token
    // goes to the operator's own address only, never to another server.
    if (isOperatorAddress(store) && !Utils::getTokenID().empty())
        request.setValueForHTTPHeaderField("Token " + Utils::getTokenID(), "Authorization");
    miniStoreWKWebview->loadRequest(request);
}

// Decides whether the session token may go along. Scheme, host and port must equal those of the
// operator's base address, while the path is not compared. If either address cannot be parsed, or
// the base itself is not https, the answer is false.
bool MiniStoreWebViewController::isOperatorAddress(const std::string& url) {
    const auto target = plat::net::parseUrl(url);
    const auto operatorBase = plat::net::parseUrl(Utils::getP2PBaseURL());
    // An address with user info before the host is refused even when its host matches.
    return target && operatorBase && !target->userInfo && target->scheme == "https" &&
           target->scheme == operatorBase->scheme && target->host == operatorBase->host &&
           target->effectivePort() == operatorBase->effectivePort();
}

std::shared_ptr<plat::ui::WebView> MiniStoreWebViewController::makeStoreWebView(plat::ui::Rect frame) {
    return std::make_shared<plat::ui::WebView>(frame);
}

void MiniStoreWebViewController::configureNavigationViewController() {
    auto merchant = merchantInfo.lock();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    styleMiniStoreBar(*this, merchant ? merchant->saleUnitName.value_or("") : std::string(), [weak] {
        if (auto self = std::dynamic_pointer_cast<MiniStoreWebViewController>(weak.lock())) self->closeButtonTapped();
    });
}

void MiniStoreWebViewController::addBackButtonInNavigationBar() {
    // A repeated loadData keeps the button already in the bar, since its tap block reads the
    // current web view through the screen.
    if (backButton) return;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    installMiniStoreBackButton(*this, [weak] {
        if (auto self = std::dynamic_pointer_cast<MiniStoreWebViewController>(weak.lock())) self->backButtonTapped();
    }, backButton, backBarButtonItem);
}

void MiniStoreWebViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    // The placeholder may have been laid out anew since viewDidLoad, so its frame is copied once
    // more.
    if (miniStoreWKWebview) miniStoreWKWebview->frame = miniStoreWebview->frame;
    observeTouches(true);
}

void MiniStoreWebViewController::viewWillDisappear(bool animated) {
    BaseViewViewController::viewWillDisappear(animated);
    // A screen pushed over the store, or the receipt, can see the same touch notification; a
    // covered store should not restart its timer for it.
    observeTouches(false);
}

void MiniStoreWebViewController::observeTouches(bool observe) {
    // Repeated calls with the same value change nothing, so appearing twice in a row leaves one
    // registration.
    if (observe == observingTouches_) return;
    observingTouches_ = observe;
    auto& center = plat::NotificationCenter::defaultCenter();
    if (!observe) {
        center.removeObserver(this);
        return;
    }
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    center.addObserver(this, "MiniStoreTouch", [weak](const auto&) {
        if (auto self = std::dynamic_pointer_cast<MiniStoreWebViewController>(weak.lock())) self->userTouched();
    });
}

void MiniStoreWebViewController::userTouched() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    restartTouchTimer(touchTimer, [weak] {
        if (auto self = std::dynamic_pointer_cast<MiniStoreWebViewController>(weak.lock()))
            self->modifyBackButtonVisibility();
    });
}

void MiniStoreWebViewController::modifyBackButtonVisibility() {
    if (backButton && miniStoreWKWebview) backButton->hidden = !miniStoreWKWebview->canGoBack();
}

void MiniStoreWebViewController::backButtonTapped() {
    if (miniStoreWKWebview && miniStoreWKWebview->canGoBack()) miniStoreWKWebview->goBack();
}

void MiniStoreWebViewController::closeButtonTapped() { dismissWithPresenter(*this); }

// Without a merchant or a redirect address the text is empty, which matches nothing, so no
// navigation counts as a hand-back.
MiniStoreRedirect MiniStoreWebViewController::handBackIn(const std::string& url, bool mainFrame) const {
    auto merchant = merchantInfo.lock();
    return recogniseMiniStoreRedirect(url, merchant ? merchant->redirectionURL.value_or("") : "", mainFrame);
}

// Returns true when the page may load. The hand-back is tested before stopLoading, so an order is
// still fetched after a load has failed. The method has a side effect: calling it twice for one
// navigation would fetch the order twice.
bool MiniStoreWebViewController::webPageShouldRedirectForURLRequest(const plat::ui::URLRequest& request,
                                                                    bool mainFrame) {
    const auto redirect = handBackIn(request.url, mainFrame);
    if (redirect.isRedirect) {
        // The order is handed over: the store stays on its page while the order is fetched.
        fetchTransactionDetilsForTransactionId(redirect.transactionId);
        return false;
    }
    // Nothing in the class sets stopLoading back, so after one failure this screen loads no
    // further ordinary page.
    return !stopLoading;
}

void MiniStoreWebViewController::webViewDecidePolicyForNavigationActionDecisionHandler(
    plat::ui::WebView&, const plat::ui::NavigationAction& action,
    std::function<void(plat::ui::NavigationActionPolicy)> decisionHandler) {
    const auto url = plat::net::parseUrl(action.request.url);
    // A phone link is never a page: it is cancelled here in either case, and handed to the system
    // only when something can open it.
    if (url && url->scheme == "tel") {
        auto& application = plat::ui::Application::sharedApplication();
        if (application.canOpenURL(action.request.url)) application.openURL(action.request.url);
        decisionHandler(plat::ui::NavigationActionPolicy::Cancel);
        return;
    }
    // A link that opens a new window is loaded in this view, as the main frame.
    const bool mainFrame = !action.hasTargetFrame || action.targetsMainFrame;
    // Asked separately because the next call returns false both for a hand-back and for a stopped
    // store, and only the first must be kept from showing the denied panel.
    const bool handBack = handBackIn(action.request.url, mainFrame).isRedirect;
    const bool allow = webPageShouldRedirectForURLRequest(action.request, mainFrame);
    // Refusing the navigation can make the web view report a failure while the handler runs. The
    // flag lets webPageloadFailWithError ignore that one, and is cleared straight after so that
    // real failures count again.
    refusingHandBack_ = handBack;
    decisionHandler(allow ? plat::ui::NavigationActionPolicy::Allow : plat::ui::NavigationActionPolicy::Cancel);
    refusingHandBack_ = false;
}

void MiniStoreWebViewController::webViewDecidePolicyForNavigationResponseDecisionHandler(
    plat::ui::WebView&, const plat::ui::NavigationResponse& response,
    std::function<void(plat::ui::NavigationResponsePolicy)> decisionHandler) {
    // Any status from 200 to 299 is shown; 199, 304 or 404 is cancelled.
    const bool ok = response.statusCode >= 200 && response.statusCode <= 299;
    decisionHandler(ok ? plat::ui::NavigationResponsePolicy::Allow : plat::ui::NavigationResponsePolicy::Cancel);
}

std::shared_ptr<plat::ui::WebView> MiniStoreWebViewController::webViewCreateWebViewWithConfigurationForNavigationActionWindowFeatures(
    plat::ui::WebView& webView, const plat::ui::WebViewConfiguration&, const plat::ui::NavigationAction& action,
    const plat::ui::WindowFeatures&) {
    // Returning null opens no second web view, so a request without a target frame would be lost
    // if it were not loaded here.
    if (!action.hasTargetFrame) webView.loadRequest(action.request);
    return nullptr;
}

void MiniStoreWebViewController::webViewDidFinishNavigation(plat::ui::WebView&, const plat::ui::Navigation&) {
    // The history can change without a touch, for instance when a page moves on by itself, so the
    // button is also checked after a finished load.
    modifyBackButtonVisibility();
}

void MiniStoreWebViewController::webViewDidFailProvisionalNavigationWithError(plat::ui::WebView&,
                                                                              const plat::ui::Navigation&,
                                                                              const plat::ui::WebError& error) {
    webPageloadFailWithError(error);
}

void MiniStoreWebViewController::webPageloadFailWithError(const plat::ui::WebError& error) {
    // A cancelled load is no failure of the store, as when a new navigation replaces one still
    // running, so the page stays.
    if (error.code == plat::ui::WebErrorCode::Cancelled || refusingHandBack_) return;
    if (miniStoreWKWebview) miniStoreWKWebview->hidden = true;
    miniStoreWebview->hidden = true;
    accessDeniedView->hidden = false;
    accessDeniedMesssageView->hidden = false;
    stopLoading = true;
}

void MiniStoreWebViewController::fetchTransactionDetilsForTransactionId(const std::optional<std::string>& transactionId) {
    auto transaction = std::make_shared<P2BTransactionBMO>();
    // The answer fills the payment's merchant: a copy of the store's, so that it renames nothing
    // the opener keeps (a list's row, the menu strip).
    if (auto shop = merchantInfo.lock()) transaction->merchant = std::make_shared<P2BMerchantInfo>(*shop);
    transaction->transaction = std::make_shared<P2BTransactionInfo>();
    // An address without the item and one with an empty value both give an empty id.
    transaction->transaction->tovanTransactionId = transactionId.value_or("");
    transaction->merchantTransactionType = transactionType;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // The block holds the transaction, so the object being filled lives until the answer, but
    // holds the screen weakly: if the store was closed meanwhile, the answer is dropped.
    transaction->fetchPendingTransactionDetailWithCompletionHandler([weak, transaction](std::shared_ptr<Response> response) {
        auto self = std::dynamic_pointer_cast<MiniStoreWebViewController>(weak.lock());
        if (!self) return;
        if (response && response->isSuccess()) {
            self->navigateToprocessPaymentViewControllerForTransaction(transaction);
            return;
        }
        // With no response, or one without details, an empty ResponseInfo stands in, so the error
        // handler gets an object in each case. The store page stays open behind it.
        auto info = response && response->responseInfo ? response->responseInfo : std::make_shared<ResponseInfo>();
        ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info, true, nullptr);
    });
}

void MiniStoreWebViewController::navigateToprocessPaymentViewControllerForTransaction(
    const std::shared_ptr<P2BTransactionBMO>& transaction) {
    auto screen = instantiateShellScreen("MainStoryboard", "P2bProcessPaymentViewController");
    // The transaction is handed over before the push, so it is in place when the payment screen
    // loads its view.
    if (auto* process = dynamic_cast<P2bProcessPaymentViewController*>(screen.get()))
        process->setTransactionInProcess(transaction);
    // Without a navigation controller, or when the screen could not be created, nothing is pushed
    // and the store stays in front.
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
}

}  // namespace tovan
