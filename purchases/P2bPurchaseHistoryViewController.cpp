/*
 * Shows one merchant's purchase history and leads on from it to a receipt, a new purchase or the
 * way back. viewDidLoad builds the page, viewWillAppear decides whether to reload, and both the
 * reload and the pull for more rows go through one paging loader, whose answers meet in
 * processDataForTransactionHistoryAndResponsInfo. That method replaces transactionHistoryArray,
 * from which the collection view callbacks take their sections, rows and headings.
 * objMerchantTransactionHistory supplies the merchant for requests and follow-up screens, and its
 * transaction type picks the way back. Asynchronous callbacks hold the screen weakly, so a late
 * answer cannot touch a screen that is gone.
 */
#include "purchases/P2bPurchaseHistoryViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "core/net/ResponseInfo.h"
#include "merchant/P2bPaymentDetailViewController.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/base/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "purchases/PurchaseViewController.h"
#include "purchases/TransactionHistoryCollectionViewCell.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/HomeTabBarController.h"
#include "shell/ShellPlaceholderScreens.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Rect;
using Category = MerchantTransactionCategory;

namespace {

// The logo starts 10 points down and is 60 high, so 80 leaves another 10 points below it before
// the grid begins.
constexpr double kHeaderHeight = 80;

// Read anew on each call, so card and heading sizes follow the window's present width; 320 stands
// in while the app has no window.
double windowWidth() {
    auto window = AppDelegate::sharedDelegate().window;
    return window ? window->frame.size.width : 320;
}

}  // namespace

P2bPurchaseHistoryViewController::P2bPurchaseHistoryViewController() { storyboardIdentifier = kIdentifier; }

void P2bPurchaseHistoryViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    // The rest of the class dereferences this object without a check, so an empty one is put in
    // place when none was handed over. The merchant inside it may still be null and is tested
    // wherever it is used.
    if (!objMerchantTransactionHistory) objMerchantTransactionHistory = std::make_shared<P2BTransactionBMO>();
    objMerchantTransactionHistory->isPaymentProcessStatus = false;
    // Makes the first viewWillAppear fetch the rows; without it that call would return early
    // unless the app-wide refresh flag happened to be set.
    isRefeshTransactionHistory = true;
    // The shop's line and its purchases, below the navigation bar.
    const Rect page = boundsBelowBars();
    const double width = page.size.width, top = page.origin.y;
    view()->backgroundColor = Color::rgb255(248, 248, 248);
    const auto& merchant = objMerchantTransactionHistory->merchant;
    // Titled by the shop whose purchases these are; the general title only for a shop without a
    // name.
    const std::string shop = merchant ? merchant->saleUnitName.value_or("") : "";
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(
        shop.empty() ? L("TRANSACTION_HISTORY_TITLE_TEXT") : shop, false, false);
    customBackButton(L("HOME_SCREEN_TITLE"));
    // Only merchant type 1 gets the button for buying again; for the others buyButton stays null.
    if (merchant && merchant->merchantType == 1) {
        buyButton = std::make_shared<plat::ui::Button>(Rect{0, 0, 80, 40});
        buyButton->setTitleForState(L("BUY_TEXT"), plat::ui::ControlState::Normal);
        buyButton->setImageForState(plat::Image::imageNamed("iconBusinessSmall"), plat::ui::ControlState::Normal);
        buyButton->accessibilityIdentifier = "buyAgain";
        // The screen owns the button and the button keeps this action, so a strong pointer here
        // would form a cycle and neither would be released.
        auto weak = std::weak_ptr<ViewController>(shared_from_this());
        buyButton->addTargetActionForControlEvents(
            this,
            [weak](plat::ui::Control&) {
                if (auto self = std::dynamic_pointer_cast<P2bPurchaseHistoryViewController>(weak.lock()))
                    self->buyButtonClickTouchUpInsight();
            },
            plat::ui::ControlEvents::TouchUpInside);
        auto item = plat::ui::BarButtonItem::initWithCustomView(buyButton);
        item->accessibilityIdentifier = "buyAgain";
        navigationItem.setRightBarButtonItem(item);
    }
    businessImageView = std::make_shared<LazypicView>(Rect{10, top + 10, 60, 60});
    merchantBusinessNameLable = std::make_shared<plat::ui::Label>(Rect{80, top + 15, width - 90, 22});
    merchantBusinessDetailLable = std::make_shared<plat::ui::Label>(Rect{80, top + 40, width - 90, 18});
    for (const auto& v : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             businessImageView, merchantBusinessNameLable, merchantBusinessDetailLable})
        view()->addSubview(v);
    // Cards are exactly half the window wide, so both spacings are zero: a gap between items would
    // leave no room for the second card in a row.
    auto layout = std::make_shared<plat::ui::CollectionViewFlowLayout>();
    layout->minimumLineSpacing = 0;
    layout->minimumInteritemSpacing = 0;
    // The grid takes what the merchant's line leaves: a page 600 points high gives 520. The lower
    // bound of 0 keeps the height from going negative on a page shorter than the line.
    collectionViewTransactionView = plat::ui::CollectionView::initWithFrameCollectionViewLayout(
        {0, top + kHeaderHeight, width, std::max(0.0, page.size.height - kHeaderHeight)}, layout);
    collectionViewTransactionView->accessibilityIdentifier = "historyGrid";
    collectionViewTransactionView->registerClassForCellWithReuseIdentifier<TransactionHistoryCollectionViewCell>(
        TransactionHistoryCollectionViewCell::kReuseIdentifier);
    // Headings come from a factory because each one is built with a starting frame, as wide as the
    // window and 30 high, the same size the layout is told later.
    collectionViewTransactionView->registerFactoryForSupplementaryViewOfKindWithReuseIdentifier(
        [] { return std::make_shared<TransactionHistoryCollectionReusableView>(Rect{0, 0, windowWidth(), 30}); },
        plat::ui::CollectionElementKindSectionHeader, TransactionHistoryCollectionReusableView::kReuseIdentifier);
    collectionViewTransactionView->backgroundColor = Color::rgb255(248, 248, 248);
    collectionViewTransactionView->dataSource = this;
    collectionViewTransactionView->delegate = this;
    view()->addSubview(collectionViewTransactionView);
    // Comes last because it fills and styles the logo and labels created above.
    designScreen();
}

// Fills the merchant's line from the history object. It needs the views from viewDidLoad and copes
// with a missing merchant by showing the default picture and empty texts.
void P2bPurchaseHistoryViewController::designScreen() {
    const auto& merchant = objMerchantTransactionHistory->merchant;
    // Half the width as radius turns the square logo into a circle: 60 wide gives 30. Clipping is
    // needed too, or the picture's corners would still show.
    businessImageView->layer.cornerRadius = businessImageView->frame.size.width / 2;
    businessImageView->setClipsToBounds(true);
    // A logo id of 0 means the merchant has no logo, so the bundled picture is used and no fetch
    // is started.
    if (merchant && merchant->merchantImage.logoId != 0) {
        businessImageView->getImagefromCacheWithP2bUserorNot(merchant->merchantImage.logoUrl, 2);
    } else {
        businessImageView->image = plat::Image::imageNamed("icnbusinessmain");
    }
    merchantBusinessNameLable->font = plat::ui::Font::fontWithNameSize("FedraSansStd-Light", 16);
    merchantBusinessNameLable->setText(merchant ? merchant->saleUnitName.value_or("") : "");
    merchantBusinessDetailLable->font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 12);
    merchantBusinessDetailLable->textColor = Color::rgb255(88, 89, 91);
    // Number and company share one line: serial number 1234 and company Acme read "#1234 Acme". A
    // missing value becomes an empty string, but the "#" and the space remain.
    merchantBusinessDetailLable->setText("#" + (merchant ? merchant->serialNumber.value_or("") : std::string()) + " " +
                                         (merchant ? merchant->companyName.value_or("") : std::string()));
}

void P2bPurchaseHistoryViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    // Returning from another screen keeps the rows and scroll position unless this screen or the
    // app as a whole has asked for a reload. The app-wide flag is only read here, not cleared.
    if (!isRefeshTransactionHistory && !AppDelegate::sharedDelegate().isRefreshRequiredForPurchaseList) return;
    // Cleared before the request goes out, so that another appearance does not start the same
    // reload again on this flag's account.
    isRefeshTransactionHistory = false;
    showLoader();
    // A refresh starts the list over, so the grid goes back to its top before the new rows replace
    // the old ones.
    collectionViewTransactionView->setContentOffset({0, 0});
    refreshTransactionHistory();
}

// Starts the list over through the paging loader, which is created on first use and then kept,
// because loadTransactionHistory must continue from the same loader's state. The sale unit id is
// the request's parameter, empty when there is no merchant.
void P2bPurchaseHistoryViewController::refreshTransactionHistory() {
    if (!lazyloaderForPurchaseHistory) lazyloaderForPurchaseHistory = P2PCommonLazyLoader::initWithType(2);
    const auto& merchant = objMerchantTransactionHistory->merchant;
    // shared_from_this needs the screen to be held by a shared_ptr already, so this must not be
    // called from the constructor.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    lazyloaderForPurchaseHistory->refreshTableWithParamAndCompletionHandler(
        std::string(merchant ? merchant->saleUnitId.value_or("") : ""), [weak](auto groups, auto info, auto extras) {
            auto self = std::dynamic_pointer_cast<P2bPurchaseHistoryViewController>(weak.lock());
            // An answer the loader marks as dropped is ignored entirely: it neither replaces the
            // rows nor hides the loading indicator.
            if (self && !P2PCommonLazyLoader::isDroppedAnswer(extras))
                self->processDataForTransactionHistoryAndResponsInfo(groups, info);
        });
}

// Asks the same loader for further rows. Unlike the reload it shows no loading indicator and
// leaves the scroll position alone, so the user can keep reading meanwhile.
void P2bPurchaseHistoryViewController::loadTransactionHistory() {
    if (!lazyloaderForPurchaseHistory) lazyloaderForPurchaseHistory = P2PCommonLazyLoader::initWithType(2);
    const auto& merchant = objMerchantTransactionHistory->merchant;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    lazyloaderForPurchaseHistory->updateTableWithParamAndCompletionHandler(
        std::string(merchant ? merchant->saleUnitId.value_or("") : ""), [weak](auto groups, auto info, auto extras) {
            auto self = std::dynamic_pointer_cast<P2bPurchaseHistoryViewController>(weak.lock());
            if (self && !P2PCommonLazyLoader::isDroppedAnswer(extras))
                self->processDataForTransactionHistoryAndResponsInfo(groups, info);
        });
}

void P2bPurchaseHistoryViewController::processDataForTransactionHistoryAndResponsInfo(
    const std::optional<P2PCommonLazyLoader::Rows>& groups, const std::shared_ptr<ResponseInfo>& info) {
    // Done before the result is looked at, so that a failed request also takes the loading
    // indicator away.
    hideLoader();
    if (info && info->isSuccess()) {
        // The groups are assigned, not appended, so an answer to a request for more must also hold
        // the rows already on show. A success without groups empties the list. reloadData has to
        // follow at once, because the grid's counts come from this array.
        transactionHistoryArray = groups.value_or(P2PCommonLazyLoader::Rows{});
        collectionViewTransactionView->reloadData();
        return;
    }
    // On failure the rows on show stay as they were. A missing info is replaced by a default one,
    // so the handler has an object to work on.
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(
        info ? info : std::make_shared<ResponseInfo>(), true, nullptr);
}

// Each group is an object with one entry, so its first value is the section's row list. Null means
// the section is out of range or the group is not an object, is empty or does not hold an array.
// The pointer leads into transactionHistoryArray and is valid only until that array is replaced,
// so callers use it at once and do not keep it.
const plat::Json* P2bPurchaseHistoryViewController::rowsOf(int64_t section) const {
    if (section < 0 || section >= static_cast<int64_t>(transactionHistoryArray.size())) return nullptr;
    const plat::Json& group = transactionHistoryArray[section];
    if (!group.is_object() || group.empty() || !group.begin()->is_array()) return nullptr;
    return &*group.begin();
}

int64_t P2bPurchaseHistoryViewController::numberOfSectionsInCollectionView(plat::ui::CollectionView&) {
    return static_cast<int64_t>(transactionHistoryArray.size());
}

int64_t P2bPurchaseHistoryViewController::collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) {
    const plat::Json* rows = rowsOf(section);
    // A malformed group still counts as a section but has no cards, which keeps the section
    // numbers in step with the array's indexes.
    return rows ? static_cast<int64_t>(rows->size()) : 0;
}

std::shared_ptr<plat::ui::CollectionViewCell> P2bPurchaseHistoryViewController::collectionViewCellForItemAtIndexPath(
    plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) {
    // A card being handed out withdraws a pending reload request, as there are rows on show.
    isRefeshTransactionHistory = false;
    auto cell = std::static_pointer_cast<TransactionHistoryCollectionViewCell>(
        collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(
            TransactionHistoryCollectionViewCell::kReuseIdentifier, indexPath));
    // The row is decoded each time its card is needed; the screen keeps only the raw JSON. The
    // bounds are tested again because the index path comes from the grid.
    if (const plat::Json* rows = rowsOf(indexPath.section); rows && indexPath.item() < static_cast<int64_t>(rows->size())) {
        P2BTransactionInfo transaction;
        transaction.writeToObjectWithParams((*rows)[indexPath.item()], nullptr);
        cell->updateTransactionDetail(transaction);
    }
    return cell;
}

std::shared_ptr<plat::ui::CollectionReusableView>
P2bPurchaseHistoryViewController::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    plat::ui::CollectionView& collectionView, const std::string& kind, const plat::ui::IndexPath& indexPath) {
    // Section headings are the only supplementary views here; a footer or other kind gets none.
    if (kind != plat::ui::CollectionElementKindSectionHeader) return nullptr;
    auto header = std::static_pointer_cast<TransactionHistoryCollectionReusableView>(
        collectionView.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
            kind, TransactionHistoryCollectionReusableView::kReuseIdentifier, indexPath));
    // The heading is the key of the group's single entry, while rowsOf returns that entry's value.
    // The checks come first because begin() on an empty group has no key to give.
    if (indexPath.section < static_cast<int64_t>(transactionHistoryArray.size()) &&
        transactionHistoryArray[indexPath.section].is_object() && !transactionHistoryArray[indexPath.section].empty())
        header->updateHeaderView(transactionHistoryArray[indexPath.section].begin().key());
    return header;
}

plat::ui::Size P2bPurchaseHistoryViewController::collectionViewLayoutSizeForItemAtIndexPath(
    plat::ui::CollectionView&, plat::ui::CollectionViewLayout&, const plat::ui::IndexPath&) {
    // Two cards to a row: a window 320 wide gives cards of 160, which fill it exactly since the
    // layout has no spacing.
    return {windowWidth() / 2, 170};
}

plat::ui::Size P2bPurchaseHistoryViewController::collectionViewLayoutReferenceSizeForHeaderInSection(
    plat::ui::CollectionView&, plat::ui::CollectionViewLayout&, int64_t) {
    return {windowWidth(), 30};
}

// Opens the receipt of the tapped card. A fresh transaction object is built from the merchant and
// the tapped row, so the detail screen does not share or alter this screen's own history object.
void P2bPurchaseHistoryViewController::collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                                                              const plat::ui::IndexPath& indexPath) {
    const plat::Json* rows = rowsOf(indexPath.section);
    if (!rows || indexPath.item() >= static_cast<int64_t>(rows->size())) return;
    auto receipt = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(37, objMerchantTransactionHistory->merchant);
    receipt->transaction->writeToObjectWithParams((*rows)[indexPath.item()], nullptr);
    auto screen = instantiateShellScreen("MainStoryboard", "P2bPaymentDetailViewController");
    // The receipt has to be set before the push, so the detail screen has its data when it
    // appears. The cast lets any other screen found under that name be pushed without it.
    if (auto* detail = dynamic_cast<P2bPaymentDetailViewController*>(screen.get())) detail->setTransactionBMO(receipt);
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
    // Asks for a reload when the user comes back from the receipt.
    isRefeshTransactionHistory = true;
}

void P2bPurchaseHistoryViewController::scrollViewWillEndDraggingWithVelocityTargetContentOffset(
    plat::ui::ScrollView& scrollView, plat::ui::Point, plat::ui::Point*) {
    // The visible bottom edge must lie at least 30 points past the content when the finger lifts.
    // With content 1000 high and a grid of 520, an offset of 510 loads more and 509 does not.
    if (scrollView.contentOffset().y + scrollView.frame.size.height >= scrollView.contentSize.height + 30)
        loadTransactionHistory();
}

void P2bPurchaseHistoryViewController::buyButtonClickTouchUpInsight() {
    // Copies the shared pointer, so the merchant stays alive through this method even if the
    // history object is given another one.
    const auto merchant = objMerchantTransactionHistory->merchant;
    // A true answer from refuseInactiveMerchant ends the purchase here, before any screen is
    // created.
    if (!merchant || refuseInactiveMerchant(merchant->status)) return;
    // Subtype 1 buys through the mini store's web screen; other subtypes go on to the screen for
    // entering an amount.
    if (merchant->merchantSubType == 1) {
        presentMiniStoreViewControllerFor(merchant);
        return;
    }
    auto screen = instantiateShellScreen("P2PPayment", "InitiatePaymentViewController");
    if (auto* amount = dynamic_cast<InitiatePaymentViewController*>(screen.get())) {
        amount->setInitiateP2bTransaction(P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(3, merchant));
        // Registers this screen as delegate, so the payment flow can call back into it.
        amount->initiatePaymentDelegate = this;
    }
    if (!screen) return;
    // The amount screen is presented, not pushed, so it gets a navigation controller of its own
    // for its bar and any steps that follow.
    auto navigation = std::make_shared<plat::ui::NavigationController>(screen);
    removeNavigationBarDefaultLine(navigation.get());
    presentViewControllerAnimatedCompletion(navigation, true);
}

// Merchant, type and delegate are set before presenting, so the store has them when its view
// loads. Used both for a first visit and when loadMiniStore opens the store afresh.
void P2bPurchaseHistoryViewController::presentMiniStoreViewControllerFor(const std::shared_ptr<P2BMerchantInfo>& merchant) {
    auto screen = instantiateShellScreen("Ministore", "miniStoreWebViewController");
    if (auto* store = dynamic_cast<MiniStoreWebViewController*>(screen.get())) {
        store->setMerchantInfo(merchant);
        store->setTransactionType(24);
        store->setMiniStoreDelegate(this);
    }
    if (screen) presentViewControllerAnimatedCompletion(std::make_shared<plat::ui::NavigationController>(screen), true);
}

void P2bPurchaseHistoryViewController::loadMiniStore() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // The new store is presented only once the old screen has gone, because a controller that is
    // still presenting cannot present another. Skipping the animation keeps the change short.
    dismissViewControllerAnimatedCompletion(false, [weak] {
        if (auto self = std::dynamic_pointer_cast<P2bPurchaseHistoryViewController>(weak.lock()))
            self->presentMiniStoreViewControllerFor(self->objMerchantTransactionHistory->merchant);
    });
}

// Pushes the payment step onto this screen's own navigation stack, with a new transaction of type
// 24, the type the mini store is opened with.
void P2bPurchaseHistoryViewController::loadProcessPaymentForMerchant() {
    auto screen = instantiateShellScreen("MainStoryboard", "P2bProcessPaymentViewController");
    if (auto* process = dynamic_cast<P2bProcessPaymentViewController*>(screen.get()))
        process->setTransactionInProcess(
            P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(24, objMerchantTransactionHistory->merchant));
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
}

// Undoes the way the screen was opened, judged by transaction type: pop, pop to the home tabs, or
// dismiss. The branches are tried in order, so a type that a Category test accepts never reaches
// the number tests below it. A new type needs a branch of its own, or back leaves the screen open.
void P2bPurchaseHistoryViewController::backButtonClickForHome() {
    const int64_t type = objMerchantTransactionHistory->merchantTransactionType;
    auto* navigation = navigationController();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Runs after the dismissal has finished. Only navigation value 5 also sends the user home,
    // while the external payment is cleared in every case, even if the screen is already gone.
    auto afterExternal = [weak] {
        auto self = std::dynamic_pointer_cast<P2bPurchaseHistoryViewController>(weak.lock());
        if (self && self->objMerchantTransactionHistory->enumAplicationNavigation == 5)
            plat::NotificationCenter::defaultCenter().post("gotoHome");
        AppDelegateExtension::sharedManager().makeExternalPaymentNil();
    };
    if (type == 37) {
        if (navigation) navigation->popViewControllerAnimated(true);
    } else if (Category::initiatePaymentP2BRequestFromHomeScreen(type)) {
        if (!navigation) return;
        // Looks for the home tabs in the stack instead of popping one step, since other screens
        // may lie between. The return right after the pop matters, because popping can change the
        // list being walked.
        for (const auto& screen : navigation->viewControllers()) {
            if (dynamic_cast<HomeTabBarController*>(screen.get())) {
                navigation->popToViewControllerAnimated(screen.get(), true);
                return;
            }
        }
    } else if (Category::initiatePaymentP2BRequestFromNotificatonScreen(type) || Category::isInstoreTransactiontype(type) ||
               type == 22) {
        dismissViewControllerAnimatedCompletion(true, afterExternal);
    } else if (type == 1 || type == 3) {
        dismissViewControllerAnimatedCompletion(true);
    } else if (type == 2) {
        dismissWithPresenter(*this);
    } else if (Category::isTransactionTypeMiniStore(type)) {
        auto* presenting = presentingViewController();
        // If the presenter was itself presented, both layers go, so the user does not land on the
        // screen in between; otherwise dismissing this one is enough.
        if (presenting && presenting->presentingViewController()) {
            dismissWithPresenter(*this);
        } else {
            dismissViewControllerAnimatedCompletion(true);
        }
    }
}

}  // namespace tovan
