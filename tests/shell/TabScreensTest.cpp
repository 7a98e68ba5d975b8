/*
 * Drives the tab screens of a logged-in app against a local service and checks what the user sees
 * as well as what the service was asked. The fixture logs in, shows the tab bar in a window and
 * waits for the first tab's strip to fill, so each test starts from a full strip and no alert.
 * Tests then tap strip rows, post notifications or call the tab's methods, run the main loop until
 * the expected request or screen appears, and read the presented screen, the request bodies or the
 * caches. Network answers arrive through that loop, so a check that something did not happen comes
 * only after settling.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/net/UtilsSession.h"
#include "core/store/HXDBDataBaseCache.h"
#include "groups/GroupBO.h"
#include "groups/SplitBillViewController.h"
#include "merchant/P2BMerchantInfo.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/InitiatePaymentViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "profile/MyProfileViewController.h"
#include "purchases/MiniStoreWebViewController.h"
#include "service/routes/ScreenRoutes.h"
#include "shell/AppDelegate.h"
#include "shell/BaseTabViewController.h"
#include "shell/HomeTabBarController.h"
#include "shell/ShellScreens.h"
#include "tests/core/net/PinnedService.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::ui::Driver;

// A logged-in session: the channel open, the root tab bar shown after a PIN login, and its
// strip filled with the four actions and 20 merchants of the purchase list.
class TabScreensTest : public test::PinnedServiceTest {
protected:
    void SetUp() override {
        PinnedServiceTest::SetUp();
        service::installScreenRoutes(service(), 25);
        // A fatal assertion inside a helper returns from the helper alone; this wrapper makes a
        // failed login end SetUp too.
        ASSERT_NO_FATAL_FAILURE(openSession());
        registerShellScreens();
        home = std::dynamic_pointer_cast<HomeTabBarController>(
            plat::ui::Storyboard::storyboardWithNameBundle("MainStoryboard")
                ->instantiateViewControllerWithIdentifier("HomeTabBarController"));
        home->homeActionSelector = 1;
        auto window = std::make_shared<plat::ui::Window>();
        navigation = std::make_shared<plat::ui::NavigationController>(home);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        auto& app = AppDelegate::sharedDelegate();
        app.window = window;
        app.navigationController = navigation;
        // The first tab is the one on screen, so showing the window above has already built its
        // view and its strip controller. The order matters: strip() dereferences that controller
        // without a check of its own.
        tab = std::dynamic_pointer_cast<BaseTabViewController>(home->viewControllers().at(0));
        ASSERT_TRUE(tab && tab->customCollectionViewController);
        // 24 is the four actions plus 20 merchants. The merchants come from the service, hence the
        // wait of up to 30 s; on failure the size reached is printed.
        ASSERT_TRUE(test::runMainUntil([&] { return strip().size() == 24; }, 30.0)) << strip().size();
        settle();
        // Alerts left over from the login are dropped here, because tests read Driver().alert()
        // and must find only what their own step raised.
        AppDelegate::sharedDelegate().removeAllAlert();
        Driver().settle();
    }

    // Returns the live array, not a copy, so a wait on its size sees the merchants arrive.
    std::vector<std::shared_ptr<TVNMenuProtocol>>& strip() { return tab->customCollectionViewController->dataArray; }
    // Calls the selection handler directly in section 0. Rows 0 to 3 are the actions and row 4 + n
    // is merchant n, so row 6 is "Butikk 2", entry 2 of the cached merchant list.
    void tapStripRow(int64_t row) {
        auto& controller = *tab->customCollectionViewController;
        controller.collectionViewDidSelectItemAtIndexPath(*controller.collectionView, {0, row});
    }
    // The screen presented over the tab bar, unwrapped from its navigation controller.
    plat::ui::ViewController* presentedScreen() {
        // A presentation may be found on the tab bar or on the navigation controller around it, so
        // both are asked. The result is null when nothing is presented or the presented navigation
        // controller is empty; otherwise it is a plain pointer that owns nothing, so fetch it
        // again after a dismissal.
        auto presented = home->presentedViewController();
        if (!presented) presented = navigation->presentedViewController();
        if (auto* nav = dynamic_cast<plat::ui::NavigationController*>(presented.get())) {
            return nav->viewControllers().empty() ? nullptr : nav->viewControllers().front().get();
        }
        return presented.get();
    }
    plat::Json lastBodyOf(const std::string& path) {
        // The latest request wins when the path was asked several times; with none, an empty Json
        // comes back instead of a read past the list.
        const auto at = requestsAt(path);
        return at.empty() ? plat::Json() : plat::Json::parse(at.back().body);
    }

    std::shared_ptr<plat::ui::NavigationController> navigation;
    std::shared_ptr<HomeTabBarController> home;
    std::shared_ptr<BaseTabViewController> tab;
};

TEST_F(TabScreensTest, ConfirmedMerchantOpensItsMiniStoreOrTheAmountScreenAndIsRefreshedInTheCache) {
    // Strip rows 4 and 5 are "Butikk 0" (a mini store) and "Butikk 1" (a plain merchant).
    tapStripRow(4);
    ASSERT_TRUE(test::runMainUntil([&] { return presentedScreen() != nullptr; }, 30.0));
    EXPECT_EQ(lastBodyOf("saleUnit/searchWithLocation")["searchString"], "S0");
    auto* store = dynamic_cast<MiniStoreWebViewController*>(presentedScreen());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->transactionType, 23);
    EXPECT_EQ(store->merchantInfo.lock()->saleUnitId, "100");
    EXPECT_EQ(store->miniStoreDelegate.get(), tab.get());
    Driver().wait(1.0);
    // The store has to be gone before the next tap: the later wait only asks for some presented
    // screen, and the old store would satisfy it at once.
    home->dismissViewControllerAnimatedCompletion(false);
    Driver().wait(1.0);
    ASSERT_EQ(presentedScreen(), nullptr);

    tapStripRow(5);
    // An absolute count: one request from the first tap and one from this one, so a tap that asked
    // twice would also be noticed.
    ASSERT_TRUE(test::runMainUntil([&] { return requestsTo("saleUnit/searchWithLocation") == 2; }, 30.0));
    settle();
    Driver().wait(1.0);
    ASSERT_TRUE(test::runMainUntil([&] { return presentedScreen() != nullptr; }, 30.0));
    // The cast is the check that a plain merchant leads to the amount screen, since a store would
    // give null here.
    auto* amount = dynamic_cast<InitiatePaymentViewController*>(presentedScreen());
    ASSERT_TRUE(amount);
    ASSERT_TRUE(amount->initiateP2bTransaction);
    EXPECT_EQ(amount->initiateP2bTransaction->merchantTransactionType, 2);
    EXPECT_EQ(amount->initiateP2bTransaction->enumAplicationNavigation, 1);
    EXPECT_EQ(amount->initiateP2bTransaction->merchant->saleUnitId, "101");
    EXPECT_EQ(amount->initiateP2bTransaction->merchant->status, 100);
    EXPECT_FALSE(amount->initiateP2PTransaction);
    EXPECT_TRUE(amount->isFromSearchAndSendPaymentFlow);
    EXPECT_EQ(amount->initiatePaymentDelegate.get(), tab.get());

    // The confirmed details replace the cached entry in place once they are stored.
    auto& cache = HXDBDataBaseCache::sharedDBCache();
    // The list may be absent or short until the store is done, so both are tested before indexing.
    // Row 5 is entry 1, whose title turns from the list's "Butikk 1" into the confirmed "Merchant
    // 1".
    ASSERT_TRUE(test::runMainUntil([&] {
        return cache.latestPaidMerchantList && cache.latestPaidMerchantList->size() > 1 &&
               (*cache.latestPaidMerchantList)[1]->getMenuTitle() == "Merchant 1";
    }, 30.0));
    EXPECT_EQ((*cache.latestPaidMerchantList)[0]->getMenuTitle(), "Merchant 0");

    // The amount screen's menu button goes back to the store of the merchant chosen last.
    Driver().wait(1.0);
    // Nothing is dismissed first, so the cast below also shows that the store took the amount
    // screen's place. Sale unit "101" rather than "100" proves the tab kept the second merchant.
    tab->loadMiniStore();
    Driver().settle();
    auto* reopened = dynamic_cast<MiniStoreWebViewController*>(presentedScreen());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->merchantInfo.lock()->saleUnitId, "101");
}

// The purchases tab may be selected between the merchant request and its answer (waiting
// payments switch to it): every built tab's strip still takes the merchants, the one on screen
// first included, since a tab that already appeared does not read them again until it
// reappears; a tab built later (each builds its view when first shown) finds them then.
TEST_F(TabScreensTest, MerchantsFillEveryTabsStripWhateverTabIsSelectedWhenTheyArrive) {
    std::vector<std::shared_ptr<BaseTabViewController>> tabs;
    for (const auto& screen : home->viewControllers()) {
        auto each = std::dynamic_pointer_cast<BaseTabViewController>(screen);
        ASSERT_TRUE(each);
        tabs.push_back(each);
    }
    ASSERT_EQ(tabs.size(), 3u);
    ASSERT_TRUE(tabs[0]->customCollectionViewController);
    // The middle tab has not been shown yet, which makes it the case of a tab built after the
    // merchants came.
    EXPECT_FALSE(tabs[1]->isViewLoaded());
    // Cutting the strip back to its four actions makes a later size of 24 proof of a new fill, not
    // a leftover of SetUp.
    tabs[0]->customCollectionViewController->dataArray.resize(4);
    plat::NotificationCenter::defaultCenter().post("TVNLoadInitialTransactMerchantNotification");
    // The tab is switched before the main loop runs again, so the answer to the request just
    // started finds another tab selected. Selecting it also builds its view, and its strip is cut
    // back in the same way.
    home->setSelectedIndex(2);
    ASSERT_TRUE(tabs[2]->customCollectionViewController);
    tabs[2]->customCollectionViewController->dataArray.resize(4);
    // A tab whose view is not built has no strip controller and counts as not filled.
    auto filled = [](const auto& each) {
        return each->customCollectionViewController && each->customCollectionViewController->dataArray.size() == 24;
    };
    ASSERT_TRUE(test::runMainUntil([&] { return filled(tabs[0]) && filled(tabs[2]); }, 30.0))
        << tabs[0]->customCollectionViewController->dataArray.size();
    home->setSelectedIndex(1);
    ASSERT_TRUE(test::runMainUntil([&] { return filled(tabs[1]); }, 30.0));
    for (const auto& each : tabs) {
        // Entries 4 and 23 are the first and last merchants, so the strip holds them in order
        // behind the actions, with none lost at either end.
        EXPECT_EQ(each->customCollectionViewController->dataArray[4]->getMenuTitle(), "Butikk 0");
        EXPECT_EQ(each->customCollectionViewController->dataArray[23]->getMenuTitle(), "Butikk 19");
    }
}

TEST_F(TabScreensTest, MerchantThatCannotBeConfirmedOpensNothing) {
    struct Case {
        const char* name;
        service::Reply reply;
        // The alert text expected; null means the case makes no claim about an alert.
        const char* message;
    };
    const Case cases[] = {
        {"not listed", service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}, {"result", plat::Json::array()}}),
         "MERCHANT_IS_NOT_AVILABLE"},
        {"refused", service::Reply::json({{"responseInfo", {{"responseCode", "1024"}}}}), "ERROR_CODE_1024"},
        {"unreadable", [] {
            service::Reply r;  // a 200 whose body is not JSON
            r.body = "<html>";
            return r;
        }(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().setCannedReply("saleUnit/searchWithLocation", c.reply);
        // Requests add up over the cases, so each round compares with the count at its own start.
        const size_t before = requestsTo("saleUnit/searchWithLocation");
        tapStripRow(6);
        ASSERT_TRUE(test::runMainUntil([&] { return requestsTo("saleUnit/searchWithLocation") == before + 1; }, 30.0));
        // That nothing opens can only be judged once the answer has been handled; the request
        // having gone out is not enough.
        settle();
        Driver().settle();
        EXPECT_EQ(presentedScreen(), nullptr);
        auto alert = Driver().alert();
        if (c.message) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->alertMessage(), c.message);
        }
        // The cached entry still has its list title, so a failed confirmation has not overwritten
        // it.
        EXPECT_EQ((*HXDBDataBaseCache::sharedDBCache().latestPaidMerchantList)[2]->getMenuTitle(), "Butikk 2");
        // Otherwise the next case could read this case's alert as its own.
        AppDelegate::sharedDelegate().removeAllAlert();
        Driver().settle();
    }
}

TEST_F(TabScreensTest, StripActionsLetGoOfTheCurrentGroupFirst) {
    // The local pointer keeps the group alive after the shared instance lets go of it, so the test
    // can see that the object itself was emptied as well.
    auto group = GroupBO::createGroupshareInstanceCreateGroup();
    group->strGroupName = "Hytta";
    // An empty but present list, so that its removal can be told from never having had one.
    group->arrChatMessageList.emplace();
    tapStripRow(3);
    Driver().settle();
    EXPECT_FALSE(GroupBO::groupShardInstance());
    EXPECT_TRUE(group->strGroupName.empty());
    EXPECT_FALSE(group->arrChatMessageList);
    auto* editor = dynamic_cast<SplitBillViewController*>(presentedScreen());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->parentScreen, 1);
    EXPECT_EQ(editor->groupScreenStatus, 1);
}

TEST_F(TabScreensTest, ProfileButtonOpensOneProfileUntilTheTabIsShownAgain) {
    // A named driver, because the error text of a failed tap is read from the same object.
    Driver driver;
    plat::NotificationCenter::defaultCenter().post("LoadLoginInfo");
    ASSERT_TRUE(test::runMainUntil([&] { return home->navigationItem.leftBarButtonItem() != nullptr; }, 30.0));
    ASSERT_TRUE(driver.tap("profileButton")) << driver.lastError;
    auto* profile = dynamic_cast<MyProfileViewController*>(navigation->topViewController().get());
    ASSERT_TRUE(profile);
    auto shown = std::dynamic_pointer_cast<BaseTabViewController>(home->selectedViewController());
    ASSERT_TRUE(shown);
    // The profile refers back to the tab weakly and through its delegate interface, so the tab is
    // cast to that base before the addresses are compared.
    EXPECT_EQ(profile->callBackMyprofile.lock().get(), static_cast<profileViewController_delegate*>(shown.get()));
    shown->onTapLeftNavigationBarButton();  // a second tap before the tab reappears
    Driver().settle();
    // The tab bar and one profile; a second profile pushed by the repeated tap would make three.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    settle();  // the profile answer's follow-up requests end before the service stops
}

TEST_F(TabScreensTest, ProfilePictureIsFetchedOnceAndThenShownFromItsFile) {
    auto profile = CustomerProfile::customerProfileShareInstance();
    profile->profilePhotoId = "77";
    profile->ProfilePhotoUpdatedTime = "2026-12-01 10:15";
    const size_t before = requestsTo("SplitBillGroup/fetchRequestedImage");
    tab->updateUserInfo();
    // Checked before the main loop runs, while the picture is still on its way and the placeholder
    // stands in.
    EXPECT_EQ(tab->userImageBtn->imageName, "home_default_image");
    ASSERT_TRUE(test::runMainUntil([&] { return profile->isImageLoaded; }, 30.0));
    EXPECT_EQ(lastBodyOf("SplitBillGroup/fetchRequestedImage")["photoId"], "77");
    const auto file = profile->getProfileImage();
    ASSERT_TRUE(file && !file->empty());

    // A new view carries nothing over from the first, so its image must come from the stored file;
    // the request count below stays at one fetch for both.
    auto again = std::make_shared<LazypicView>(plat::ui::Rect{0, 0, 30, 30});
    tab->addProfileImageForLazypicView(again);
    EXPECT_EQ(again->imageName, *file);
    EXPECT_TRUE(again->image);
    EXPECT_EQ(requestsTo("SplitBillGroup/fetchRequestedImage"), before + 1);
}

TEST_F(TabScreensTest, TouchIdIsSwitchedOffAtTheServerWhenAskedAndTheAskIsClearedOnlyOnSuccess) {
    auto& defaults = plat::UserDefaults::standard();
    // The refused round comes first and leaves the flag set; the flag is set anew in each round,
    // so neither depends on the other.
    for (bool succeeds : {false, true}) {
        SCOPED_TRACE(succeeds ? "success" : "refused");
        if (!succeeds) {
            service().setCannedReply("touchId/disableTouchId",
                                     service::Reply::json({{"responseInfo", {{"responseCode", "1024"}}}}));
        } else {
            // With the canned refusal removed, the service's own route answers.
            service().clearCannedReply("touchId/disableTouchId");
        }
        defaults.setBool("TOUCHID_TOKEN_KEY_DELETE_REQUIRED_FROM_SERVER", true);
        const size_t before = requestsTo("touchId/disableTouchId");
        tab->checkForActiveInfoOrActionCard();
        ASSERT_TRUE(test::runMainUntil([&] { return requestsTo("touchId/disableTouchId") == before + 1; }, 30.0));
        settle();
        const plat::Json body = lastBodyOf("touchId/disableTouchId");
        // Exactly two fields, the token and the device id, so anything added to the request fails
        // here.
        EXPECT_EQ(body.size(), 2u);
        EXPECT_EQ(body["tokenID"], Utils::getTokenID());
        EXPECT_FALSE(body["deviceId"].get<std::string>().empty());
        // Still set after a refusal, so that the request can be made again, and cleared after
        // success.
        EXPECT_EQ(defaults.boolForKey("TOUCHID_TOKEN_KEY_DELETE_REQUIRED_FROM_SERVER"), !succeeds);
        AppDelegate::sharedDelegate().removeAllAlert();
        Driver().settle();
    }
}

TEST_F(TabScreensTest, BankIdAnswerReloadsLimitsAndWaitingPaymentsOrSaysItFailed) {
    tab->bankIDValidationCompletedWithSuccessClickOnCancelButton(false, false);
    Driver().settle();
    ASSERT_TRUE(Driver().alert());
    EXPECT_EQ(Driver().alert()->alertMessage(), "BANK_ID_AUTHENTICATION_FAILED");
    AppDelegate::sharedDelegate().removeAllAlert();
    Driver().settle();

    // The counts are taken just before the call because the login may have asked for both already;
    // the wait then needs exactly one more of each.
    const size_t limits = requestsTo("profile/fetchLimits");
    const size_t pending = requestsTo("payment/getReceivePendingTransaction");
    tab->bankIDValidationCompletedWithSuccessClickOnCancelButton(true, false);
    ASSERT_TRUE(test::runMainUntil([&] {
        return requestsTo("profile/fetchLimits") == limits + 1 &&
               requestsTo("payment/getReceivePendingTransaction") == pending + 1;
    }, 30.0));
}

}  // namespace
}  // namespace tovan
