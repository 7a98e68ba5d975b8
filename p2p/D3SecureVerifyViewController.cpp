/*
 * Loads the card payment's verification page in a web view and turns its navigations into one
 * payment outcome. viewDidLoad builds the page and starts the load; from then on the web view's
 * callbacks drive the work, switching the blocking indicator and checking requests against the
 * redirect address. outcomeTaken_ lets only one recognised redirect through to the delegate or to
 * cancelButtonAction, which the Cancel button also calls. The address must be set before the view
 * loads, because viewDidLoad reads it once.
 */
#include "p2p/D3SecureVerifyViewController.h"

#include "core/Localized.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsSession.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Color.h"
#include "shell/AppDelegate.h"
#include "ui/PaymentRedirect.h"

namespace tovan {

void D3SecureVerifyViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    AppDelegate::sharedDelegate().removeKeyboardDidShowNotification();
    const auto background = plat::ui::Color::rgb255(0, 114, 114);
    view()->backgroundColor = background;

    webView = std::make_shared<plat::ui::WebView>(boundsBelowBars());
    webView->backgroundColor = background;
    // Set before loadRequest, so that the first navigation already passes through the redirect
    // check.
    webView->delegate = this;
    view()->addSubview(webView);

    // The controller's navigationItem holds the bar button, so a strong reference in the button's
    // action would form a cycle and keep the controller alive. A tap after the controller has gone
    // finds nothing to lock and does nothing.
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    auto cancel = plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L("CANCEL_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain, [weak](plat::ui::BarButtonItem&) {
            if (auto self = std::dynamic_pointer_cast<D3SecureVerifyViewController>(weak.lock())) self->cancelButtonAction();
        });
    cancel->tintColor = plat::ui::Color::whiteColor();
    navigationItem.setLeftBarButtonItem(cancel);
    navigationItem.title = "";

    webView->loadRequest(plat::ui::URLRequest::requestWithURLCachePolicyTimeoutInterval(
        d3SecureUrl, plat::ui::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData, kPageTimeoutSeconds));
}

void D3SecureVerifyViewController::viewWillDisappear(bool animated) {
    BaseViewViewController::viewWillDisappear(animated);
    // Counterpart of the removal in viewDidLoad: the app delegate's keyboard observation is off
    // while this page is in use.
    AppDelegate::sharedDelegate().addKeyboardDidShowNotification();
}

void D3SecureVerifyViewController::webViewDidStartLoad(plat::ui::WebView&) {
    Utils::showActivityIndicatorMessage(true, L("Loading"));
}

void D3SecureVerifyViewController::webViewDidFinishLoad(plat::ui::WebView&) {
    Utils::showActivityIndicatorMessage(false, L("Loading"));
}

// A failed load must not leave the blocking indicator over the Cancel button.
void D3SecureVerifyViewController::webViewDidFailLoadWithError(plat::ui::WebView&, const plat::ui::WebError&) {
    Utils::showActivityIndicatorMessage(false, L("Loading"));
}

bool D3SecureVerifyViewController::webViewShouldStartLoadWithRequestNavigationType(plat::ui::WebView&,
                                                                                 const plat::ui::URLRequest& request,
                                                                                 plat::ui::NavigationType) {
    const PaymentRedirect redirect = recognisePaymentRedirect(request.url, Utils::getRedirectionURL());
    switch (redirect.outcome) {
        case RedirectOutcome::NotRedirect:
        case RedirectOutcome::Unrecognised:
            return true;
        case RedirectOutcome::Ok:
        case RedirectOutcome::Cancel:
            break;
    }
    // Each outcome would start the payment's completion again: only the first one counts.
    if (outcomeTaken_) return false;
    // Set before the outcome is acted on, so a redirect arriving during the delegate's call is
    // already refused. An OK followed by a Cancel reports the OK alone.
    outcomeTaken_ = true;
    if (redirect.outcome == RedirectOutcome::Ok) {
        // An OK redirect without a transaction text still counts as success; the delegate then
        // receives true with an empty text and has to cope with that.
        if (auto* d = delegate.get()) d->d3SecureValidationSucceedWithTransactionID(true, redirect.transactionText.value_or(""));
    } else {
        cancelButtonAction();
    }
    return false;
}

void D3SecureVerifyViewController::cancelButtonAction() {
    hideLoader();
    if (isFromMerchnatPaymnet) {
        if (auto* d = delegate.get()) d->d3SecureValidationSucceedWithTransactionID(false, "");
        return;
    }
    // The completion captures nothing from this controller, so it does not depend on the
    // controller outliving its dismissal.
    dismissViewControllerAnimatedCompletion(true, [] {
        plat::NotificationCenter::defaultCenter().post(kDismissNotification);
        // The whole payment closes: say that nothing was paid, or the person is left guessing.
        AppDelegate::sharedDelegate().customAlertMessageButton("", L("SECURE_PAYMENT_CANCELLED_TEXT"),
                                                               L("OK_BUTTON_TEXT"));
    });
}

}  // namespace tovan
