#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "merchant/P2BMerchantInfo.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Object.h"
#include "platform/ui/WebView.h"
#include "purchases/MiniStoreRedirect.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class P2BTransactionBMO;

// The screen that opened a mini store.
class MiniStoreDelegate : public virtual plat::ui::Object {
public:
    virtual void loadProcessPaymentForMerchant() = 0;
};

// A merchant's web shop inside the app. It loads the merchant's store page and judges every
// navigation: telephone links go to the phone; the order redirect (the merchant's redirect
// address with "transactionId") is stopped, the order fetched and paid on the merchant payment
// screen, pushed on the store's own navigation controller; a link that opens a new window
// opens in the same view; a store page that cannot be loaded (or answers other than 2xx)
// leaves the access-denied view, after which no ordinary navigation is followed. The back
// button shows while the view can go back, checked after each finished page and 0.3 s after
// each touch. Main thread.
class MiniStoreWebViewController : public BaseViewViewController,
                                   public plat::ui::WebViewNavigationDelegate,
                                   public plat::ui::WebViewDecidePolicyForNavigationActionDecisionHandler,
                                   public plat::ui::WebViewDecidePolicyForNavigationResponseDecisionHandler,
                                   public plat::ui::WebViewUIDelegate,
                                   public plat::ui::WebViewCreateWebViewWithConfigurationForNavigationActionWindowFeatures {
public:
    static constexpr double kTouchCheckDelay = 0.3;

    MiniStoreWebViewController();
    ~MiniStoreWebViewController() override;

    // The opener keeps the merchant.
    std::weak_ptr<P2BMerchantInfo> merchantInfo;
    plat::ui::Weak<MiniStoreDelegate> miniStoreDelegate;
    // 23 from the tab screens and merchant search, 24 from a merchant's history, 25 from the
    // purchases tab; the paid order gets it.
    int32_t transactionType = 0;
    std::shared_ptr<plat::ui::WebView> miniStoreWKWebview;
    std::shared_ptr<plat::ui::View> miniStoreWebview;  // the layout's placeholder
    std::shared_ptr<plat::ui::View> accessDeniedView;
    std::shared_ptr<plat::ui::View> accessDeniedMesssageView;
    std::shared_ptr<plat::ui::Label> accessDeniedMessageLabel;
    std::shared_ptr<plat::ui::Button> backButton;
    std::shared_ptr<plat::ui::BarButtonItem> backBarButtonItem;
    bool stopLoading = false;
    std::shared_ptr<plat::Timer> touchTimer;

    void setMerchantInfo(const std::shared_ptr<P2BMerchantInfo>& merchant) { merchantInfo = merchant; }
    void setTransactionType(int32_t type) { transactionType = type; }
    void setMiniStoreDelegate(MiniStoreDelegate* delegate) { miniStoreDelegate = delegate; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void loadData();
    void configureNavigationViewController();
    void addBackButtonInNavigationBar();
    void closeButtonTapped();
    void backButtonTapped();
    void userTouched();
    void modifyBackButtonVisibility();

    // Allowed unless the navigation is the order redirect (which fetches the order) or the
    // store has failed to load.
    bool webPageShouldRedirectForURLRequest(const plat::ui::URLRequest& request, bool mainFrame = true);
    void fetchTransactionDetilsForTransactionId(const std::optional<std::string>& transactionId);
    void navigateToprocessPaymentViewControllerForTransaction(const std::shared_ptr<P2BTransactionBMO>& transaction);
    void webPageloadFailWithError(const plat::ui::WebError& error);

    void webViewDecidePolicyForNavigationActionDecisionHandler(
        plat::ui::WebView& webView, const plat::ui::NavigationAction& action,
        std::function<void(plat::ui::NavigationActionPolicy)> decisionHandler) override;
    void webViewDecidePolicyForNavigationResponseDecisionHandler(
        plat::ui::WebView& webView, const plat::ui::NavigationResponse& response,
        std::function<void(plat::ui::NavigationResponsePolicy)> decisionHandler) override;
    std::shared_ptr<plat::ui::WebView> webViewCreateWebViewWithConfigurationForNavigationActionWindowFeatures(
        plat::ui::WebView& webView, const plat::ui::WebViewConfiguration& configuration,
        const plat::ui::NavigationAction& action, const plat::ui::WindowFeatures& features) override;
    void webViewDidFinishNavigation(plat::ui::WebView& webView, const plat::ui::Navigation& navigation) override;
    void webViewDidFailProvisionalNavigationWithError(plat::ui::WebView& webView, const plat::ui::Navigation& navigation,
                                                      const plat::ui::WebError& error) override;

protected:
    // The web view the store is shown in.
    virtual std::shared_ptr<plat::ui::WebView> makeStoreWebView(plat::ui::Rect frame);

private:
    // Whether the address is on the operator's own https origin, the only server the session's
    // token may go to.
    static bool isOperatorAddress(const std::string& url);
    void observeTouches(bool observe);
    // Whether the navigation hands an order back, by the merchant's redirect address.
    MiniStoreRedirect handBackIn(const std::string& url, bool mainFrame) const;
    bool observingTouches_ = false;
    // While the store refuses the hand-back: refusing a server's redirect ends that load with
    // an error, which is the store's own doing and leaves the page as it is.
    bool refusingHandBack_ = false;
};

// The back button of the mini store and its receipt: the "back" image and the localised
// title, sized to the title, as the screen's left bar item in place of the system's; hidden
// until the page can go back.
void installMiniStoreBackButton(plat::ui::ViewController& screen, std::function<void()> onTap,
                                std::shared_ptr<plat::ui::Button>& button,
                                std::shared_ptr<plat::ui::BarButtonItem>& item);
// Runs the check 0.3 s after the last touch: a pending check is replaced.
void restartTouchTimer(std::shared_ptr<plat::Timer>& timer, std::function<void()> check);
// Dismisses the screen without animation, then, animated, the screen that presented it. The
// presenter is taken first: once the screen is dismissed it has none.
void dismissWithPresenter(plat::ui::ViewController& screen);
// The store's and the receipt's bar: a close button on the right and the merchant's name.
void styleMiniStoreBar(plat::ui::ViewController& screen, const std::string& title,
                       std::function<void()> closeAction);

}  // namespace tovan
