#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/TabBarController.h"

namespace plat::ui {
class Window;
}

namespace tovan {

class BaseTabViewController;
class P2BMerchantInfo;
class PendingTransactionBL;
class PurchaseBMO;

// The root screen of a logged-in session: people, groups and purchases, with the badges, the
// profile and limits, the waiting payments and the recent-merchant menu.
class HomeTabBarController : public plat::ui::TabBarController,
                             public plat::ui::TabBarControllerDidSelectViewController {
public:
    static constexpr size_t kMaximumMenuMerchants = 20;

    int32_t homeActionSelector = 0;  // 0 new profile, 1 PIN login, 2 the PIN screen's other way home
    std::shared_ptr<PendingTransactionBL> objPendingTarnsaction;
    bool isCallPendingTransaction = false;
    std::shared_ptr<PurchaseBMO> purchaseBMO;
    std::vector<std::shared_ptr<P2BMerchantInfo>> menuDataArray;

    ~HomeTabBarController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void refreshUnReadCount();
    // The badges of the counts the application object holds now.
    void showUnreadCounts();
    // The home tab bar in the window's navigation stack, if she is logged in there.
    static HomeTabBarController* shownIn(plat::ui::Window* window);
    void loadLoginUserInfo();
    void updateLoginUserInfo();
    void showCardExpireCard();
    void showActiveCards();
    void getReceivePendingTransactionDetail();
    void chekMemoryForPendingTransactionBL();
    void getUserLimitDetails();
    void tabBarControllerDidSelectViewController(plat::ui::TabBarController& tabBarController,
                                                 plat::ui::ViewController& viewController) override;
    void fetchDatafromServer();
    void fetchDataFromDatabase();
    void removeAllnotificaton();

private:
    BaseTabViewController* selectedTab() const;
    // Every tab has a menu strip, and all show the same merchants.
    std::vector<std::weak_ptr<BaseTabViewController>> tabsWithMenu() const;
    void makeTabs();
};

}  // namespace tovan
