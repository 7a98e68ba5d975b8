#pragma once
#include <cstdint>
#include <memory>

#include "purchases/P2BTabUIHandler.h"
#include "shell/BaseTabViewController.h"

namespace tovan {

class P2PDuePaymentViewController;
class PurchaseViewController;

// The purchases tab: the menu strip above two children shown one at a time, the due payments
// (tab 0, first) and the latest purchases (tab 1). The children talk only through
// P2BTabUIHandler; a child whose list collapses its header sends the strip behind the lists.
class P2PPurchaseBaseViewController : public BaseTabViewController, public P2BTabUIHandler {
public:
    static constexpr const char* kIdentifier = "P2PPurchaseBaseViewController";

    bool isFullScreen = false;
    int64_t selectedTab = 0;
    std::shared_ptr<plat::ui::View> duePaymentContainer;
    std::shared_ptr<plat::ui::View> historyContainer;
    std::shared_ptr<P2PDuePaymentViewController> paymentViewController;
    std::shared_ptr<PurchaseViewController> historyViewController;

    void viewDidLoad() override;
    void reloadMenuCollectionView() override;
    void dataRefreshInitiatedFromTabController() override;

    void updateUIForFullScreenWithSyncRequiredStatus(bool fullScreen, bool sync) override;
    void updateUIForSelectedTab(int64_t tab) override;
    void updateChildControllerTabAppearanceInitiatedFromTab(int64_t tab) override;
    bool isOpenedInFullScreen() override { return isFullScreen; }
    int64_t currentlyActiveTab() override { return selectedTab; }
};

}  // namespace tovan
