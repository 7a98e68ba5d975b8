/*
 * Runs the signed-in home screen: it creates the tabs, keeps their badges and menu strips filled,
 * and loads the user's details. viewDidLoad registers notification observers, builds the tabs and
 * then fills the menus from the database or the server. Tabs ask for user data by posting
 * LoadLoginInfo, which leads through the profile request to pending transactions, card checks and
 * limits. Asynchronous answers hold the controller weakly, and the merchant answers reach the tabs
 * through weak pointers. homeActionSelector and isCallPendingTransaction decide which of these
 * steps run.
 */
#include "shell/HomeTabBarController.h"

#include <iterator>

#include "core/Localized.h"
#include "core/net/UtilsErrorText.h"
#include "core/store/HXDBFunctions.h"
#include "core/net/Response.h"
#include "merchant/P2BMerchantInfo.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/MerchantTransactionCategory.h"
#include "p2p/PendingTransactionBL.h"
#include "expenses/ExpenseScreens.h"
#include "groups/GroupScreens.h"
#include "people/PeopleViewController.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "purchases/P2PPurchaseBaseViewController.h"
#include "purchases/PurchaseBMO.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ApplicationBMO.h"
#include "shell/BaseTabViewController.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/UITabBarItemBadgeBackground.h"

namespace tovan {

using plat::ui::Color;

namespace {

// People, groups and purchases, in tab order.
struct Tab {
    // Also matched against storyboardIdentifier when a tab is selected, so the two must stay the
    // same.
    const char* identifier;
    const char* title;
    const char* selectedImage;
};
// The order is relied on elsewhere: index 0 gets the people refresh and right bar button, index 2
// is opened for due payments, and showUnreadCounts pairs its counts by position. Reordering the
// rows means changing those places too.
constexpr Tab kTabs[] = {{"PeopleViewController", "PEOPLE_TAB_TEXT", "icnPeopleActive"},
                         {"GroupViewController", "GROUP_TAB_TEXT", "navIcnGroupsActive"},
                         {"P2PPurchaseBaseViewController", "PURCHASE_TAB_TEXT", "navIcnPurchaseActive"}};

// The group tab asks for the user's line each time it comes on screen; until its own screen
// exists, the base tab screen that stands in for it does the same.
class StandInTabViewController : public BaseTabViewController {
public:
    bool asksForLoginInfo = false;
    void viewDidAppear(bool animated) override {
        BaseTabViewController::viewDidAppear(animated);
        // Reaches loadLoginUserInfo through the observer that viewDidLoad adds, so the tab needs
        // no pointer to its tab bar controller.
        if (asksForLoginInfo) plat::NotificationCenter::defaultCenter().post("LoadLoginInfo");
    }
};

// Tabs destroyed since the list was taken are skipped. An empty item list is still passed on to
// the tabs.
void updateMenus(const std::vector<std::weak_ptr<BaseTabViewController>>& tabs,
                 const std::vector<std::shared_ptr<TVNMenuProtocol>>& items) {
    for (const auto& tab : tabs) {
        if (auto screen = tab.lock()) screen->updateMenuCollectionViewWithData(items);
    }
}

// Sets the stored flag and its copy in the app delegate together. viewDidLoad reads the copy, so
// updating only the stored one would have no effect on it during this run.
void markMenuCacheAvailable() {
    auto& defaults = plat::UserDefaults::standard();
    defaults.setBool("menu_cache_available", true);
    defaults.synchronize();
    AppDelegate::sharedDelegate().isMenuCacheAvailable = true;
}

}  // namespace

// The observers capture a raw this, so they must be gone before the object is.
HomeTabBarController::~HomeTabBarController() { plat::NotificationCenter::defaultCenter().removeObserver(this); }

// Null when nothing is selected or the selected screen is not a BaseTabViewController, so callers
// check it. The pointer is borrowed from the tab bar controller and should not be kept.
BaseTabViewController* HomeTabBarController::selectedTab() const {
    return dynamic_cast<BaseTabViewController*>(selectedViewController().get());
}

// Takes a snapshot of the tabs as they are now. Weak pointers let a pending answer carry the list
// without keeping the screens alive.
std::vector<std::weak_ptr<BaseTabViewController>> HomeTabBarController::tabsWithMenu() const {
    std::vector<std::weak_ptr<BaseTabViewController>> tabs;
    for (const auto& screen : viewControllers()) {
        if (auto tab = std::dynamic_pointer_cast<BaseTabViewController>(screen)) tabs.push_back(tab);
    }
    return tabs;
}

// Registration has to come first, because the loop makes each screen by looking up its identifier.
// The controllers are set in one go at the end, in the order of kTabs.
void HomeTabBarController::makeTabs() {
    registerScreenUnlessTaken<PeopleViewController>(PeopleViewController::kStoryboard, PeopleViewController::kIdentifier);
    registerGroupScreens();
    registerScreenUnlessTaken<P2PPurchaseBaseViewController>("MainStoryboard", P2PPurchaseBaseViewController::kIdentifier);
    registerExpenseScreens();
    std::vector<std::shared_ptr<plat::ui::ViewController>> screens;
    for (const auto& tab : kTabs) {
        // A tab builds its view when it first comes on screen, as in any tab bar; its menu
        // strip then takes the merchants from the cache.
        auto screen = instantiateRegisteredScreen("MainStoryboard", tab.identifier);
        if (!screen) {
            // Until the tab's own screen exists: a base tab screen with the menu strip.
            auto base = std::make_shared<StandInTabViewController>();
            base->asksForLoginInfo = true;
            base->storyboardIdentifier = tab.identifier;
            base->loadViewIfNeeded();
            base->installMenuStrip();
            screen = base;
        }
        screen->setTitle(L(tab.title));
        screen->tabBarItem()->imageName = tab.selectedImage;
        screen->tabBarItem()->accessibilityIdentifier = tab.identifier;
        screens.push_back(screen);
    }
    setViewControllers(std::move(screens));
}

// Sets up state and observers first, then the tabs, then the menu data. homeActionSelector must
// have its value before the view loads, since it is read here.
void HomeTabBarController::viewDidLoad() {
    TabBarController::viewDidLoad();
    auto& app = AppDelegate::sharedDelegate();
    auto& center = plat::NotificationCenter::defaultCenter();
    app.armInactivityLogout();

    delegate = this;
    // Stays true until the first pending-transaction answer arrives, whatever its result.
    isCallPendingTransaction = true;
    // Marks the profile as changed, so the first LoadLoginInfo goes to the server instead of using
    // the details held in memory.
    CustomerProfile::customerProfileShareInstance()->setIsUserdetailmodified(true);

    // These handlers use this directly, which is valid only because the destructor removes them.
    // They also let other screens trigger the work by name.
    center.addObserver(this, "TVNLoadInitialTransactMerchantNotification", [this](const auto&) { fetchDatafromServer(); });
    center.addObserver(this, "removeNotification", [this](const auto&) { removeAllnotificaton(); });
    center.addObserver(this, "LoadLoginInfo", [this](const auto&) { loadLoginUserInfo(); });
    center.addObserver(this, "getPeningTransaction", [this](const auto&) { getReceivePendingTransactionDetail(); });
    app.isUserLogin = true;

    if (homeActionSelector == 0) {
        app.customAlertMessageButton(L("PROFILE_CREATION_MESSAGE_HEADING"), L("PROFILE_CREATION_MESSAGE_TEXT"),
                                     L("OK_BUTTON_TEXT"));
    }
    // Tabs set before the view loaded are kept, and the styling below applies to them as well.
    if (viewControllers().empty()) makeTabs();
    const auto font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 10);
    for (const auto& screen : viewControllers()) {
        auto item = screen->tabBarItem();
        item->setTitleTextAttributesForState(plat::ui::TextAttributes{font, Color::rgb255(231, 106, 11)},
                                             plat::ui::ControlState::Selected);
        item->setTitleTextAttributesForState(plat::ui::TextAttributes{font, Color::rgb255(88, 89, 91)},
                                             plat::ui::ControlState::Normal);
    }
    // Counts may have changed while the app was in the background, and returning to it does not by
    // itself run viewWillAppear.
    center.addObserver(this, plat::ui::ApplicationWillEnterForegroundNotification,
                       [this](const auto&) { refreshUnReadCount(); });

    // The database is used only if it exists and a cache was marked available; otherwise the
    // server is asked. This has to follow makeTabs, because fetchDataFromDatabase takes its list
    // of tabs at the moment of the call.
    if (HXDBFunctions::sharedDBFunctions().checkIfDBExists() && app.isMenuCacheAvailable) {
        fetchDataFromDatabase();
    } else {
        fetchDatafromServer();
    }
}

void HomeTabBarController::viewWillAppear(bool animated) {
    TabBarController::viewWillAppear(animated);
    refreshUnReadCount();
}

// Creates the shared ApplicationBMO on first use. The handler holds it strongly, so the counts can
// still be read when the answer comes, but holds the controller weakly.
void HomeTabBarController::refreshUnReadCount() {
    auto& app = AppDelegate::sharedDelegate();
    if (!app.applicationBMO) app.applicationBMO = std::make_shared<ApplicationBMO>();
    auto bmo = app.applicationBMO;
    std::weak_ptr<ViewController> weak = shared_from_this();
    bmo->fetchUnreadCountForAllTabsWithCompletionHandler([weak, bmo](std::shared_ptr<Response>) {
        auto self = std::dynamic_pointer_cast<HomeTabBarController>(weak.lock());
        if (!self) return;
        self->showUnreadCounts();
        auto& app = AppDelegate::sharedDelegate();
        // Works as a one-time request. The status drops from 2 to 1 before the count is examined,
        // so a later refresh does not move the user again. With a count of "3" the purchases tab
        // opens; with "0" the selection stays.
        if (app.duePaymentTabChangeCheckStatus == 2) {
            app.duePaymentTabChangeCheckStatus = 1;
            if (plat::loose::integerValue(bmo->duePaymentsUnreadCount) >= 1) self->setSelectedIndex(2);
        }
    });
}

// Pairs tabs, kTabs rows and counts by position. The loop stops at the shorter of the tab list and
// kTabs, so extra tabs get no badge and missing ones are not read.
void HomeTabBarController::showUnreadCounts() {
    auto bmo = AppDelegate::sharedDelegate().applicationBMO;
    if (!bmo) return;
    const std::string counts[] = {bmo->peopleUnreadCount, bmo->groupUnreadCount, bmo->duePaymentsUnreadCount};
    const auto& tabs = viewControllers();
    for (size_t i = 0; i < tabs.size() && i < std::size(kTabs); ++i) {
        auto item = tabs[i]->tabBarItem();
        item->imageName = kTabs[i].selectedImage;
        UITabBarItemBadgeBackground::showCustomBadgeCountWithSeletedIndex(*item, counts[i], selectedIndex() == i);
    }
}

// Finds the home screen even when other screens are pushed above it, since the whole stack is
// searched. A null window or a root that is not a navigation controller gives null. The result is
// borrowed from the stack.
HomeTabBarController* HomeTabBarController::shownIn(plat::ui::Window* window) {
    auto* navigation = window ? dynamic_cast<plat::ui::NavigationController*>(window->rootViewController().get())
                              : nullptr;
    if (!navigation) return nullptr;
    for (const auto& screen : navigation->viewControllers())
        if (auto* home = dynamic_cast<HomeTabBarController*>(screen.get())) return home;
    return nullptr;
}

void HomeTabBarController::loadLoginUserInfo() {
    auto profile = CustomerProfile::customerProfileShareInstance();
    // With unchanged details only the selected tab is refreshed; pending transactions, the active
    // card check and limits are not requested again on this path.
    if (!profile->isUserdetailmodified) {
        updateLoginUserInfo();
        return;
    }
    Utils::showActivityIndicatorMessage(true, L("Loading..."));
    std::weak_ptr<ViewController> weak = shared_from_this();
    profile->getUserdetailfromWebservice([weak](const std::any&, int64_t code, int64_t) {
        // Runs before the checks below, so the indicator also disappears when the request failed
        // or the controller has gone.
        Utils::showActivityIndicatorMessage(false, L("Loading..."));
        auto self = std::dynamic_pointer_cast<HomeTabBarController>(weak.lock());
        if (!self || code != 0) return;
        self->updateLoginUserInfo();
        const bool authenticated = CustomerProfile::customerProfileShareInstance()->isBankIDAuthenticated;
        // With selector 1 and no BankID authentication, the first pass asks for pending
        // transactions. Once that answer has cleared isCallPendingTransaction, later passes go
        // straight to showActiveCards. Selector 0 takes the pending route each time. That route
        // calls showActiveCards itself when its answer arrives, so the card check follows in
        // either case.
        if (self->homeActionSelector == 0 || (self->isCallPendingTransaction && !authenticated)) {
            self->getReceivePendingTransactionDetail();
        } else {
            self->showActiveCards();
        }
        self->getUserLimitDetails();
    });
}

void HomeTabBarController::updateLoginUserInfo() {
    if (auto* tab = selectedTab()) {
        tab->updateUserInfo();
        tab->dataRefreshInitiatedFromTabController();
        // The old bar items are removed before the new ones are added, as this method runs again
        // on every refresh.
        tab->removeNavigationBarItem();
        // Only the first tab gets the right bar button; the left one is shown on any selected tab.
        const bool people = selectedIndex() == 0;
        tab->addNigationBarItemForPeopleAndGroupWithLeftBarButtonVisibleRightBarButtonVisible(true, people);
    }
    if (homeActionSelector == 1 || homeActionSelector == 2) showCardExpireCard();
}

void HomeTabBarController::showCardExpireCard() {
    if (auto* tab = selectedTab()) tab->expireCardMessage();
}

// Selectors 0 and 1 pass, while the expiry message in updateLoginUserInfo is for 1 and 2. Selector
// 1 therefore gets both checks, and 0 and 2 get one each.
void HomeTabBarController::showActiveCards() {
    if (homeActionSelector != 0 && homeActionSelector != 1) return;
    if (auto* tab = selectedTab()) tab->checkForActiveInfoOrActionCard();
}

// Creates the object once and keeps it for later calls. It must run before objPendingTarnsaction
// is used.
void HomeTabBarController::chekMemoryForPendingTransactionBL() {
    if (!objPendingTarnsaction) objPendingTarnsaction = std::make_shared<PendingTransactionBL>();
}

void HomeTabBarController::getReceivePendingTransactionDetail() {
    chekMemoryForPendingTransactionBL();
    std::weak_ptr<ViewController> weak = shared_from_this();
    // The business object keeps its block: the block holds it weakly.
    std::weak_ptr<PendingTransactionBL> weakPending = objPendingTarnsaction;
    objPendingTarnsaction->callPendingTransactionWithBlock([weak, weakPending](const std::any&, int64_t code, int64_t) {
        auto self = std::dynamic_pointer_cast<HomeTabBarController>(weak.lock());
        auto pending = weakPending.lock();
        if (!self || !pending) return;
        // Cleared on failure too, so for selectors other than 0 a failed request is not repeated
        // by the next profile load.
        self->isCallPendingTransaction = false;
        if (code != 0) {
            AppDelegateExtension::sharedManager().showErrorInWebserviceWithMessage(code, "");
        } else if (pending->isBankIdRequiredForPeningTransaction) {
            AppDelegate::sharedDelegate().isBankIdRequired = true;
        }
        self->showActiveCards();
        // The answer may arrive after the user has changed tab, so the selection is read now, and
        // only the people tab is refreshed.
        if (self->selectedIndex() == 0) {
            if (auto* tab = self->selectedTab()) tab->dataRefreshInitiatedFromTabController();
        }
    });
}

// The answer handler captures nothing and only reports errors, so it can run after this controller
// has gone.
void HomeTabBarController::getUserLimitDetails() {
    CustomerProfile::customerProfileShareInstance()->getUserLimitsdetailfromWebservice(
        [](const std::any&, int64_t code, int64_t) {
            if (code != 0) AppDelegateExtension::sharedManager().showErrorInWebserviceWithMessage(code, "");
        });
}

void HomeTabBarController::tabBarControllerDidSelectViewController(plat::ui::TabBarController&,
                                                                   plat::ui::ViewController& viewController) {
    // The other tabs do not get their bar items here; they receive them from updateLoginUserInfo
    // when LoadLoginInfo is handled.
    if (viewController.storyboardIdentifier != "P2PPurchaseBaseViewController") return;
    if (auto* tab = dynamic_cast<BaseTabViewController*>(&viewController)) {
        tab->addNigationBarItemForPeopleAndGroupWithLeftBarButtonVisibleRightBarButtonVisible(true, false);
    }
}

// Turns the purchase list into the menu merchants: only type 1 is kept, up to
// kMaximumMenuMerchants, in the order received. The result is stored in the database before any
// strip shows it. The handler keeps the PurchaseBMO alive because it reads the merchants from it.
void HomeTabBarController::fetchDatafromServer() {
    if (!purchaseBMO) purchaseBMO = std::make_shared<PurchaseBMO>();
    auto bmo = purchaseBMO;
    std::weak_ptr<ViewController> weak = shared_from_this();
    bmo->loadPurchaseListFromIndexToIndexWithCompletionHandler(0, 39, [weak, bmo](std::shared_ptr<Response> response) {
        auto self = std::dynamic_pointer_cast<HomeTabBarController>(weak.lock());
        if (!self) return;
        // Emptied before the response is checked, so a failed answer leaves no old merchants in
        // the array. The strips on screen are not touched in that case.
        self->menuDataArray.clear();
        if (!response || !response->isSuccess()) return;
        for (const auto& merchant : bmo->merchantsOfPurchases()) {
            if (merchant->merchantType != 1) continue;
            self->menuDataArray.push_back(merchant);
            if (self->menuDataArray.size() == kMaximumMenuMerchants) break;
        }
        if (self->menuDataArray.empty()) {
            // Having no merchants is a valid answer too. Marking the cache lets the next load use
            // the database, provided it exists, instead of asking the server again.
            markMenuCacheAvailable();
            return;
        }
        // Every built tab's strip takes the merchants, not only the tab selected now: the
        // selection may change before the database answers (waiting payments switch to the
        // purchases tab), and a tab already on screen does not read the cache again until it
        // reappears. A tab not built yet reads the cache when it first appears.
        auto tabs = self->tabsWithMenu();
        // A copy, because another fetch may clear menuDataArray before the database answers.
        auto merchants = self->menuDataArray;
        // The database works on its own serial queue and answers on the main thread, where
        // the cache and the strips change.
        bmo->insertMerchantsWithCompletionHandler(merchants, [tabs, merchants](bool ok) {
            // A failed insert changes neither the strips nor the flag, so a cache that was not yet
            // marked available stays that way.
            if (!ok) return;
            updateMenus(tabs, {merchants.begin(), merchants.end()});
            markMenuCacheAvailable();
        });
    });
}

// Sends an empty list to the tabs when the database gives no result. The tabs are collected at the
// call, so ones added later are not updated by this answer.
void HomeTabBarController::fetchDataFromDatabase() {
    if (!purchaseBMO) purchaseBMO = std::make_shared<PurchaseBMO>();
    purchaseBMO->fetchMerchantListForRecentTransactionWithCompletionHandler(
        [tabs = tabsWithMenu()](std::optional<PurchaseBMO::MerchantList> merchants) {
            std::vector<std::shared_ptr<TVNMenuProtocol>> items;
            if (merchants) items.assign(merchants->begin(), merchants->end());
            updateMenus(tabs, items);
        });
}

// Removes every observer of this controller, including the foreground refresh and the one that
// triggers this method. After that, LoadLoginInfo and the other posts no longer reach it.
void HomeTabBarController::removeAllnotificaton() { plat::NotificationCenter::defaultCenter().removeObserver(this); }

}  // namespace tovan
