#pragma once
#include <memory>
#include <string>

#include "p2p/d3SecurevalidationDelegate.h"
#include "platform/ui/Object.h"
#include "platform/ui/WebView.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

// The card issuer's 3-D Secure page. It shows d3SecureUrl and watches every navigation for
// the provider's redirect address (the configuration's "redirectURL", recognised by
// recognisePaymentRedirect); the redirect is never loaded. The first recognised outcome is
// acted on and every later one ignored, so a page that redirects again cannot report twice:
// OK tells the delegate YES; Cancel runs the cancel button. Cancel in a person-to-person flow
// dismisses the whole presented flow and then posts "dismissviewValue"; in a merchant flow
// it tells the delegate NO and leaves the page to the delegate. The page itself never talks
// to the payment service. Main thread.
class D3SecureVerifyViewController : public BaseViewViewController,
                                     public plat::ui::WebViewDelegate,
                                     public plat::ui::WebViewShouldStartLoadWithRequestNavigationType {
public:
    static constexpr double kPageTimeoutSeconds = 30;
    static constexpr const char* kDismissNotification = "dismissviewValue";

    std::string d3SecureUrl;
    plat::ui::Weak<d3SecurevalidationDelegate> delegate;
    bool isFromMerchnatPaymnet = false;
    std::shared_ptr<plat::ui::WebView> webView;

    void setD3SecureUrl(const std::string& url) { d3SecureUrl = url; }
    void setDelegate(d3SecurevalidationDelegate* d) { delegate = d; }
    void setIsFromMerchnatPaymnet(bool merchant) { isFromMerchnatPaymnet = merchant; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void cancelButtonAction();

    void webViewDidStartLoad(plat::ui::WebView& webView) override;
    void webViewDidFinishLoad(plat::ui::WebView& webView) override;
    void webViewDidFailLoadWithError(plat::ui::WebView& webView, const plat::ui::WebError& error) override;
    bool webViewShouldStartLoadWithRequestNavigationType(plat::ui::WebView& webView,
                                                         const plat::ui::URLRequest& request,
                                                         plat::ui::NavigationType navigationType) override;

    // Whether an outcome has been acted on.
    bool hasOutcome() const { return outcomeTaken_; }

private:
    bool outcomeTaken_ = false;
};

}  // namespace tovan
