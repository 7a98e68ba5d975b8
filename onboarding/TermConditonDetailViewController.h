#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "onboarding/termsConditionDelegate.h"
#include "platform/ui/Object.h"
#include "platform/ui/WebView.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

// A page of the operator in a web view: a reading page with a back button (type 0), or the
// acceptance page (type 2) with Cancel and accept buttons whose outcome goes to the delegate.
// The page's own links to the provider's redirect address ("responseCode=OK" or "=Cancel")
// end it the same way: on an acceptance page as accept or Cancel, on a reading page as back.
// A load that fails takes the blocking indicator down, so the buttons stay reachable.
// Main thread.
class TermConditonDetailViewController : public BaseViewViewController,
                                         public plat::ui::WebViewDelegate,
                                         public plat::ui::WebViewShouldStartLoadWithRequestNavigationType {
public:
    static constexpr int64_t kReadingPage = 0;
    static constexpr int64_t kAcceptancePage = 2;
    static constexpr double kPageTimeoutSeconds = 30;
    // Sent with every load of the page, a fixed text that does not follow the running version.
    static constexpr const char* kCookie = "appVersion=Tovan_iOS-1.0.31";

    TermConditonDetailViewController();
    ~TermConditonDetailViewController() override;

    plat::ui::Weak<termsConditionDelegate> delegate;
    std::string strMessage;  // the page address
    int64_t DetailScreenType = kReadingPage;
    std::shared_ptr<plat::ui::WebView> webView;

    void setStrMessage(const std::string& address) { strMessage = address; }
    void setDetailScreenType(int64_t type) { DetailScreenType = type; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void termsAcceptedAction();
    void cancelButtonClicked();
    void backButtonClickForHome() override;

    void webViewDidStartLoad(plat::ui::WebView& webView) override;
    void webViewDidFinishLoad(plat::ui::WebView& webView) override;
    void webViewDidFailLoadWithError(plat::ui::WebView& webView, const plat::ui::WebError& error) override;
    bool webViewShouldStartLoadWithRequestNavigationType(plat::ui::WebView& webView,
                                                         const plat::ui::URLRequest& request,
                                                         plat::ui::NavigationType navigationType) override;

private:
    void hideIndicator();
    void pop(bool animated);
    bool loading_ = false;
};

}  // namespace tovan
