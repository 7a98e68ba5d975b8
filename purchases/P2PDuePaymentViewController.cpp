/*
 * Runs the list of due payments, tab 0 of a container that holds the purchase tabs. Loading goes
 * from loadData or loadNextsetOfDataInPaymentTable through the lazy loader to one shared answer
 * handler, which stores the rows, updates the badge and refreshes the table. Scrolling moves a
 * header of segments and an optional banner and tells the container when to go full screen. A
 * tapped row or drawer button first stores the row in seletedTransaction and marks its transaction
 * type, because the payment screen opened next works from that row. isWebServiceCallFinished keeps
 * drags from starting a second load while one is out.
 */
#include "purchases/P2PDuePaymentViewController.h"

#include "purchases/PurchaseTabLayout.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "core/net/ResponseInfo.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBarController.h"
#include "shell/AppDelegate.h"
#include "shell/ApplicationBMO.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/AlertView.h"
#include "ui/UITabBarItemBadgeBackground.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::IndexPath;
using plat::ui::Rect;
using Category = MerchantTransactionCategory;

namespace {

using purchasetab::kListTop;

void networkActivity(bool visible) { plat::ui::Application::sharedApplication().networkActivityIndicatorVisible = visible; }

}  // namespace

// Builds the segments, banner, list and empty view. The refresh control is made from the table, so
// the table has to come first, and the stacking calls near the end need all the views they name.
void P2PDuePaymentViewController::viewDidLoad() {
    BaseTabViewController::viewDidLoad();
    purchasetab::hideUserLine(*this);
    const double width = view()->frame.size.width;
    view()->backgroundColor = Color::clearColor();
    // The views built here keep these closures and the screen keeps the views, so a strong pointer
    // would hold the screen in memory for good. Each closure locks the weak one and does nothing
    // once the screen is gone.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    purchaseTabSegmentControl = purchasetab::makeSegments(*this, 0, [weak] {
        if (auto self = std::dynamic_pointer_cast<P2PDuePaymentViewController>(weak.lock())) self->purchaseSegmentValueChanged();
    });

    disableInviceView = std::make_shared<plat::ui::View>(Rect{0, kListTop, width, 40});
    disableMessageButton = std::make_shared<plat::ui::Button>(Rect{10, 0, width - 60, 40});
    // The message takes two lines, which a button's own title never does: a label carries it.
    auto disableMessage = std::make_shared<plat::ui::Label>(Rect{0, 0, width - 60, 40});
    disableMessage->setText(L("INVOICE_DISABLED_MESSAGE_TEXT"));
    disableMessage->textColor = Color::whiteColor();
    disableMessage->font = plat::ui::Font::systemFontOfSize(13);
    disableMessage->numberOfLines = 2;
    disableMessage->userInteractionEnabled = false;
    disableMessageButton->addSubview(disableMessage);
    // The banner lies over the list and the header as they move, so it brings its own ground.
    disableInviceView->backgroundColor = Color::rgb255(0, 114, 115);
    disableMessageButton->accessibilityIdentifier = "disabledInvoices";
    disableMessageButton->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<P2PDuePaymentViewController>(weak.lock()))
                self->disableInvoiceMessageButtonTapped();
        },
        plat::ui::ControlEvents::TouchUpInside);
    disableInviceView->addSubview(disableMessageButton);
    auto closeBanner = std::make_shared<plat::ui::Button>(Rect{width - 45, 5, 30, 30});
    closeBanner->accessibilityIdentifier = "closeDisabledInvoices";
    closeBanner->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<P2PDuePaymentViewController>(weak.lock()))
                self->removeDisableInvoiceButtonTapped();
        },
        plat::ui::ControlEvents::TouchUpInside);
    disableInviceView->addSubview(closeBanner);
    // The banner stays hidden until a first page has arrived and the customer profile has been
    // asked.
    disableInviceView->hidden = true;
    view()->addSubview(disableInviceView);

    // Wraps a member function into a gesture handler that holds the screen weakly, so both swipe
    // directions share the same lifetime check.
    auto swipe = [weak](void (P2PDuePaymentViewController::*handler)(plat::ui::GestureRecognizer&)) {
        return [weak, handler](plat::ui::GestureRecognizer& g) {
            if (auto self = std::dynamic_pointer_cast<P2PDuePaymentViewController>(weak.lock())) (self.get()->*handler)(g);
        };
    };
    paymentTableView = purchasetab::makeList(*this, this, this, "dueList", swipe(&P2PDuePaymentViewController::onSwipeLeft),
                                             swipe(&P2PDuePaymentViewController::onSwipeRight));
    // The cells come from this factory under the same identifier that
    // tableViewCellForRowAtIndexPath asks for. That method casts without a check, so the type made
    // here and the type expected there have to change together.
    paymentTableView->registerNibForCellReuseIdentifier(
        [](const std::string& identifier) {
            return std::make_shared<P2PDuePaymentTableViewCell>(plat::ui::TableViewCellStyle::Default, identifier);
        },
        P2PDuePaymentTableViewCell::kReuseIdentifier);
    refreshControl = TVNPullToRefreshControl::initWithScrollView(paymentTableView);
    // The list was added after the banner and may cover it. The segments are raised first and the
    // banner second, which leaves the banner on top of both.
    view()->bringSubviewToFront(purchaseTabSegmentControl);
    view()->bringSubviewToFront(disableInviceView);

    paymentNoDataView = std::make_shared<plat::ui::View>(Rect{0, kListTop + 40, width, 120});
    // Centred by hand: on a width of 320 the picture starts at (320 - 40) / 2 = 140.
    paymentNoDataImageView = std::make_shared<plat::ui::ImageView>(Rect{(width - 40) / 2, 10, 40, 40});
    paymentNoDataLabel = std::make_shared<plat::ui::Label>(Rect{10, 60, width - 20, 40});
    paymentNoDataView->addSubview(paymentNoDataImageView);
    paymentNoDataView->addSubview(paymentNoDataLabel);
    paymentNoDataView->hidden = true;
    view()->addSubview(paymentNoDataView);
}

// Brings the tab up to date each time it shows. While another tab of the container is active,
// nothing past the header placement is done, so a hidden tab neither loads nor touches the badge.
void P2PDuePaymentViewController::viewWillAppear(bool animated) {
    BaseTabViewController::viewWillAppear(animated);
    similariseTabAppearance();
    auto* container = baseTabDelegate.get();
    if (!container || container->currentlyActiveTab() != 0) return;
    // A row paid, rejected or removed elsewhere leaves at once; the first page follows.
    if (seletedTransaction && seletedTransaction->transaction && seletedTransaction->transaction->isNeedTobeRemoved &&
        groupedPaymentListArray) {
        // Rows are compared as pointers, so this finds the very object that was selected. If the
        // list has been replaced by new objects in the meantime, nothing is deleted here and the
        // load below brings the list up to date.
        auto it = std::find(groupedPaymentListArray->begin(), groupedPaymentListArray->end(), seletedTransaction);
        if (it != groupedPaymentListArray->end()) {
            const auto row = static_cast<int64_t>(it - groupedPaymentListArray->begin());
            // The row number is taken before the erase, which invalidates the iterator, and the
            // array shrinks before the table is told, so the row count the table asks for already
            // fits the deletion.
            groupedPaymentListArray->erase(it);
            paymentTableView->deleteRowsAtIndexPathsWithRowAnimation({IndexPath{0, row}},
                                                                     plat::ui::TableViewRowAnimation::Fade);
            seletedTransaction.reset();
        }
    }
    const auto& app = AppDelegate::sharedDelegate();
    // The count from the last first page wins; until there is one, the count held by the
    // application object stands in, and without that object there is no count.
    setBadge(unReadCountSting ? unReadCountSting
                              : (app.applicationBMO ? std::optional(app.applicationBMO->duePaymentsUnreadCount)
                                                    : std::nullopt),
             true);
    loadDataForDuePaymentTab();
}

// Redraws the same count in the look for a tab that is not selected.
void P2PDuePaymentViewController::viewWillDisappear(bool animated) {
    BaseTabViewController::viewWillDisappear(animated);
    setBadge(unReadCountSting, false);
}

// An open drawer would otherwise still be open when the user comes back to this screen.
void P2PDuePaymentViewController::viewDidDisappear(bool animated) {
    BaseTabViewController::viewDidDisappear(animated);
    closeCellRightDrawer();
}

void P2PDuePaymentViewController::setBadge(const std::optional<std::string>& count, bool selected) {
    // The badge belongs to the tab's item: the container's, when this screen is inside it.
    ViewController* tab = parentViewController() ? parentViewController() : this;
    UITabBarItemBadgeBackground::showCustomBadgeCountWithSeletedIndex(*tab->tabBarItem(), count, selected);
}

// Starts a fresh load of the first page. During a pull the header is left alone, because placing
// it would move the list out of the position in which it waits for the answer.
void P2PDuePaymentViewController::loadDataForDuePaymentTab() {
    if (refreshControl->currentState() != TVNPullToRefreshControl::Refreshing) similariseTabAppearance();
    ViewHelpers::showImageNamed(*paymentNoDataImageView, "icnEmptyPending");
    paymentNoDataLabel->setText(L("NO_DUE_PAYMENT"));
    loadData();
}

// Asks for the first page. The loader is made once and kept, since it holds the rows that later
// pages add to. A dropped answer is ignored before anything on the screen is touched.
void P2PDuePaymentViewController::loadData() {
    if (!LazyLoaderForDuePayment) LazyLoaderForDuePayment = P2PCommonLazyLoader::initWithType(5);
    networkActivity(true);
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    LazyLoaderForDuePayment->refreshTableWithParamAndCompletionHandler({}, [weak](auto rows, auto info, auto extras) {
        if (P2PCommonLazyLoader::isDroppedAnswer(extras)) return;
        if (auto self = std::dynamic_pointer_cast<P2PDuePaymentViewController>(weak.lock()))
            self->processDataForPaymentWithResponseInfoForLazyLoaderWithRefreshNeededWithOptionalParam(rows, info, true,
                                                                                                       extras);
    });
}

// Asks for the page after the rows already held. A last answer shorter than kNextPageThreshold is
// taken as the end of the list, so no call goes out.
void P2PDuePaymentViewController::loadNextsetOfDataInPaymentTable() {
    if (lazyloaderDataArrayReference.size() < kNextPageThreshold || !LazyLoaderForDuePayment) {
        // The caller lowered this flag before calling. It has to go up again on this way out too,
        // or no later drag could load anything.
        isWebServiceCallFinished = true;
        return;
    }
    networkActivity(true);
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    LazyLoaderForDuePayment->updateTableWithParamAndCompletionHandler({}, [weak](auto rows, auto info, auto extras) {
        auto self = std::dynamic_pointer_cast<P2PDuePaymentViewController>(weak.lock());
        if (!self) return;
        if (P2PCommonLazyLoader::isDroppedAnswer(extras)) {
            // No other answer follows for this call, so the flag is raised here although the rows
            // are ignored.
            self->isWebServiceCallFinished = true;
            return;
        }
        self->processDataForPaymentWithResponseInfoForLazyLoaderWithRefreshNeededWithOptionalParam(rows, info, false,
                                                                                                   extras);
    });
}

// Takes the answers for both the first and the later pages. The rows passed in are not used: the
// list is read from the loader, which is why the loader has to exist before this runs. A failure
// leaves the stored rows as they are and changes the empty text on a first page.
void P2PDuePaymentViewController::processDataForPaymentWithResponseInfoForLazyLoaderWithRefreshNeededWithOptionalParam(
    const std::optional<P2PCommonLazyLoader::Rows>&, const std::shared_ptr<ResponseInfo>& info, bool firstPage,
    const std::optional<P2PCommonLazyLoader::Extras>& extras) {
    networkActivity(false);
    // Read before anything below ends the pull, because the later steps need to know how this load
    // was started.
    const bool pulled = refreshControl->currentState() == TVNPullToRefreshControl::Refreshing;
    if (info && info->isSuccess()) {
        if (extras && firstPage) {
            if (auto it = extras->find("totalRequestCount"); it != extras->end()) {
                // The pointer form of any_cast gives null for another type, so a count that is not
                // a string is skipped without an exception.
                if (const auto* count = std::any_cast<std::string>(&it->second)) {
                    unReadCountSting = *count;
                    auto* tabs = tabBarController() ? tabBarController()
                                 : parentViewController() ? parentViewController()->tabBarController()
                                                          : nullptr;
                    // The badge look depends on whether the purchase tab is the selected one in
                    // the tab bar. The bar is reached through the container when this screen has
                    // none of its own, and without any bar the tab counts as not selected.
                    setBadge(unReadCountSting, tabs && tabs->selectedIndex() == 2);
                }
            }
        }
        lazyloaderDataArrayReference = LazyLoaderForDuePayment->fetchDataArray();
        if (auto model = LazyLoaderForDuePayment->getPaymentBMO()) groupedPaymentListArray = model->paymentArray;
        if (firstPage) paymentNoDataLabel->setText(L("NO_DUE_PAYMENT"));
        if (firstPage && pulled) resetPullToRefeshImmediate(false);
    } else {
        // An empty list after a failed load is not "nothing due": nobody knows.
        if (firstPage) paymentNoDataLabel->setText(L("DUE_PAYMENTS_NOT_FETCHED"));
        if (pulled) resetPullToRefeshImmediate(false);
        // Rows already shown stay; the error says why the list did not change.
        ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(
            info ? info : std::make_shared<ResponseInfo>(), !pulled, nullptr);
    }
    // Success and failure both end here, so one failed load does not stop the next one.
    isWebServiceCallFinished = true;
    refreshTableView(firstPage);
}

// Shows the stored rows or the empty view. The table stays visible without rows but cannot be
// scrolled; with rows, scrolling comes back on here after a pull has switched it off. The stretch
// comes after the reload because it works on the content the reload produces.
void P2PDuePaymentViewController::refreshTableView(bool firstPage) {
    const bool rows = rowCount() > 0;
    paymentNoDataView->hidden = rows;
    paymentTableView->hidden = false;
    paymentTableView->scrollEnabled = rows;
    if (!rows) view()->bringSubviewToFront(paymentNoDataView);
    paymentTableView->reloadData();
    purchasetab::stretchContentToList(*paymentTableView);
    auto* container = baseTabDelegate.get();
    // Only a first page places the header again. Doing it for a later page would throw the user
    // back to the top in the middle of the list.
    if (firstPage && container && container->currentlyActiveTab() == 0) {
        handleTabAppearance();
        resetUIForDisabledInvoiceNotification();
    }
}

// Any invoice status other than 1 in the customer profile brings up the banner.
void P2PDuePaymentViewController::resetUIForDisabledInvoiceNotification() {
    invoiceOptedInOrOutStatusLocal = CustomerProfile::customerProfileShareInstance()->invoiceStatus != 1;
    resetUIForDisabledInvoiceNotificationVisibilityStatus(invoiceOptedInOrOutStatusLocal);
}

// Shows or hides the banner and makes room for it. The banner is 40 high, so all three header
// measures grow by 40: 183 to 223, 50 to 90 and 270 to 310. They have to change together, since
// placing, snapping and pulling each use a different one. The raised checker lets the next scroll
// event put the header back in place once instead of going full screen.
void P2PDuePaymentViewController::resetUIForDisabledInvoiceNotificationVisibilityStatus(bool shown) {
    disableInvoiceViewAlterationChecker = true;
    disableInviceView->hidden = !shown;
    dynamicHeaderHeight = shown ? 223 : 183;
    dynamicMinHeaderHeight = shown ? 90 : 50;
    dynamicMaxDragHeight = shown ? 310 : 270;
    // The banner sits in the header above the segments' line; the rows start below it.
    paymentTableView->contentInset.top = dynamicHeaderHeight;
    similariseTabAppearance();
}

// This and the two methods below give the shared tab measures until the banner state has been set
// for the first time; 0 stands for not set yet.
double P2PDuePaymentViewController::headerHeight() const {
    return dynamicHeaderHeight > 0 ? dynamicHeaderHeight : purchasetab::kHeaderHeight;
}
double P2PDuePaymentViewController::minHeaderHeight() const {
    return dynamicMinHeaderHeight > 0 ? dynamicMinHeaderHeight : purchasetab::kMinHeaderHeight;
}
double P2PDuePaymentViewController::maxDragHeight() const {
    return dynamicMaxDragHeight > 0 ? dynamicMaxDragHeight : purchasetab::kMaxDragHeight;
}

// Moves the segments and the banner by the same shift, so they keep their distance. The shift is
// worked out from the table, so the table's offset has to be set before this is called.
void P2PDuePaymentViewController::placeHeaderContent(bool anchoredAtBottom) {
    const double shift =
        purchasetab::headerContentShift(*paymentTableView, headerHeight(), minHeaderHeight(), anchoredAtBottom);
    purchaseTabSegmentControl->frame.origin.y = purchasetab::kSegmentTop - shift;
    disableInviceView->frame.origin.y = kListTop - shift;
}

void P2PDuePaymentViewController::disableInvoiceMessageButtonTapped() { userInfoClick(); }

// Closing the banner does not change the profile, so the next first page shows it again while the
// invoice status is still not 1.
void P2PDuePaymentViewController::removeDisableInvoiceButtonTapped() {
    resetUIForDisabledInvoiceNotificationVisibilityStatus(false);
}

void P2PDuePaymentViewController::updateBaseTabUIForFullScreenWhenSyncRequired(bool fullScreen, bool sync) {
    if (auto* container = baseTabDelegate.get()) container->updateUIForFullScreenWithSyncRequiredStatus(fullScreen, sync);
}

// Lets the container bring its other tabs in line with this one, naming tab 0 as the source.
void P2PDuePaymentViewController::handleTabAppearance() {
    if (auto* container = baseTabDelegate.get()) container->updateChildControllerTabAppearanceInitiatedFromTab(0);
}

// Puts list, header and container into one agreed state. An offset of -headerHeight() rests the
// list below the full header, -minHeaderHeight() below the shrunken one. In every branch the
// offset is set before the header is placed, because the header follows the table.
void P2PDuePaymentViewController::similariseTabAppearance() {
    auto* container = baseTabDelegate.get();
    if (!container) return;
    auto& list = *paymentTableView;
    if (container->isOpenedInFullScreen()) {
        // Without a loaded list it is not known whether the rows fill a full screen, so the layout
        // is left as it is.
        if (!groupedPaymentListArray) return;
        // Fewer than three rows do not get the full screen: the full header comes back, and the
        // container is told without a sync.
        if (rowCount() < 3) {
            list.setContentOffset({0, -headerHeight()});
            placeHeaderContent(true);
            updateBaseTabUIForFullScreenWhenSyncRequired(false, false);
            isAlreadyFullScreen = false;
        } else {
            // The flag goes up before the offset changes, so a scroll event caused by that change
            // already finds the screen in full screen state.
            isAlreadyFullScreen = true;
            list.setContentOffset({0, -minHeaderHeight()});
            placeHeaderContent(true);
            updateBaseTabUIForFullScreenWhenSyncRequired(true, true);
        }
        return;
    }
    isAlreadyFullScreen = false;
    list.setContentOffset({0, -headerHeight()});
    placeHeaderContent(true);
    updateBaseTabUIForFullScreenWhenSyncRequired(false, true);
}

// --- the list

int64_t P2PDuePaymentViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return static_cast<int64_t>(rowCount());
}

// The base height is scaled by the app's height ratio, while the cell itself is laid out for a
// height of 72.
double P2PDuePaymentViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const IndexPath&) {
    return kRowHeight * AppDelegate::sharedDelegate().ratioHeight;
}

std::shared_ptr<plat::ui::TableViewCell> P2PDuePaymentViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const IndexPath& indexPath) {
    auto cell = std::static_pointer_cast<P2PDuePaymentTableViewCell>(
        tableView.dequeueReusableCellWithIdentifierForIndexPath(P2PDuePaymentTableViewCell::kReuseIdentifier, indexPath));
    cell->delegate = this;
    cell->separatorInset = {};
    // The table may ask for a row that the array no longer has; such a cell is handed out without
    // being filled.
    if (indexPath.row < static_cast<int64_t>(rowCount()))
        cell->updateTableCellvalueWithIndexpath((*groupedPaymentListArray)[indexPath.row], indexPath);
    return cell;
}

// Opens the payment screen for a tapped row. Statuses 5, 21 and 22 lead there; any other, such as
// 20 for an archived row, stops after the row has been remembered.
void P2PDuePaymentViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView&, const IndexPath& indexPath) {
    closeCellRightDrawer();
    if (indexPath.row >= static_cast<int64_t>(rowCount())) return;
    seletedTransaction = (*groupedPaymentListArray)[indexPath.row];
    const int32_t status = seletedTransaction->transaction ? seletedTransaction->transaction->tovanTransactionStatus : 0;
    if (status != 5 && status != 21 && status != 22) return;
    // Set before the screen is opened, because that screen receives this same row object and its
    // type along with it.
    seletedTransaction->merchantTransactionType = Category::getTransactionTypeWithIdentifierFromApplication(
        seletedTransaction->merchant ? seletedTransaction->merchant->merchantType : 0, "TAPONNOTIFICATION");
    navigateProcessPayment();
}

// Opens the payment screen on seletedTransaction, so callers set that first. It also takes down a
// loader that the reject question may have put up.
void P2PDuePaymentViewController::navigateProcessPayment() {
    hideLoader();
    auto screen = instantiateShellScreen("MainStoryboard", "P2bProcessPaymentViewController");
    // The row is handed over before the push, so the screen has it from the moment it appears.
    if (auto* process = dynamic_cast<P2bProcessPaymentViewController*>(screen.get()))
        process->setTransactionInProcess(seletedTransaction);
    auto* navigation = navigationController();
    // As a child screen this one may have no navigation controller of its own; the container's and
    // then the tab bar's are tried. If none is found, nothing opens.
    if (!navigation && parentViewController()) navigation = parentViewController()->navigationController();
    if (!navigation && tabBarController()) navigation = tabBarController()->navigationController();
    if (navigation && screen) navigation->pushViewControllerAnimated(screen, true);
}

void P2PDuePaymentViewController::cellRightFirstButtonTappedForIndexPath(plat::ui::Button& button,
                                                                         const IndexPath& indexPath) {
    // The path dates from the cell's last fill, so it is checked against the present number of
    // rows.
    if (indexPath.row < static_cast<int64_t>(rowCount()))
        processActionForButtonTapAndTransactionBMO(button.tag, (*groupedPaymentListArray)[indexPath.row]);
}

void P2PDuePaymentViewController::cellRightSecondButtonTappedForIndexPath(plat::ui::Button& button,
                                                                          const IndexPath& indexPath) {
    // The button's tag already carries the difference, so both taps share one path.
    cellRightFirstButtonTappedForIndexPath(button, indexPath);
}

// Turns a drawer tap into a transaction type. Tag 2 accepts and goes straight to the payment
// screen. Tag 1 asks first, and the type returned for the merchant decides between archiving an
// invoice and rejecting a payment request.
void P2PDuePaymentViewController::processActionForButtonTapAndTransactionBMO(
    int64_t tag, const std::shared_ptr<P2BTransactionBMO>& row) {
    const int32_t merchantType = row->merchant ? row->merchant->merchantType : 0;
    if (tag == 2) {
        row->merchantTransactionType =
            Category::getTransactionTypeWithIdentifierFromApplication(merchantType, "ACCEPT_ACTION");
        seletedTransaction = row;
        navigateProcessPayment();
    } else if (tag == 1) {
        row->merchantTransactionType =
            Category::getTransactionTypeWithIdentifierFromApplication(merchantType, "REJECT_ACTION");
        if (Category::isTrancationTypeInvoice(row->merchantTransactionType)) processTransactionArchiveWithTransactionBMO(row);
        else processTransactionRejectWithTransactionBMO(row);
    }
}

// Asks before rejecting. No reject is sent from here: on yes the payment screen opens with the row
// already marked as a reject.
void P2PDuePaymentViewController::processTransactionRejectWithTransactionBMO(
    const std::shared_ptr<P2BTransactionBMO>& row) {
    seletedTransaction = row;
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("ALERT_TITLE_TEXT"), L("REJECT_PAYMENT_REQUEST_SUBTITLE"), 1, L("YES_TEXT"), std::nullopt, {L("NO_TEXT")});
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    alert->showWithDismissHandler([weak](int64_t index, const std::string&) {
        auto self = std::dynamic_pointer_cast<P2PDuePaymentViewController>(weak.lock());
        // Yes sits in the cancel button's place, so index 0 means go ahead. In the archive
        // question below it is the other way round: there index 0 is cancel and 1 confirms.
        if (!self || index != 0) return;
        self->showLoader();
        self->navigateProcessPayment();
    });
}

// Asks, then archives the invoice from this screen without opening another. The row is held
// strongly by the handler so that it lives until the answer, the screen only weakly.
void P2PDuePaymentViewController::processTransactionArchiveWithTransactionBMO(
    const std::shared_ptr<P2BTransactionBMO>& row) {
    seletedTransaction = row;
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("REMOVE_INVOICE_TEXT"), L("REMOVE_ALERT_MESSAGE"), 1, L("CANCEL_BUTTON_TEXT"), std::nullopt,
        {L("REMOVE_CONFIRM")});
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    alert->showWithDismissHandler([weak, row](int64_t index, const std::string&) {
        auto self = std::dynamic_pointer_cast<P2PDuePaymentViewController>(weak.lock());
        if (!self || index != 1) return;
        self->showLoader();
        networkActivity(true);
        row->archiveTransactionwithCompletionHandler([weak](std::shared_ptr<Response> response) {
            // Switched off before the check for the screen, so the indicator does not keep running
            // when the user has left in the meantime.
            networkActivity(false);
            auto self = std::dynamic_pointer_cast<P2PDuePaymentViewController>(weak.lock());
            if (!self) return;
            self->hideLoader();
            if (response && response->isSuccess()) {
                // The drawer is closed before the reload, since its index path belongs to the old
                // rows and may point to another payment afterwards.
                self->closeCellRightDrawer();
                self->loadDataForDuePaymentTab();
                return;
            }
            // After a failure the list and the open drawer stay, so the user can try again. An
            // answer without details is reported through an empty ResponseInfo.
            ErrorHandler::instance().handleErrorWithCompletion(
                response && response->responseInfo ? response->responseInfo : std::make_shared<ResponseInfo>(), nullptr);
        });
    });
}

// Opens the drawer of the row under the finger. One drawer is open at a time: with one already
// open, a left swipe closes it, and a second swipe is needed to open another.
void P2PDuePaymentViewController::onSwipeLeft(plat::ui::GestureRecognizer& recognizer) {
    if (isCellOpen) {
        closeCellRightDrawer();
        return;
    }
    const auto path = paymentTableView->indexPathForRowAtPoint(recognizer.locationInView(paymentTableView.get()));
    if (!path || path->row >= static_cast<int64_t>(rowCount())) return;
    auto* cell = dynamic_cast<P2PDuePaymentTableViewCell*>(paymentTableView->cellForRowAtIndexPath(*path).get());
    if (!cell) return;
    indexpathForLastVisibleArchiveButton = path;
    isCellOpen = true;
    cell->animateCellMainViewForArchiveButtonVisibility(true);
}

void P2PDuePaymentViewController::onSwipeRight(plat::ui::GestureRecognizer&) { closeCellRightDrawer(); }

// Closes the remembered drawer and forgets it; calling it with nothing open is harmless. If the
// table has no cell for that path any more, just the state is cleared, and the cell closes its
// drawer when it is filled again.
void P2PDuePaymentViewController::closeCellRightDrawer() {
    if (isCellOpen && indexpathForLastVisibleArchiveButton) {
        if (auto* cell = dynamic_cast<P2PDuePaymentTableViewCell*>(
                paymentTableView->cellForRowAtIndexPath(*indexpathForLastVisibleArchiveButton).get()))
            cell->animateCellMainViewForArchiveButtonVisibility(false);
    }
    isCellOpen = false;
    indexpathForLastVisibleArchiveButton.reset();
}

void P2PDuePaymentViewController::purchaseSegmentValueChanged() {
    if (purchaseTabSegmentControl->selectedSegmentIndex != 1) return;
    // During a refresh the tab cannot be left: the segment jumps back to 0 and the container is
    // not told.
    if (refreshControl->currentState() == TVNPullToRefreshControl::Refreshing) {
        purchaseTabSegmentControl->selectedSegmentIndex = 0;
        return;
    }
    if (auto* container = baseTabDelegate.get()) container->updateUIForSelectedTab(1);
}

// --- scrolling: pull to refresh and the next page

void P2PDuePaymentViewController::scrollViewWillBeginDragging(plat::ui::ScrollView& scrollView) {
    // Stored once per drag, so the direction is measured from where the drag began and not from
    // the last event. A drag that starts at 100, goes to 150 and returns to 120 still counts as
    // upward.
    tableViewPreviousOffset = scrollView.contentOffset();
}

// Sorts each scroll event into one case, and the order matters: short lists first, then a running
// refresh, then a changed content size, then the pull zone, then a changed banner, and last the
// plain scroll that goes full screen. An earlier case returns so that a later one cannot move the
// header again.
void P2PDuePaymentViewController::scrollViewDidScroll(plat::ui::ScrollView& scrollView) {
    if (purchasetab::stretchContentToList(scrollView)) contentSizeForceAlterationChecker = true;
    const double y = scrollView.contentOffset().y, height = headerHeight();
    scrollDirectionUpward = y > tableViewPreviousOffset.y;
    // With so few rows there is nothing to scroll to, so an upward move is undone by placing
    // everything afresh.
    if (scrollDirectionUpward && rowCount() < 3) {
        similariseTabAppearance();
        return;
    }
    if (refreshControl->currentState() == TVNPullToRefreshControl::Refreshing) {
        placeHeaderContent(false);
        purchasetab::holdWhileRefreshing(scrollView, height);
        updateBaseTabUIForFullScreenWhenSyncRequired(false, true);
        return;
    }
    // The stretch changed the content size, so this event is not taken as the user scrolling up.
    // The full header is kept for this one event and the flag is used up.
    if (contentSizeForceAlterationChecker && !isAlreadyFullScreen) {
        contentSizeForceAlterationChecker = false;
        updateBaseTabUIForFullScreenWhenSyncRequired(false, true);
        placeHeaderContent(false);
        disableInviceView->hidden = !invoiceOptedInOrOutStatusLocal;
        return;
    }
    // At or above the resting place, which is -183 without the banner. At -200 and moving down the
    // list is being pulled, so the refresh control follows the drag; an upward move from here
    // starts the full screen.
    if (!contentSizeForceAlterationChecker && y <= -height) {
        if (scrollDirectionUpward) {
            updateBaseTabUIForFullScreenWhenSyncRequired(true, true);
        } else {
            placeHeaderContent(false);
            refreshControl->dragging();
            updateBaseTabUIForFullScreenWhenSyncRequired(false, true);
            // Stops the pull at its limit: without the banner an offset of -300 is set back to
            // -270.
            if (y <= -maxDragHeight()) scrollView.setContentOffset({0, -maxDragHeight()});
        }
        return;
    }
    // The banner was just shown or hidden, so the header is placed once more and the flag is used
    // up, unless the screen is already full.
    if (disableInvoiceViewAlterationChecker && !isAlreadyFullScreen) {
        disableInvoiceViewAlterationChecker = false;
        similariseTabAppearance();
        return;
    }
    disableInvoiceViewAlterationChecker = false;
    contentSizeForceAlterationChecker = false;
    isAlreadyFullScreen = true;
    updateBaseTabUIForFullScreenWhenSyncRequired(true, true);
    placeHeaderContent(true);
}

// Loads the next page when an upward drag will come to rest near the end. The resting point is
// used, so the call goes out while the list is still gliding. With 2000 of content and a list 500
// high, a target of 1400 ends at 1900 and loads if kNextPageMargin is more than 100.
void P2PDuePaymentViewController::scrollViewWillEndDraggingWithVelocityTargetContentOffset(
    plat::ui::ScrollView& scrollView, plat::ui::Point, plat::ui::Point* targetContentOffset) {
    const double target = targetContentOffset ? targetContentOffset->y : scrollView.contentOffset().y;
    if (scrollDirectionUpward &&
        target + scrollView.frame.size.height > scrollView.contentSize.height - kNextPageMargin &&
        isWebServiceCallFinished) {
        // Lowered before the call, because the call raises it again at once when there is no
        // further page. The other order would leave it down.
        isWebServiceCallFinished = false;
        loadNextsetOfDataInPaymentTable();
    }
}

// Decides what a released drag means. At or past the full header it starts a refresh if the
// control is armed and ends the pull otherwise; anywhere else the screen goes full. In both cases
// the header then snaps into place.
void P2PDuePaymentViewController::scrollViewDidEndDraggingWillDecelerate(plat::ui::ScrollView& scrollView, bool) {
    if (scrollView.contentOffset().y <= -headerHeight()) {
        if (refreshControl->currentState() == TVNPullToRefreshControl::Armed) {
            // Scrolling stays off while the refresh runs; refreshTableView turns it on again if
            // there are rows.
            paymentTableView->scrollEnabled = false;
            // Begun before the load, which checks for the refreshing state and then leaves the
            // list where it is.
            refreshControl->beginRefresh();
            if (isWebServiceCallFinished) {
                isWebServiceCallFinished = false;
                loadDataForDuePaymentTab();
            }
        } else {
            resetPullToRefeshImmediate(true);
        }
        updateBaseTabUIForFullScreenWhenSyncRequired(false, true);
    } else {
        updateBaseTabUIForFullScreenWhenSyncRequired(true, true);
    }
    autoScrollToTopOrDownPosition();
}

// A glide can come to rest beyond the full header without a refresh running. The list is then
// brought back before the header snaps.
void P2PDuePaymentViewController::scrollViewDidEndDecelerating(plat::ui::ScrollView& scrollView) {
    if (scrollView.contentOffset().y < -headerHeight() &&
        refreshControl->currentState() != TVNPullToRefreshControl::Refreshing)
        resetPullToRefeshImmediate(false);
    autoScrollToTopOrDownPosition();
}

void P2PDuePaymentViewController::autoScrollToTopOrDownPosition() {
    purchasetab::snapHeader(*paymentTableView, headerHeight(), minHeaderHeight(), scrollDirectionUpward);
}

// Ends a pull through the shared helper, which is also told whether there are rows. The callers
// pass true for a pull let go too early, and false after an answer or a glide.
void P2PDuePaymentViewController::resetPullToRefeshImmediate(bool immediate) {
    purchasetab::endPull(paymentTableView, refreshControl, rowCount() > 0, immediate);
}

}  // namespace tovan
