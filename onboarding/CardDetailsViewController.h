#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "onboarding/PaymentSourceActionProtocol.h"
#include "platform/ui/WebView.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class CardInfoBO;

// The card acquirer's page in a web view, for the first card of a registration (context 0),
// a replaced card (1) or an added card (2). The page ends by navigating to the configured
// redirect address with the outcome; the screen reports it to the service. Main thread only.
class CardDetailsViewController : public BaseViewViewController,
                                  public plat::ui::WebViewDelegate,
                                  public plat::ui::WebViewShouldStartLoadWithRequestNavigationType {
public:
    CardDetailsViewController();
    ~CardDetailsViewController() override;

    int32_t cardDetailScreenName = 0;   // 0 registration, 1 replace, 2 add
    int64_t controllerActionType = 0;   // told to the delegate: 0 add, 1 replace
    std::string strPspTransactUrlForPayment;
    std::string strPspTransactionId;
    std::shared_ptr<CardInfoBO> objCard;  // replace: the card being replaced
    std::weak_ptr<PaymentSourceActionProtocol> cardSelectionPageDelegate;

    std::shared_ptr<plat::ui::WebView> webView;

    void viewDidLoad() override;
    void cardDetailsCancelButtonClicked();
    // Sends the report of the current context (once per page).
    void callwebserviceForNextpayment();

    bool webViewShouldStartLoadWithRequestNavigationType(plat::ui::WebView& webView, const plat::ui::URLRequest& request,
                                                         plat::ui::NavigationType navigationType) override;
    void webViewDidStartLoad(plat::ui::WebView& webView) override;
    void webViewDidFinishLoad(plat::ui::WebView& webView) override;
    void webViewDidFailLoadWithError(plat::ui::WebView& webView, const plat::ui::WebError& error) override;

    // Whether the page has taken its outcome (OK or Cancel); later redirects are ignored.
    bool outcomeTaken() const { return outcomeTaken_; }

private:
    void sendRegistrationReport();
    void sendAddReport();
    void sendReplaceReport();
    void closeWithOutcome(bool success, const std::shared_ptr<CardInfoBO>& card);
    void tellDelegate(bool success, const std::shared_ptr<CardInfoBO>& card);
    void showNavigationBar();
    // Loads the acquirer's page at its address (nothing for an empty one).
    void loadCardPage();

    bool outcomeTaken_ = false;
};

}  // namespace tovan
