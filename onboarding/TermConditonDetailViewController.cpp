/*
 * Shows a web page and turns what happens on it into one of three endings: accepted, cancelled or
 * back. The caller sets the title, address, type and delegate before the view loads, because
 * viewDidLoad reads the type once to choose the buttons and starts the load at once. Buttons and
 * recognised redirects run the same action methods, so both routes tell the delegate the same
 * thing. The loading_ flag ties the shared activity indicator to this screen's own loads.
 */
#include "onboarding/TermConditonDetailViewController.h"

#include "core/Localized.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Color.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/PaymentRedirect.h"

namespace tovan {

TermConditonDetailViewController::TermConditonDetailViewController() {
    storyboardIdentifier = "TermConditonDetailViewController";
}

TermConditonDetailViewController::~TermConditonDetailViewController() {
    // Others may still hold the web view, so it must not keep calling a screen that is gone.
    if (webView) webView->delegate = nullptr;
    hideIndicator();
}

void TermConditonDetailViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    // The navigation item belongs to this screen and holds the buttons. A strong reference in
    // their actions would form a cycle and keep the screen alive.
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    auto call = [weak](void (TermConditonDetailViewController::*action)()) {
        return [weak, action](plat::ui::BarButtonItem&) {
            if (auto self = std::dynamic_pointer_cast<TermConditonDetailViewController>(weak.lock()))
                (self.get()->*action)();
        };
    };
    // Any type other than kAcceptancePage is treated as a reading page.
    if (DetailScreenType == kAcceptancePage) {
        navigationItem.hidesBackButton = true;
        navigationItem.setLeftBarButtonItem(plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
            L("CANCEL_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain,
            call(&TermConditonDetailViewController::cancelButtonClicked)));
        navigationItem.setRightBarButtonItem(plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
            L("I_ACCEPT_TEXT"), plat::ui::BarButtonItemStyle::Plain,
            call(&TermConditonDetailViewController::termsAcceptedAction)));
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(title(), true, false);
    } else {
        customBackButton(L("BACK_BUTTON_TITLE"));
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(title(), false, false);
    }

    double height = view()->bounds().size.height;
    // The window's height replaces the view's when there is a key window. With 64 points taken
    // off, a window of 568 gives a page 504 high.
    if (auto* window = plat::ui::Application::sharedApplication().keyWindow()) height = window->bounds().size.height;
    webView = std::make_shared<plat::ui::WebView>(plat::ui::Rect{0, 0, view()->bounds().size.width, height - 64});
    webView->delegate = this;
    webView->backgroundColor = plat::ui::Color::clearColor();
    view()->addSubview(webView);

    // Local and remote caches are bypassed, so the page is fetched anew at each opening.
    auto request = plat::ui::URLRequest::requestWithURLCachePolicyTimeoutInterval(
        strMessage, plat::ui::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData, kPageTimeoutSeconds);
    request.setValueForHTTPHeaderField(kCookie, "Cookie");
    webView->loadRequest(request);
}

void TermConditonDetailViewController::viewWillDisappear(bool animated) {
    BaseViewViewController::viewWillDisappear(animated);
    // A page left while it loads must not leave the indicator over the next screen.
    hideIndicator();
}

void TermConditonDetailViewController::webViewDidStartLoad(plat::ui::WebView&) {
    loading_ = true;
    Utils::showActivityIndicatorMessage(true, L("Loading"));
}

void TermConditonDetailViewController::webViewDidFinishLoad(plat::ui::WebView&) { hideIndicator(); }

void TermConditonDetailViewController::webViewDidFailLoadWithError(plat::ui::WebView&, const plat::ui::WebError&) {
    hideIndicator();
}

void TermConditonDetailViewController::hideIndicator() {
    // The indicator is shared by the app. Without this test, leaving an idle page could take down
    // one that another screen has put up. It also makes repeated calls harmless.
    if (!loading_) return;
    loading_ = false;
    Utils::showActivityIndicatorMessage(false, L("Loading"));
}

// Runs before each navigation. An ordinary address returns true and loads; a recognised redirect
// returns false, so its address is never opened. On an acceptance page a redirect that is neither
// Ok nor Cancel is stopped as well, but the screen stays.
bool TermConditonDetailViewController::webViewShouldStartLoadWithRequestNavigationType(
    plat::ui::WebView&, const plat::ui::URLRequest& request, plat::ui::NavigationType) {
    const auto redirect = recognisePaymentRedirect(request.url, Utils::getRedirectionURL());
    if (redirect.outcome == RedirectOutcome::NotRedirect) return true;
    // The outcome may pop the screen and drop the web view that is asking.
    auto keepScreen = shared_from_this();
    auto keepWebView = webView;
    if (DetailScreenType != kAcceptancePage) {
        backButtonClickForHome();
    } else if (redirect.outcome == RedirectOutcome::Ok) {
        termsAcceptedAction();
    } else if (redirect.outcome == RedirectOutcome::Cancel) {
        cancelButtonClicked();
    }
    return false;
}

void TermConditonDetailViewController::pop(bool animated) {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(animated);
}

// The web view is detached and stopped before the delegate hears of the acceptance, so no late
// load event reaches this screen. With the delegate gone no finish event will come either, hence
// the explicit hideIndicator. The outcome is reported before the pop, which may release the
// screen.
void TermConditonDetailViewController::termsAcceptedAction() {
    if (webView) {
        webView->delegate = nullptr;
        webView->stopLoading();
        webView->removeFromSuperview();
        webView.reset();
    }
    hideIndicator();
    if (auto* d = delegate.get()) d->termsAcceptedWithSuccess(true);
    pop(false);
}

void TermConditonDetailViewController::cancelButtonClicked() {
    // A reading page has no outcome to report and is simply popped. The web view is left in place
    // here; the destructor detaches it.
    if (DetailScreenType == kAcceptancePage) {
        if (auto* d = delegate.get()) d->termsAcceptedWithSuccess(false);
    }
    pop(true);
}

void TermConditonDetailViewController::backButtonClickForHome() { pop(true); }

}  // namespace tovan
