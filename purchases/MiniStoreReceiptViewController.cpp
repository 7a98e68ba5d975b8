/*
 * Shows a purchase's receipt page in a web view, with the bar, back button and dismissal helpers
 * it shares with the store screen. The address and the transaction must be set before the view
 * loads, because viewDidLoad reads them once. After that, touch notifications restart a timer
 * whose check shows or hides the back button.
 */
#include "purchases/MiniStoreReceiptViewController.h"

#include <algorithm>

#include "platform/base/NotificationCenter.h"
#include "purchases/MiniStoreWebViewController.h"

namespace tovan {

MiniStoreReceiptViewController::MiniStoreReceiptViewController() {
    storyboardIdentifier = "miniStoreReceiptViewController";
}

MiniStoreReceiptViewController::~MiniStoreReceiptViewController() {
    // The observer is registered under this pointer and is removed only here, so the registration
    // must not outlive the object.
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    if (touchTimer) touchTimer->invalidate();
}

void MiniStoreReceiptViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    // The receipt starts below the status and navigation bars (64 points), which the view lies under.
    const auto bounds = view()->bounds();
    webView = std::make_shared<plat::ui::View>(plat::ui::Rect{0, 64, bounds.size.width, std::max(0.0, bounds.size.height - 64)});
    view()->addSubview(webView);
    receiptWKWebview = std::make_shared<plat::ui::WebView>(webView->frame);
    receiptWKWebview->navigationDelegate = this;
    // The placeholder is never seen. It only carries the frame, which viewWillAppear copies to the
    // web view again.
    webView->hidden = true;
    view()->addSubview(receiptWKWebview);

    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // The button belongs to this screen, so a strong capture in its tap block would keep the
    // screen alive for good.
    installMiniStoreBackButton(*this, [weak] {
        if (auto self = std::dynamic_pointer_cast<MiniStoreReceiptViewController>(weak.lock())) self->backButtonTapped();
    }, backButton, backBarButtonItem);

    if (!URLToLoad.empty()) receiptWKWebview->loadRequest(plat::ui::URLRequest::requestWithURL(URLToLoad));
    // Without a transaction the title is empty. The reference binds to a temporary pointer, which
    // lives until the method ends.
    const auto& merchant = miniStoreTransaction ? miniStoreTransaction->merchant : nullptr;
    styleMiniStoreBar(*this, merchant ? merchant->saleUnitName.value_or("") : std::string(), [weak] {
        if (auto self = std::dynamic_pointer_cast<MiniStoreReceiptViewController>(weak.lock())) self->closeButtonTapped();
    });
}

void MiniStoreReceiptViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    receiptWKWebview->frame = webView->frame;
    // The screen can appear more than once, and a second registration would handle each touch
    // twice.
    if (observingTouches_) return;
    observingTouches_ = true;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    plat::NotificationCenter::defaultCenter().addObserver(this, "MiniStoreTouch", [weak](const auto&) {
        if (auto self = std::dynamic_pointer_cast<MiniStoreReceiptViewController>(weak.lock())) self->userTouched();
    });
}

void MiniStoreReceiptViewController::userTouched() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    restartTouchTimer(touchTimer, [weak] {
        if (auto self = std::dynamic_pointer_cast<MiniStoreReceiptViewController>(weak.lock()))
            self->modifyBackButtonVisibility();
    });
}

void MiniStoreReceiptViewController::modifyBackButtonVisibility() {
    if (backButton && receiptWKWebview) backButton->hidden = !receiptWKWebview->canGoBack();
}

void MiniStoreReceiptViewController::backButtonTapped() {
    // The button may still be visible from an earlier check, so the history is asked again at the
    // tap.
    if (receiptWKWebview && receiptWKWebview->canGoBack()) receiptWKWebview->goBack();
}

void MiniStoreReceiptViewController::closeButtonTapped() { dismissViewControllerAnimatedCompletion(true); }

void MiniStoreReceiptViewController::doneButtonClicked() {
    dismissWithPresenter(*this);
}

}  // namespace tovan
