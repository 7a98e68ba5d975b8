#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/net/P2PCommonLazyLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "purchases/P2BTabUIHandler.h"
#include "shell/BaseTabViewController.h"
#include "ui/TVNPullToRefreshControl.h"

namespace tovan {

class P2BTransactionBMO;
class P2PPurchaseBaseViewController;

// The purchases tab's second child: the user's latest purchases (paging loader type 1), with
// pull to refresh, the next page near the end, a right swipe that uncovers a shop's pay
// button, and the roads to the merchant's history, the amount screen and the mini store.
// Main thread.
class PurchaseViewController : public BaseTabViewController,
                               public plat::ui::TableViewDataSource,
                               public plat::ui::TableViewDelegate,
                               public plat::ui::TableViewHeightForRowAtIndexPath {
public:
    static constexpr double kRowHeight = 71.96;  // times the screen-height factor
    static constexpr double kDrawerOpen = 70;
    static constexpr double kNextPageMargin = 70;

    std::shared_ptr<plat::ui::TableView> purchaseListTable;
    std::shared_ptr<plat::ui::SegmentedControl> purchaseTabSegmentControl;
    std::shared_ptr<plat::ui::View> noInfo;
    std::shared_ptr<plat::ui::Label> noRecordFound;
    plat::ui::Weak<P2BTabUIHandler> baseTabDelegate;
    std::weak_ptr<P2PPurchaseBaseViewController> baseTabReference;
    std::shared_ptr<P2PCommonLazyLoader> lazyloaderForPurchaseTab;
    std::vector<std::shared_ptr<P2BTransactionBMO>> purchaseInfoArray;
    std::shared_ptr<P2BTransactionBMO> selectedTransactionForSendingMoney;
    std::shared_ptr<TVNPullToRefreshControl> refreshControl;
    bool isWebServiceCallFinished = false;
    bool isCellOpen = false;
    std::optional<plat::ui::IndexPath> pathSelectRow;
    bool scrollDirectionUpward = false;
    plat::ui::Point tableViewPreviousOffset;
    bool isAlreadyFullScreen = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void dataRefreshInitiatedFromTabController() override;

    void refreshPurchaseView();
    void loadPurchaseView();
    void processDataForPurchaseWithResponseForPullToRefresh(const std::shared_ptr<ResponseInfo>& info, bool refresh);
    void navigateTransactionHistory(const std::shared_ptr<P2BTransactionBMO>& row);
    void initiatePayment(const std::shared_ptr<P2BTransactionBMO>& row);
    void presentMiniStoreViewControllerFor(const std::shared_ptr<P2BMerchantInfo>& merchant);
    void presenetProcessPaymentViewController();
    void loadMiniStore() override;
    void loadProcessPaymentForMerchant() override;
    void sendMoneyToBusiness(int64_t tag);
    void swipeLeft(plat::ui::GestureRecognizer& recognizer);
    void swipeRight(plat::ui::GestureRecognizer& recognizer);
    void checkCellOpen();
    void purchaseSegmentValueChanged();
    void similariseTabAppearance();
    void resetPullToRefeshImmediate(bool immediate);
    void autoScrollToTopOrDownPosition();
    void forceTableToGoDownAfterTransaction();
    // Moves the segments with the header's content.
    void placeHeaderContent(bool anchoredAtBottom);

    // The alert text that refuses paying a merchant of this status; none for 100 (active).
    static std::optional<std::string> refusalForMerchantStatus(int32_t status);

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(plat::ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(plat::ui::ScrollView& scrollView) override;
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(plat::ui::ScrollView& scrollView, plat::ui::Point velocity,
                                                                  plat::ui::Point* targetContentOffset) override;
    void scrollViewDidEndDraggingWillDecelerate(plat::ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(plat::ui::ScrollView& scrollView) override;

private:
    void updateBaseTabUIForFullScreenWhenSyncRequired(bool fullScreen, bool sync);
};

// Shows the one-button alert that refuses a payment to a merchant whose status is not 100,
// and answers whether it did.
bool refuseInactiveMerchant(int32_t status);

}  // namespace tovan
