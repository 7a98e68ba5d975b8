#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "merchant/P2BTransactionBMO.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/WebView.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

// The receipt page of a mini-store purchase, shown as the merchant serves it: nothing on it is
// judged or refused. The back button shows 0.3 s after a touch when the page can go back.
class MiniStoreReceiptViewController : public BaseViewViewController, public plat::ui::WebViewNavigationDelegate {
public:
    MiniStoreReceiptViewController();
    ~MiniStoreReceiptViewController() override;

    std::string URLToLoad;
    std::shared_ptr<P2BTransactionBMO> miniStoreTransaction;
    // 1 pushed after the payment, 0 presented from the payment detail screen. Kept, not read.
    uint64_t miniStorePresentationStyle = 0;
    std::shared_ptr<plat::ui::WebView> receiptWKWebview;
    std::shared_ptr<plat::ui::View> webView;  // the layout's placeholder
    std::shared_ptr<plat::ui::Button> backButton;
    std::shared_ptr<plat::ui::BarButtonItem> backBarButtonItem;
    std::shared_ptr<plat::Timer> touchTimer;

    void setURLToLoad(std::string url) { URLToLoad = std::move(url); }
    void setMiniStoreTransaction(std::shared_ptr<P2BTransactionBMO> transaction) {
        miniStoreTransaction = std::move(transaction);
    }
    void setMiniStorePresentationStyle(uint64_t style) { miniStorePresentationStyle = style; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void closeButtonTapped();
    void doneButtonClicked();
    void backButtonTapped();
    void userTouched();
    void modifyBackButtonVisibility();

private:
    bool observingTouches_ = false;
};

}  // namespace tovan
