/*
 * Hosts the due payments and the purchase history as two child controllers in stacked containers,
 * and shows one by hiding the other. viewDidLoad builds both and starts on tab 0; later switches
 * go through updateUIForSelectedTab, which also makes the shown child load its data. The children
 * get this controller as their delegate, and the full-screen method moves the menu strip behind or
 * in front of them.
 */
#include "purchases/P2PPurchaseBaseViewController.h"

#include <algorithm>

#include "purchases/P2PDuePaymentViewController.h"
#include "purchases/PurchaseViewController.h"

namespace tovan {

void P2PPurchaseBaseViewController::viewDidLoad() {
    BaseTabViewController::viewDidLoad();
    storyboardIdentifier = kIdentifier;
    // The two children fill the tab between the bars; the strip above them stays in front until
    // a child's list takes the whole tab.
    const plat::ui::Rect place{0, tabTop(), view()->frame.size.width, tabBottom() - tabTop()};
    duePaymentContainer = std::make_shared<plat::ui::View>(place);
    historyContainer = std::make_shared<plat::ui::View>(place);
    view()->addSubview(duePaymentContainer);
    view()->addSubview(historyContainer);
    paymentViewController = std::make_shared<P2PDuePaymentViewController>();
    historyViewController = std::make_shared<PurchaseViewController>();
    // The delegates are set before the loop below first asks for the children's views, so they are
    // in place by then.
    paymentViewController->setBaseTabDelegate(this);
    historyViewController->baseTabDelegate = this;
    historyViewController->baseTabReference =
        std::static_pointer_cast<P2PPurchaseBaseViewController>(shared_from_this());
    for (const auto& [child, container] :
         {std::pair<std::shared_ptr<plat::ui::ViewController>, std::shared_ptr<plat::ui::View>>{paymentViewController,
                                                                                               duePaymentContainer},
          {historyViewController, historyContainer}}) {
        addChildViewController(child);
        child->view()->frame = container->bounds();
        container->addSubview(child->view());
        child->didMoveToParentViewController(this);
    }
    // The children lay their lists out for a whole screen; in the tab they end at the tab bar.
    for (const auto& list : {paymentViewController->paymentTableView, historyViewController->purchaseListTable})
        if (list) list->frame.size.height = std::max(0.0, place.size.height - list->frame.origin.y);
    installMenuStrip();
    isFullScreen = false;
    // The first tab is set by hand because updateUIForSelectedTab would also start a load.
    selectedTab = 0;
    duePaymentContainer->hidden = false;
    historyContainer->hidden = true;
    paymentViewController->purchaseTabSegmentControl->selectedSegmentIndex = 0;
    addNigationBarItemForPeopleAndGroupWithLeftBarButtonVisibleRightBarButtonVisible(true, false);
}

void P2PPurchaseBaseViewController::dataRefreshInitiatedFromTabController() {
    // Only the history list is refreshed this way; on tab 0 the call does nothing.
    if (selectedTab == 1) historyViewController->dataRefreshInitiatedFromTabController();
}

void P2PPurchaseBaseViewController::reloadMenuCollectionView() {
    BaseTabViewController::reloadMenuCollectionView();
    // Returns the strip to its start after the reload.
    if (customCollectionViewController) customCollectionViewController->collectionView->setContentOffsetAnimated({0, 0}, true);
}

void P2PPurchaseBaseViewController::updateUIForFullScreenWithSyncRequiredStatus(bool fullScreen, bool sync) {
    if (customCollectionViewController) {
        auto strip = customCollectionViewController->view();
        if (fullScreen) {
            // The strip goes back first and the gradient second, so the gradient ends up beneath
            // the strip. The other branch raises them in the opposite order for the same result.
            view()->sendSubviewToBack(strip);
            if (gradientView) view()->sendSubviewToBack(gradientView);
        } else {
            if (gradientView) view()->bringSubviewToFront(gradientView);
            view()->bringSubviewToFront(strip);
        }
        strip->userInteractionEnabled = !fullScreen;
    }
    // Without sync the layers change but isFullScreen keeps its old value.
    if (sync) isFullScreen = fullScreen;
}

// Choosing the tab already shown loads its data again; values other than 0 and 1 are ignored.
void P2PPurchaseBaseViewController::updateUIForSelectedTab(int64_t tab) {
    if (tab == 1) {
        selectedTab = 1;
        historyContainer->hidden = false;
        duePaymentContainer->hidden = true;
        // Each child has its own segment control, so the one coming into view is set to its own
        // tab: 1 here, 0 for due payments.
        historyViewController->purchaseTabSegmentControl->selectedSegmentIndex = 1;
        historyViewController->dataRefreshInitiatedFromTabController();
    } else if (tab == 0) {
        selectedTab = 0;
        duePaymentContainer->hidden = false;
        historyContainer->hidden = true;
        paymentViewController->purchaseTabSegmentControl->selectedSegmentIndex = 0;
        paymentViewController->loadDataForDuePaymentTab();
    }
}

// Both children are updated for either tab, the given tab's own child last.
void P2PPurchaseBaseViewController::updateChildControllerTabAppearanceInitiatedFromTab(int64_t tab) {
    if (tab == 1) {
        paymentViewController->similariseTabAppearance();
        historyViewController->similariseTabAppearance();
    } else if (tab == 0) {
        historyViewController->similariseTabAppearance();
        paymentViewController->similariseTabAppearance();
    }
}

}  // namespace tovan
