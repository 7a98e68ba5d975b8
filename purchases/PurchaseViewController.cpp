/*
 * Runs the purchases list inside a tab container: it loads the rows, opens a tapped shop's history
 * and starts a payment from the drawer under a row. An appearance leads through
 * dataRefreshInitiatedFromTabController to a refresh if the app delegate's flag asks for one,
 * while a pull refreshes directly and scrolling near the end loads the next page. Every answer
 * that is not dropped ends in processDataForPurchaseWithResponseForPullToRefresh, which rebuilds
 * the rows from the loader. isWebServiceCallFinished holds back scroll-driven requests while one
 * is out, and isCellOpen and pathSelectRow together describe the open drawer. The scroll callbacks
 * turn the list's offset into the header's place and the container's full-screen state.
 */
#include "purchases/PurchaseViewController.h"

#include "purchases/PurchaseTabLayout.h"

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "core/net/ResponseInfo.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "people/TransactionListCustomCell.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "purchases/MiniStoreWebViewController.h"
#include "purchases/P2bPurchaseHistoryViewController.h"
#include "shell/AppDelegate.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/AlertView.h"
#include "ui/ReadableGrey.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::IndexPath;
using plat::ui::Rect;

namespace {

using purchasetab::kHeaderHeight;
using purchasetab::kListTop;
using purchasetab::kMaxDragHeight;
using purchasetab::kMinHeaderHeight;

// Sets one flag for the whole application, not a count, so the first request to finish turns the
// indicator off.
void networkActivity(bool visible) { plat::ui::Application::sharedApplication().networkActivityIndicatorVisible = visible; }

}  // namespace

// Returns a key for the localized text, not the text itself; no value means the payment may go on.
// A status without a case of its own, such as 300, is refused with the general processing error.
std::optional<std::string> PurchaseViewController::refusalForMerchantStatus(int32_t status) {
    switch (status) {
        case 100: return std::nullopt;
        case 200: return "INACTIVE_PROFILE_TEXT";
        case 400: return "FRAUD_MESSAGE";
        default: return "SERVER_PROCESSING_ERROR";
    }
}

// Both tests and tells: when it returns true the alert is already showing, so the caller just has
// to stop.
bool refuseInactiveMerchant(int32_t status) {
    const auto refusal = PurchaseViewController::refusalForMerchantStatus(status);
    if (!refusal) return false;
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("ERROR_TEXT"), L(*refusal), 1, L("OK_BUTTON_TEXT"), std::nullopt, {});
    alert->showWithDismissHandler([](int64_t, const std::string&) {});
    return true;
}

void PurchaseViewController::viewDidLoad() {
    BaseTabViewController::viewDidLoad();
    purchasetab::hideUserLine(*this);
    const double width = view()->frame.size.width;
    view()->backgroundColor = Color::clearColor();
    // The closures below are stored in views this controller holds. A strong pointer in them would
    // form a cycle and keep the screen alive.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Index 1 is this child's own segment; choosing index 0 hands over to the container.
    purchaseTabSegmentControl = purchasetab::makeSegments(*this, 1, [weak] {
        if (auto self = std::dynamic_pointer_cast<PurchaseViewController>(weak.lock())) self->purchaseSegmentValueChanged();
    });
    // Wraps a member function as a gesture handler that does nothing once the controller is gone.
    auto swipe = [weak](void (PurchaseViewController::*handler)(plat::ui::GestureRecognizer&)) {
        return [weak, handler](plat::ui::GestureRecognizer& g) {
            if (auto self = std::dynamic_pointer_cast<PurchaseViewController>(weak.lock())) (self.get()->*handler)(g);
        };
    };
    purchaseListTable = purchasetab::makeList(*this, this, this, "purchaseList", swipe(&PurchaseViewController::swipeLeft),
                                              swipe(&PurchaseViewController::swipeRight));
    purchaseListTable->registerNibForCellReuseIdentifier(
        [weak](const std::string& identifier) {
            auto cell = std::make_shared<TransactionListCustomCell>(plat::ui::TableViewCellStyle::Default, identifier);
            // The pay button of the drawer sends money to the row's shop.
            cell->sendMoneybtn->addTargetActionForControlEvents(
                cell.get(),
                [weak](plat::ui::Control& button) {
                    // The tag is read at the tap, not when the cell is made, because a cell is
                    // reused for other rows.
                    if (auto self = std::dynamic_pointer_cast<PurchaseViewController>(weak.lock()))
                        self->sendMoneyToBusiness(button.tag);
                },
                plat::ui::ControlEvents::TouchUpInside);
            return cell;
        },
        TransactionListCustomCell::kReuseIdentifier);
    refreshControl = TVNPullToRefreshControl::initWithScrollView(purchaseListTable);
    // The list was added after the segments and covers the view from 47 down, so without this it
    // would lie over them at 195 and take their touches.
    view()->bringSubviewToFront(purchaseTabSegmentControl);

    noInfo = std::make_shared<plat::ui::View>(Rect{0, kListTop + 20, width, 60});
    noRecordFound = std::make_shared<plat::ui::Label>(Rect{10, 0, width - 20, 40});
    noRecordFound->font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 16);
    noRecordFound->setText(L("NO_PURCHASE_YET_TEXT"));
    // The empty list's word must be read: the light grey of the lines would fade into the page.
    noRecordFound->textColor = readableGrey();
    noInfo->addSubview(noRecordFound);
    // Hidden until an answer shows that there are no rows, so the word does not appear while the
    // first load runs.
    noInfo->hidden = true;
    view()->addSubview(noInfo);
    // The first appearance loads the list.
    AppDelegate::sharedDelegate().isRefreshRequiredForPurchaseList = true;
}

void PurchaseViewController::viewWillAppear(bool animated) {
    BaseTabViewController::viewWillAppear(animated);
    // Uses the same entry as the container, so an appearance and a tab change follow one rule for
    // reloading.
    dataRefreshInitiatedFromTabController();
}

void PurchaseViewController::viewWillDisappear(bool animated) {
    BaseTabViewController::viewWillDisappear(animated);
    // An open drawer is closed on leaving, so the screen does not come back with a pay button
    // uncovered.
    checkCellOpen();
}

void PurchaseViewController::dataRefreshInitiatedFromTabController() {
    similariseTabAppearance();
    auto& app = AppDelegate::sharedDelegate();
    if (!app.isRefreshRequiredForPurchaseList) return;
    // Cleared before the request and not after it, so a second appearance while it runs does not
    // send another. A failed answer sets the flag again.
    app.isRefreshRequiredForPurchaseList = false;
    refreshPurchaseView();
}

void PurchaseViewController::refreshPurchaseView() {
    // Made once and kept, because the loader holds the rows that the next page continues from.
    if (!lazyloaderForPurchaseTab) lazyloaderForPurchaseTab = P2PCommonLazyLoader::initWithType(1);
    networkActivity(true);
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    lazyloaderForPurchaseTab->refreshTableWithParamAndCompletionHandler({}, [weak](auto, auto info, auto extras) {
        networkActivity(false);
        auto self = std::dynamic_pointer_cast<PurchaseViewController>(weak.lock());
        // A dropped answer must not touch the rows. The activity indicator above is switched off
        // first, so that happens even when the screen is gone.
        if (!self || P2PCommonLazyLoader::isDroppedAnswer(extras)) return;
        self->processDataForPurchaseWithResponseForPullToRefresh(info, true);
        // A refresh can also start from an appearance, with no pull to end, so the control's state
        // is checked first.
        if (self->refreshControl->currentState() == TVNPullToRefreshControl::Refreshing)
            self->resetPullToRefeshImmediate(false);
    });
}

void PurchaseViewController::loadPurchaseView() {
    if (!lazyloaderForPurchaseTab) lazyloaderForPurchaseTab = P2PCommonLazyLoader::initWithType(1);
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    lazyloaderForPurchaseTab->updateTableWithParamAndCompletionHandler({}, [weak](auto, auto info, auto extras) {
        auto self = std::dynamic_pointer_cast<PurchaseViewController>(weak.lock());
        if (!self) return;
        if (P2PCommonLazyLoader::isDroppedAnswer(extras)) {
            // Without this, scrolling could not ask for another page until some other answer set
            // the flag.
            self->isWebServiceCallFinished = true;
            return;
        }
        self->processDataForPurchaseWithResponseForPullToRefresh(info, false);
    });
}

void PurchaseViewController::processDataForPurchaseWithResponseForPullToRefresh(const std::shared_ptr<ResponseInfo>& info,
                                                                                 bool refresh) {
    // Set ahead of the early returns below, so the end of the list and a failure also allow the
    // next request.
    isWebServiceCallFinished = true;
    if (!info) return;  // the end of the list: nothing changes
    if (info->isSuccess()) {
        // Built anew from the loader's whole list, not appended: if 11 rows are shown and the
        // loader now holds 22, all 22 become new objects.
        purchaseInfoArray.clear();
        for (const auto& row : lazyloaderForPurchaseTab->fetchDataArray()) {
            auto purchase = std::make_shared<P2BTransactionBMO>();
            purchase->writeToObjectWithParams(row, nullptr);
            purchaseInfoArray.push_back(std::move(purchase));
        }
        // The chosen row belongs to the list just replaced, so it is let go with it.
        selectedTransactionForSendingMoney.reset();
        noInfo->hidden = !purchaseInfoArray.empty();
        purchaseListTable->scrollEnabled = !purchaseInfoArray.empty();
        purchaseListTable->reloadData();
        // Must follow reloadData: the content's height comes from the new rows, and stretching it
        // earlier would be undone.
        purchasetab::stretchContentToList(*purchaseListTable);
        // Only for a refresh; after a next page the list has to stay where the user is reading.
        if (refresh) forceTableToGoDownAfterTransaction();
        return;
    }
    // The next appearance or tab change will then try again, even if this failure came from
    // loading a further page.
    AppDelegate::sharedDelegate().isRefreshRequiredForPurchaseList = true;
    if (refreshControl->currentState() == TVNPullToRefreshControl::Refreshing) resetPullToRefeshImmediate(false);
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info, !refresh, nullptr);
    // Rows from an earlier answer stay on screen and scrollable after a failure; the empty word
    // appears only when there is nothing else to show.
    if (purchaseInfoArray.empty()) {
        noInfo->hidden = false;
        purchaseListTable->scrollEnabled = false;
    }
}

int64_t PurchaseViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return static_cast<int64_t>(purchaseInfoArray.size());
}

double PurchaseViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const IndexPath&) {
    return kRowHeight * AppDelegate::sharedDelegate().ratioHeight;
}

std::shared_ptr<plat::ui::TableViewCell> PurchaseViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const IndexPath& indexPath) {
    // The static cast relies on viewDidLoad having registered this cell class under this
    // identifier.
    auto cell = std::static_pointer_cast<TransactionListCustomCell>(
        tableView.dequeueReusableCellWithIdentifierForIndexPath(TransactionListCustomCell::kReuseIdentifier, indexPath));
    cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    cell->accessibilityIdentifier = "purchase-" + std::to_string(indexPath.row);
    // The back face (the pay button) shows only while the row's drawer is open.
    cell->viewBack->hidden = !(isCellOpen && pathSelectRow && *pathSelectRow == indexPath);
    // The row is checked against the array, which can be shorter than the table's last known
    // count.
    if (indexPath.row < static_cast<int64_t>(purchaseInfoArray.size()))
        cell->updateTableCellvalueWithIndexpath(purchaseInfoArray[indexPath.row], indexPath);
    return cell;
}

void PurchaseViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    // Closes the drawer before leaving, so the row is back in place behind the history.
    checkCellOpen();
    if (indexPath.row < static_cast<int64_t>(purchaseInfoArray.size()))
        navigateTransactionHistory(purchaseInfoArray[indexPath.row]);
}

void PurchaseViewController::navigateTransactionHistory(const std::shared_ptr<P2BTransactionBMO>& row) {
    auto history = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(37, row->merchant);
    auto screen = instantiateShellScreen("MainStoryboard", "P2bPurchaseHistoryViewController");
    // If the screen is of another class it is still pushed, just without the history being set.
    if (auto* grid = dynamic_cast<P2bPurchaseHistoryViewController*>(screen.get()))
        grid->setObjMerchantTransactionHistory(history);
    // As a child of a container this controller may have no navigation controller of its own, so
    // the parent and then the tab bar are asked.
    auto* navigation = navigationController();
    if (!navigation && parentViewController()) navigation = parentViewController()->navigationController();
    if (!navigation && tabBarController()) navigation = tabBarController()->navigationController();
    if (navigation && screen) navigation->pushViewControllerAnimated(screen, true);
}

void PurchaseViewController::sendMoneyToBusiness(int64_t tag) {
    // The button's tag is the row plus a fixed offset: offset + 3 means row 3. A tag below the
    // offset gives a negative row and is ignored, as is one past the end.
    const int64_t row = tag - TransactionListCustomCell::kSendTagOffset;
    if (row >= 0 && row < static_cast<int64_t>(purchaseInfoArray.size())) initiatePayment(purchaseInfoArray[row]);
}

void PurchaseViewController::initiatePayment(const std::shared_ptr<P2BTransactionBMO>& row) {
    // Checked before the row is remembered, so a refused shop does not replace the current choice.
    if (!row->merchant || refuseInactiveMerchant(row->merchant->status)) return;
    // Must be set before either branch: the mini store and the payment screen are opened later
    // from delegate calls that carry no row.
    selectedTransactionForSendingMoney = row;
    // Shops of this subtype go to their mini store and skip the amount screen and its analytics
    // event.
    if (row->merchant->merchantSubType == 1) {
        presentMiniStoreViewControllerFor(row->merchant);
        return;
    }
    auto screen = fetchViewControllerWithIdentifierFromStoryboardWithName("InitiatePaymentViewController", "P2PPayment");
    if (auto* amount = dynamic_cast<InitiatePaymentViewController*>(screen.get())) {
        amount->setInitiateP2bTransaction(P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(1, row->merchant));
        amount->initiatePaymentDelegate = this;
    }
    presentInNavigation(screen);
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Homescreen", "Start payment", 11);
}

void PurchaseViewController::presentMiniStoreViewControllerFor(const std::shared_ptr<P2BMerchantInfo>& merchant) {
    auto screen = fetchViewControllerWithIdentifierFromStoryboardWithName("miniStoreWebViewController", "Ministore");
    if (auto* store = dynamic_cast<MiniStoreWebViewController*>(screen.get())) {
        store->setMerchantInfo(merchant);
        store->setTransactionType(25);
        store->setMiniStoreDelegate(this);
    }
    // The store gets a navigation controller of its own, so it can push further screens while it
    // is presented. Without a screen nothing is presented.
    if (screen) presentViewControllerAnimatedCompletion(std::make_shared<plat::ui::NavigationController>(screen), true);
}

void PurchaseViewController::loadMiniStore() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // The new store waits for the dismissal to complete, since a controller cannot present another
    // screen while one is still up. The choice is checked again then, as a reload in between may
    // have cleared it.
    dismissViewControllerAnimatedCompletion(false, [weak] {
        auto self = std::dynamic_pointer_cast<PurchaseViewController>(weak.lock());
        if (self && self->selectedTransactionForSendingMoney)
            self->presentMiniStoreViewControllerFor(self->selectedTransactionForSendingMoney->merchant);
    });
}

void PurchaseViewController::loadProcessPaymentForMerchant() { presenetProcessPaymentViewController(); }

void PurchaseViewController::presenetProcessPaymentViewController() {
    auto screen = fetchViewControllerWithIdentifierFromStoryboardWithName("P2bProcessPaymentViewController", "MainStoryboard");
    if (auto* process = dynamic_cast<P2bProcessPaymentViewController*>(screen.get())) {
        // Reads the shop from the row kept by initiatePayment; with no row kept, the payment is
        // built with a null shop.
        auto payment = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(
            25, selectedTransactionForSendingMoney ? selectedTransactionForSendingMoney->merchant : nullptr);
        process->setTransactionInProcess(payment);
    }
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
}

// --- the drawer: a right swipe uncovers a shop's pay button

void PurchaseViewController::swipeRight(plat::ui::GestureRecognizer& recognizer) {
    // A right swipe with a drawer open just closes it, even on another row, so at most one drawer
    // is open; a second swipe opens the new one.
    if (isCellOpen) {
        checkCellOpen();
        return;
    }
    // The point is taken in the list's own coordinates, which include the scrolling, so it finds
    // the row under the finger.
    const auto path = purchaseListTable->indexPathForRowAtPoint(recognizer.locationInView(purchaseListTable.get()));
    if (!path || path->row >= static_cast<int64_t>(purchaseInfoArray.size())) return;
    const auto& merchant = purchaseInfoArray[path->row]->merchant;
    // Rows without a shop, or with a shop of another type, have no drawer and ignore the swipe.
    if (!merchant || merchant->merchantType != 1) return;
    auto* cell = dynamic_cast<TransactionListCustomCell*>(purchaseListTable->cellForRowAtIndexPath(*path).get());
    if (!cell) return;
    // Path and flag are set together, after every check has passed. Cell creation reads both to
    // decide whether the row's back face shows.
    pathSelectRow = path;
    isCellOpen = true;
    cell->viewBack->hidden = false;
    cell->swipeCell(kDrawerOpen);
}

void PurchaseViewController::swipeLeft(plat::ui::GestureRecognizer&) { checkCellOpen(); }

// Called on each scroll, tap and disappearance, so with no drawer open it returns at once.
void PurchaseViewController::checkCellOpen() {
    if (!pathSelectRow || !isCellOpen) return;
    // The cell may have scrolled out of view and be unavailable. The state is cleared all the
    // same, so the row comes back closed.
    if (auto* cell = dynamic_cast<TransactionListCustomCell*>(purchaseListTable->cellForRowAtIndexPath(*pathSelectRow).get())) {
        cell->swipeCell(0);
        cell->viewBack->hidden = true;
    }
    isCellOpen = false;
    pathSelectRow.reset();
}

void PurchaseViewController::purchaseSegmentValueChanged() {
    // No change of tab while a pull is refreshing: the control has already moved to the new
    // segment, so it is set back to this one.
    if (refreshControl->currentState() == TVNPullToRefreshControl::Refreshing) {
        purchaseTabSegmentControl->selectedSegmentIndex = 1;
        return;
    }
    if (purchaseTabSegmentControl->selectedSegmentIndex != 0) return;
    if (auto* container = baseTabDelegate.get()) container->updateUIForSelectedTab(0);
}

void PurchaseViewController::updateBaseTabUIForFullScreenWhenSyncRequired(bool fullScreen, bool sync) {
    if (auto* container = baseTabDelegate.get()) container->updateUIForFullScreenWithSyncRequiredStatus(fullScreen, sync);
}

void PurchaseViewController::similariseTabAppearance() {
    auto* container = baseTabDelegate.get();
    if (!container) return;
    auto& list = *purchaseListTable;
    if (!container->isOpenedInFullScreen()) {
        isAlreadyFullScreen = false;
        // The offset comes first, because placeHeaderContent works out the segments' place from
        // it.
        list.setContentOffset({0, -kHeaderHeight});
        placeHeaderContent(true);
        updateBaseTabUIForFullScreenWhenSyncRequired(false, true);
        return;
    }
    // With two rows or fewer the container is told to leave full screen, the same limit
    // scrollViewDidScroll uses to hold the header open.
    if (purchaseInfoArray.size() <= 2) {
        // Too short to fill the tab: the header stays open.
        list.setContentOffset({0, -kHeaderHeight});
        placeHeaderContent(true);
        updateBaseTabUIForFullScreenWhenSyncRequired(false, false);
        isAlreadyFullScreen = false;
        return;
    }
    updateBaseTabUIForFullScreenWhenSyncRequired(true, true);
    // Collapses the header only on entering full screen; a list already there keeps the user's
    // place.
    if (!isAlreadyFullScreen) list.setContentOffset({0, -kMinHeaderHeight});
    placeHeaderContent(true);
    isAlreadyFullScreen = true;
}

void PurchaseViewController::forceTableToGoDownAfterTransaction() {
    auto* container = baseTabDelegate.get();
    // Both the container and this list must be in full screen before the header is opened again;
    // the container's call below is made in either case.
    if (container && container->isOpenedInFullScreen() && isAlreadyFullScreen) {
        updateBaseTabUIForFullScreenWhenSyncRequired(false, true);
        purchaseListTable->setContentOffsetAnimated({0, -kHeaderHeight}, true);
        isAlreadyFullScreen = false;
    }
    if (container) container->updateChildControllerTabAppearanceInitiatedFromTab(1);
}

void PurchaseViewController::placeHeaderContent(bool anchoredAtBottom) {
    const double shift = purchasetab::headerContentShift(*purchaseListTable, kHeaderHeight, kMinHeaderHeight, anchoredAtBottom);
    // Open at -183 the shift is 0 and the segments stand at 195; collapsed at -50 the shift is 133
    // and they stand at 62.
    purchaseTabSegmentControl->frame.origin.y = purchasetab::kSegmentTop - shift;
}

void PurchaseViewController::scrollViewWillBeginDragging(plat::ui::ScrollView& scrollView) {
    // The offset at the start of the drag is the reference for the direction until the next drag
    // begins.
    tableViewPreviousOffset = scrollView.contentOffset();
}

void PurchaseViewController::scrollViewDidScroll(plat::ui::ScrollView& scrollView) {
    checkCellOpen();
    purchasetab::stretchContentToList(scrollView);
    const double y = scrollView.contentOffset().y;
    // Compared with the drag's start, not the last position: after a start at -183, -150 counts as
    // upward even while the finger is moving back down.
    scrollDirectionUpward = y > tableViewPreviousOffset.y;
    if (scrollDirectionUpward && purchaseInfoArray.size() <= 2) {
        // A list this short has nothing to scroll to, so an upward move is put back to the open
        // header.
        scrollView.setContentOffset({0, -kHeaderHeight});
        return;
    }
    if (refreshControl->currentState() == TVNPullToRefreshControl::Refreshing) {
        // During a refresh the header's content keeps its open place, whatever the offset.
        placeHeaderContent(false);
        purchasetab::holdWhileRefreshing(scrollView, kHeaderHeight);
        updateBaseTabUIForFullScreenWhenSyncRequired(false, true);
        return;
    }
    // Past this point the header is collapsing, so its content moves up with its bottom edge and
    // the container goes to full screen.
    if (y > -kHeaderHeight) {
        isAlreadyFullScreen = true;
        updateBaseTabUIForFullScreenWhenSyncRequired(true, true);
        placeHeaderContent(true);
    } else if (scrollDirectionUpward) {
        // Still at or beyond the open header but above the drag's start, such as -185 after a
        // start at -190; the segments are left where they are.
        updateBaseTabUIForFullScreenWhenSyncRequired(true, true);
    } else {
        placeHeaderContent(false);
        refreshControl->dragging();
        updateBaseTabUIForFullScreenWhenSyncRequired(false, true);
        // Stops the pull at -270, which is 87 points beyond the open header at -183.
        if (y < -kMaxDragHeight) scrollView.setContentOffset({0, -kMaxDragHeight});
    }
}

void PurchaseViewController::scrollViewWillEndDraggingWithVelocityTargetContentOffset(
    plat::ui::ScrollView& scrollView, plat::ui::Point, plat::ui::Point* targetContentOffset) {
    // Uses the place where the scroll will come to rest, so a fast flick asks for the next page
    // before its end is reached. Without a target the current offset serves.
    const double target = targetContentOffset ? targetContentOffset->y : scrollView.contentOffset().y;
    if (scrollDirectionUpward && target + scrollView.frame.size.height > scrollView.contentSize.height - kNextPageMargin &&
        isWebServiceCallFinished) {
        // Closed before the request, so further drags near the end do not ask for the same page
        // again; the answer opens it.
        isWebServiceCallFinished = false;
        loadPurchaseView();
    }
}

void PurchaseViewController::scrollViewDidEndDraggingWillDecelerate(plat::ui::ScrollView& scrollView, bool) {
    checkCellOpen();
    // Read once, so both tests below judge the position at release even if beginRefresh moves the
    // list.
    const double y = scrollView.contentOffset().y;
    if (y <= -kHeaderHeight) {
        if (refreshControl->currentState() == TVNPullToRefreshControl::Armed) {
            // Keeps the list still during the refresh; endPull turns scrolling on again if there
            // are rows.
            purchaseListTable->scrollEnabled = false;
            refreshControl->beginRefresh();
            if (isWebServiceCallFinished) {
                isWebServiceCallFinished = false;
                refreshPurchaseView();
            }
        } else {
            // The pull was let go before it was armed, so the list goes back without a request or
            // an animation.
            resetPullToRefeshImmediate(true);
        }
    }
    if (y > -kHeaderHeight) updateBaseTabUIForFullScreenWhenSyncRequired(true, true);
    autoScrollToTopOrDownPosition();
}

void PurchaseViewController::scrollViewDidEndDecelerating(plat::ui::ScrollView& scrollView) {
    // A running refresh is left out here, since a reset would remove its band before the answer
    // has come.
    if (scrollView.contentOffset().y < -kHeaderHeight && refreshControl->currentState() != TVNPullToRefreshControl::Refreshing)
        resetPullToRefeshImmediate(false);
    autoScrollToTopOrDownPosition();
}

void PurchaseViewController::autoScrollToTopOrDownPosition() {
    // Uses the direction last found in scrollViewDidScroll, so a half-open header finishes the
    // movement the user began.
    purchasetab::snapHeader(*purchaseListTable, kHeaderHeight, kMinHeaderHeight, scrollDirectionUpward);
}

void PurchaseViewController::resetPullToRefeshImmediate(bool immediate) {
    // Whether there are rows is decided now and not when the queued reset runs, so the array has
    // to be up to date before this call.
    purchasetab::endPull(purchaseListTable, refreshControl, !purchaseInfoArray.empty(), immediate);
}

}  // namespace tovan
