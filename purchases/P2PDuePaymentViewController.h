#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/net/P2PCommonLazyLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "purchases/P2BTabUIHandler.h"
#include "purchases/P2PDuePaymentTableViewCell.h"
#include "purchases/P2PPaymentBMO.h"
#include "shell/BaseTabViewController.h"
#include "ui/TVNPullToRefreshControl.h"

namespace tovan {

class P2BTransactionBMO;

// The purchases tab's first child: the merchant requests, e-commerce requests and invoices
// that wait for the user (the due list, paging loader type 5), one row each. A row opens the
// merchant payment screen; a left swipe uncovers the row's drawer (reject or remove, accept).
// The tab's badge follows the service's total of waiting requests; a banner shows while the
// user does not receive invoices in the app. Main thread.
class P2PDuePaymentViewController : public BaseTabViewController,
                                    public plat::ui::TableViewDataSource,
                                    public plat::ui::TableViewDelegate,
                                    public plat::ui::TableViewHeightForRowAtIndexPath,
                                    public paymentTableCellDelegate {
public:
    static constexpr double kRowHeight = 71.96;  // times the screen-height factor
    static constexpr size_t kNextPageThreshold = 10;
    static constexpr double kNextPageMargin = 70;

    std::shared_ptr<P2PCommonLazyLoader> LazyLoaderForDuePayment;
    // The rows shown: after each successful load the due list model's own list.
    P2PPaymentBMO::SharedRows groupedPaymentListArray;
    P2PCommonLazyLoader::Rows lazyloaderDataArrayReference;
    bool isWebServiceCallFinished = false;
    std::shared_ptr<P2BTransactionBMO> seletedTransaction;
    std::shared_ptr<TVNPullToRefreshControl> refreshControl;
    bool isCellOpen = false;
    std::optional<plat::ui::IndexPath> indexpathForLastVisibleArchiveButton;
    bool scrollDirectionUpward = false;
    plat::ui::Point tableViewPreviousOffset;
    int32_t dynamicHeaderHeight = 0, dynamicMinHeaderHeight = 0, dynamicMaxDragHeight = 0;
    bool isAlreadyFullScreen = false;
    // The content was stretched to the list's height; the banner was just shown or hidden.
    bool contentSizeForceAlterationChecker = false, disableInvoiceViewAlterationChecker = false;
    bool invoiceOptedInOrOutStatusLocal = false;
    std::optional<std::string> unReadCountSting;

    plat::ui::Weak<P2BTabUIHandler> baseTabDelegate;
    std::shared_ptr<plat::ui::TableView> paymentTableView;
    std::shared_ptr<plat::ui::SegmentedControl> purchaseTabSegmentControl;
    std::shared_ptr<plat::ui::View> paymentNoDataView;
    std::shared_ptr<plat::ui::ImageView> paymentNoDataImageView;
    std::shared_ptr<plat::ui::Label> paymentNoDataLabel;
    std::shared_ptr<plat::ui::View> disableInviceView;
    std::shared_ptr<plat::ui::Button> disableMessageButton;

    void setBaseTabDelegate(P2BTabUIHandler* delegate) { baseTabDelegate = delegate; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void loadDataForDuePaymentTab();
    void loadData();
    void loadNextsetOfDataInPaymentTable();
    void processDataForPaymentWithResponseInfoForLazyLoaderWithRefreshNeededWithOptionalParam(
        const std::optional<P2PCommonLazyLoader::Rows>& rows, const std::shared_ptr<ResponseInfo>& info,
        bool firstPage, const std::optional<P2PCommonLazyLoader::Extras>& extras);
    void refreshTableView(bool firstPage);
    void similariseTabAppearance();
    void handleTabAppearance();
    void resetUIForDisabledInvoiceNotification();
    void resetUIForDisabledInvoiceNotificationVisibilityStatus(bool shown);

    // --- rows and drawers
    void navigateProcessPayment();
    void processActionForButtonTapAndTransactionBMO(int64_t tag, const std::shared_ptr<P2BTransactionBMO>& row);
    void processTransactionRejectWithTransactionBMO(const std::shared_ptr<P2BTransactionBMO>& row);
    void processTransactionArchiveWithTransactionBMO(const std::shared_ptr<P2BTransactionBMO>& row);
    void onSwipeLeft(plat::ui::GestureRecognizer& recognizer);
    void onSwipeRight(plat::ui::GestureRecognizer& recognizer);
    void closeCellRightDrawer();
    void purchaseSegmentValueChanged();
    void disableInvoiceMessageButtonTapped();
    void removeDisableInvoiceButtonTapped();
    void cellRightFirstButtonTappedForIndexPath(plat::ui::Button& button, const plat::ui::IndexPath& indexPath) override;
    void cellRightSecondButtonTappedForIndexPath(plat::ui::Button& button, const plat::ui::IndexPath& indexPath) override;

    // --- the list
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
    void autoScrollToTopOrDownPosition();
    void resetPullToRefeshImmediate(bool immediate);

private:
    size_t rowCount() const { return groupedPaymentListArray ? groupedPaymentListArray->size() : 0; }
    // The header's geometry; the plain header's until the banner has been decided on.
    double headerHeight() const;
    double minHeaderHeight() const;
    double maxDragHeight() const;
    // Moves the segments and the banner with the header's content.
    void placeHeaderContent(bool anchoredAtBottom);
    void setBadge(const std::optional<std::string>& count, bool selected);
    void updateBaseTabUIForFullScreenWhenSyncRequired(bool fullScreen, bool sync);
};

}  // namespace tovan
