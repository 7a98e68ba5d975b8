// The mini store: which navigations are the order hand-back, how the store page behaves in
// its web view, and an order bought and handed to the payment screen against the service.
#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "core/net/detail/PinningHook.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "purchases/MiniStoreReceiptViewController.h"
#include "purchases/MiniStoreRedirect.h"
#include "purchases/MiniStoreWebViewController.h"
#include "purchases/P2BMerchantSearchBMO.h"
#include "purchases/P2bPurchaseHistoryViewController.h"
#include "shell/AppDelegate.h"
#include "tests/merchant/MerchantServiceFixture.h"

namespace tovan {
namespace {

using plat::ui::NavigationActionPolicy;

// A navigation is a hand-back when it is the main frame's and its scheme, host, port and path fit
// the redirect address. The query plays no part in that decision; it merely supplies the id.
TEST(MiniStoreRedirectTest, OnlyTheRedirectAddressItselfHandsAnOrderBack) {
    const std::string redirect = "https://shop.example/paid";
    // Host case and the default port 443 make no difference, but port 8443 does. The path matches
    // by whole segments after dots are resolved: "/paid/done" lies under "/paid", "/paidout" does
    // not, and "/paid/../account" has left it, also when the dots are percent-encoded. An address
    // that does not parse is refused outright, even if the bad escape is only in its query.
    const struct {
        const char* url;
        bool mainFrame;
        bool isRedirect;
        // Empty in two different situations: not a hand-back at all, or a hand-back without a
        // usable id. The parameter name is case-sensitive, so "transactionID" gives none. With two
        // ids the first counts, and the value is percent-decoded, "a%20b" becoming "a b".
        std::optional<std::string> id;
    } cases[] = {
        {"https://shop.example/paid?transactionId=123&x=1", true, true, "123"},
        {"https://SHOP.example:443/paid/done?transactionId=7", true, true, "7"},
        {"https://shop.example/paid?transactionId=1&transactionId=2", true, true, "1"},
        {"https://shop.example/paid?transactionID=123", true, true, std::nullopt},
        {"https://shop.example/paid", true, true, std::nullopt},
        {"https://shop.example/paid?transactionId=a%20b", true, true, "a b"},
        {"https://shop.example.evil.test/?transactionId=123", true, false, std::nullopt},
        {"https://shop.example/paidout?transactionId=123", true, false, std::nullopt},
        {"http://shop.example/paid?transactionId=123", true, false, std::nullopt},
        {"https://shop.example:8443/paid?transactionId=123", true, false, std::nullopt},
        {"https://evil.test/?next=https://shop.example/paid?transactionId=1", true, false, std::nullopt},
        {"https://shop.example/paid?transactionId=123", false, false, std::nullopt},
        {"not a url", true, false, std::nullopt},
        // the path as the web view resolves it
        {"https://shop.example/paid/./?transactionId=5", true, true, "5"},
        {"https://shop.example/x/../paid?transactionId=6", true, true, "6"},
        {"https://shop.example/paid/../account?transactionId=1", true, false, std::nullopt},
        {"https://shop.example/paid/%2e%2E/account?transactionId=1", true, false, std::nullopt},
        {"https://shop.example/paid/..?transactionId=1", true, false, std::nullopt},
        // addresses the URI syntax refuses
        {"https://a@b@shop.example/paid?transactionId=1", true, false, std::nullopt},
        {"https://us%zz@shop.example/paid?transactionId=1", true, false, std::nullopt},
        {"https://us[r@shop.example/paid?transactionId=1", true, false, std::nullopt},
        {"https://shop.example%zz/paid?transactionId=1", true, false, std::nullopt},
        {"https://[::1/paid?transactionId=1", true, false, std::nullopt},
        {"https://shop.example:44a/paid?transactionId=1", true, false, std::nullopt},
        {"https://shop.example/paid?transactionId=%zz", true, false, std::nullopt},
        {"https://shop.example/pa%zzid?transactionId=1", true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = recogniseMiniStoreRedirect(c.url, redirect, c.mainFrame);
        EXPECT_EQ(found.isRedirect, c.isRedirect) << c.url;
        EXPECT_EQ(found.transactionId, c.id) << c.url;
    }
    // A merchant without a redirect address has no hand-back; an empty one must not act as a
    // prefix that matches everything.
    EXPECT_FALSE(recogniseMiniStoreRedirect("https://shop.example/paid", "", true).isRedirect);
    // Identical addresses are still refused when they are plain http.
    EXPECT_FALSE(recogniseMiniStoreRedirect("http://shop.example/paid", "http://shop.example/paid", true).isRedirect);
    // A trailing slash on the redirect address is no obstacle: "/a/" covers "/a/b".
    EXPECT_TRUE(recogniseMiniStoreRedirect("https://shop.example/a/b", "https://shop.example/a/", true).isRedirect);
    // Here the redirect address itself is malformed, with a name in brackets where an IP literal
    // belongs, and so it matches nothing.
    EXPECT_FALSE(recogniseMiniStoreRedirect("https://shop.example/paid", "https://[shop.example]/paid", true).isRedirect);
    // The default port may be written on the redirect's side as well, and a bracketed IPv6 host is
    // accepted.
    EXPECT_TRUE(recogniseMiniStoreRedirect("https://[::1]/paid/x", "https://[::1]:443/paid", true).isRedirect);
}

// The store on a web view that plays the page (nothing fetched).
class PlayedStore : public MiniStoreWebViewController {
protected:
    std::shared_ptr<plat::ui::WebView> makeStoreWebView(plat::ui::Rect frame) override {
        auto web = std::make_shared<plat::ui::WebView>(frame);
        // Set before the view is handed to the store, so that even its first load is merely noted
        // in loadedRequests. The tests then play navigations and finished pages by hand.
        web->fetchesPages = false;
        return web;
    }
};

// Fixture with two ways to a store: open() shows a hand-made merchant on a web view that fetches
// nothing, and openOperatorsStore() shows the demo world's merchant with its real page. In both,
// the store is the first screen of the navigation controller, so top() differs from the store as
// soon as a payment screen has been pushed.
class MiniStoreTest : public test::MerchantServiceTest {
protected:
    void SetUp() override {
        MerchantServiceTest::SetUp();
        merchant = std::make_shared<P2BMerchantInfo>();
        merchant->saleUnitId = "204";
        merchant->saleUnitName = "Minibutikken";
        merchant->storeURL = "https://shop.example/store";
        // Same host as the store page, so that the path alone tells a hand-back from ordinary
        // browsing.
        merchant->redirectionURL = "https://shop.example/paid";
    }
    template <class Store = PlayedStore>
    std::shared_ptr<Store> open(int32_t type = 23) {
        auto store = std::make_shared<Store>();
        // Merchant and type are given before the window shows the store, because showing it starts
        // the first load.
        store->setMerchantInfo(merchant);
        store->setTransactionType(type);
        navigation = std::make_shared<plat::ui::NavigationController>(store);
        window = std::make_shared<plat::ui::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        plat::RunLoop::main().drain();
        return store;
    }
    // The page starts a navigation; the store's decision.
    static NavigationActionPolicy decide(MiniStoreWebViewController& store, const std::string& url,
                                         bool hasTargetFrame = true, bool mainFrame = true) {
        // Asks the store as the web view would, but moves nothing: after Allow no page is loaded,
        // and after Cancel the web view is where it was.
        plat::ui::NavigationAction action;
        action.request.url = url;
        action.hasTargetFrame = hasTargetFrame;
        action.targetsMainFrame = mainFrame;
        // Stays empty if the store never answers. The store has to decide before the call returns,
        // as nothing is waited for here; a missing answer fails the expectation below, and Allow
        // is returned just to have a value.
        std::optional<NavigationActionPolicy> policy;
        store.webViewDecidePolicyForNavigationActionDecisionHandler(*store.miniStoreWKWebview, action,
                                                                    [&](NavigationActionPolicy p) { policy = p; });
        EXPECT_TRUE(policy);
        return policy.value_or(NavigationActionPolicy::Allow);
    }
    // The raw pointer is for comparing and casting; the navigation controller owns the screen.
    plat::ui::ViewController* top() { return navigation->viewControllers().back().get(); }
    // The demo world's Minibutikken, found by its serial as the menu strip finds it, its store
    // page shown from the operator; none when it cannot be.
    std::shared_ptr<MiniStoreWebViewController> openOperatorsStore(int32_t type) {
        detail::pinOperatorPages();
        auto search = std::make_shared<P2BMerchantSearchBMO>();
        auto found = run([&](auto done) {
            search->fetchMerchantDetailsForMerchantSerialNumberAndMerchantSalesUnitIdWithCompletionHandler("M204", "204",
                                                                                                           done);
        });
        // Replaces the fixture's hand-made merchant, because open() passes on whatever is stored
        // there. The cast leaves null when the result is of another kind, which the next line
        // turns into a null store for the caller to assert on.
        merchant = std::dynamic_pointer_cast<P2BMerchantInfo>(found->result);
        if (!merchant || !merchant->storeURL) return nullptr;
        auto store = open<MiniStoreWebViewController>(type);
        // Links exist only once the page has been fetched and read, so a store returned from here
        // can be clicked at once.
        if (!test::runMainUntil([&] { return !store->miniStoreWKWebview->pageLinks().empty(); })) return nullptr;
        return store;
    }

    std::shared_ptr<P2BMerchantInfo> merchant;
    std::shared_ptr<plat::ui::NavigationController> navigation;
    std::shared_ptr<plat::ui::Window> window;
};

TEST_F(MiniStoreTest, TheRedirectFetchesTheOrderAndPushesItsPaymentOfTheOpenersType) {
    // Type 24 differs from open()'s default of 23, so the payment screen can only have it from the
    // opener.
    auto store = open(24);
    EXPECT_EQ(store->miniStoreWKWebview->loadedRequests.back().url, "https://shop.example/store");
    // The store page has to be asked for anew and not taken from a local cache.
    EXPECT_EQ(store->miniStoreWKWebview->loadedRequests.back().cachePolicy,
              plat::ui::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_EQ(decide(*store, "https://shop.example/item/2"), NavigationActionPolicy::Allow);
    // Cancelled in the web view: the address is a message to the app, not a page to show. The
    // order is then fetched by the id it carries.
    EXPECT_EQ(decide(*store, "https://shop.example/paid?transactionId=7004&basket=1"), NavigationActionPolicy::Cancel);
    EXPECT_EQ(top(), store.get()) << "the store stays until the order is in";
    ASSERT_TRUE(test::runMainUntil([&] { return top() != store.get(); }));
    auto* payment = dynamic_cast<P2bProcessPaymentViewController*>(top());
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->transactionInProcess->merchantTransactionType, 24);
    EXPECT_EQ(payment->transactionInProcess->transaction->tovanTransactionId, "7004");
    // The hand-back address holds no amount, so this value must come from the service's details
    // for 7004.
    EXPECT_EQ(payment->transactionInProcess->transaction->amount, "89.00");
    EXPECT_EQ(Json::parse(last().body)["transactionInfo"]["tovanTransactionId"], "7004");
}

// A hand-back that names another shop's payment: its details show that shop on the payment
// screen, but rename nothing of the store's merchant, and the mini store's road does not pay it.
TEST_F(MiniStoreTest, AnotherShopsPaymentRenamesNoMerchantAndIsNotPaid) {
    auto store = open();
    EXPECT_EQ(decide(*store, "https://shop.example/paid?transactionId=7001"), NavigationActionPolicy::Cancel);
    ASSERT_TRUE(test::runMainUntil([&] { return top() != store.get(); }));
    auto* payment = dynamic_cast<P2bProcessPaymentViewController*>(top());
    ASSERT_TRUE(payment);
    // The details of 7001 belong to a different shop than the store that was opened, and the
    // payment screen shows the shop that would really be paid.
    EXPECT_EQ(payment->transactionInProcess->merchant->saleUnitName, "Tovan Kaffebar");
    // The test still holds the merchant it gave the store, so a name or id written through to that
    // object would show up here.
    EXPECT_EQ(merchant->saleUnitName, "Minibutikken");
    EXPECT_EQ(merchant->saleUnitId, "204");
    // Stands in for the user's choice of card, so that the approval gets as far as the service.
    payment->transactionInProcess->selectedCard = std::make_shared<CardInfoBO>();
    payment->transactionInProcess->selectedCard->strCardId = "5001";
    auto answer = run([&](auto done) { payment->transactionInProcess->approveRequestWithCompletionHandler(done); });
    ASSERT_TRUE(answer && answer->responseInfo);
    // A refusal given by the service itself: an answer with a response code came back, and the
    // last request shows that it went by the mini store's own approve path.
    EXPECT_EQ(answer->responseInfo->responseCode, "1024");
    EXPECT_EQ(last().path, "v1/payment/ministore/approve");
}

TEST_F(MiniStoreTest, TelLinksNewWindowsAndFailures) {
    auto store = open();
    auto& application = plat::ui::Application::sharedApplication();
    // A phone link never loads in the web view; the store passes it to the application.
    EXPECT_EQ(decide(*store, "tel:+4722000000"), NavigationActionPolicy::Cancel);
    EXPECT_EQ(application.openedURLs.back(), "tel:+4722000000");
    // Without an application for the scheme the link is still cancelled but not opened. The second
    // number differs from the first, so the unchanged last entry proves it.
    application.openableSchemes.erase("tel");
    EXPECT_EQ(decide(*store, "tel:+4799999999"), NavigationActionPolicy::Cancel);
    EXPECT_EQ(application.openedURLs.back(), "tel:+4722000000");

    // A link for a new window opens in the same view.
    plat::ui::NavigationAction blank;
    blank.request.url = "https://shop.example/terms";
    blank.hasTargetFrame = false;
    // No second web view is returned. The store loads the address into its own view instead, as
    // the next check shows.
    EXPECT_FALSE(store->webViewCreateWebViewWithConfigurationForNavigationActionWindowFeatures(
        *store->miniStoreWKWebview, {}, blank, {}));
    EXPECT_EQ(store->miniStoreWKWebview->loadedRequests.back().url, "https://shop.example/terms");
    // Both flags are false here, yet it counts as the main frame because there is no target frame.
    // With a target frame, the same second flag makes it a frame inside the page, and the
    // navigation below is allowed.
    EXPECT_EQ(decide(*store, "https://shop.example/paid?transactionId=1", false, false), NavigationActionPolicy::Cancel)
        << "a new window's navigation is the main frame's";
    EXPECT_EQ(decide(*store, "https://shop.example/paid?transactionId=1", true, false), NavigationActionPolicy::Allow)
        << "a frame inside the page hands nothing back";

    // Cancelled by a newer navigation: nothing changes; a refused page: access denied for good.
    store->webViewDidFailProvisionalNavigationWithError(*store->miniStoreWKWebview, {}, {-999, "", ""});
    EXPECT_TRUE(store->accessDeniedView->hidden);
    std::optional<plat::ui::NavigationResponsePolicy> response;
    plat::ui::NavigationResponse notFound;
    notFound.statusCode = 404;
    store->webViewDecidePolicyForNavigationResponseDecisionHandler(*store->miniStoreWKWebview, notFound,
                                                                   [&](auto p) { response = p; });
    // A 404 page is refused and not displayed. The failure reported next, with code 102, then
    // brings up the denied view, unlike the cancelled load above.
    EXPECT_EQ(response, plat::ui::NavigationResponsePolicy::Cancel);
    store->webViewDidFailProvisionalNavigationWithError(*store->miniStoreWKWebview, {}, {102, "", ""});
    EXPECT_FALSE(store->accessDeniedView->hidden);
    EXPECT_TRUE(store->miniStoreWKWebview->hidden);
    // The same ordinary address is allowed in a healthy store. After denial the store accepts no
    // further navigation.
    EXPECT_EQ(decide(*store, "https://shop.example/item/2"), NavigationActionPolicy::Cancel);
}

// The store's Close, its receipt's Done and the Back of a history after a direct payment each
// take away their own screen and the screen that presented it.
TEST_F(MiniStoreTest, CloseDoneAndBackTakeAwayTheScreenAndItsPresenter) {
    auto store = std::make_shared<PlayedStore>();
    store->setMerchantInfo(merchant);
    store->setTransactionType(23);
    auto receipt = std::make_shared<MiniStoreReceiptViewController>();
    auto history = std::make_shared<P2bPurchaseHistoryViewController>();
    history->setObjMerchantTransactionHistory(P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(2, merchant));
    // The lambdas capture the screens by reference, which is fine as both live until the test
    // ends. What differs between rows is the screen and its way out; the stack around it is built
    // the same way.
    const struct {
        const char* name;
        std::shared_ptr<plat::ui::ViewController> screen;
        std::function<void()> leave;
    } cases[] = {
        {"store Close", store, [&] { store->closeButtonTapped(); }},
        {"receipt Done", receipt, [&] { receipt->doneButtonClicked(); }},
        {"history Back", history, [&] { history->backButtonClickForHome(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a fresh stack: root presents the opener's navigation controller, and the opener
        // presents that of the screen under test. A new window and root keep one case from leaning
        // on what the one before left behind.
        auto root = std::make_shared<plat::ui::ViewController>();
        window = std::make_shared<plat::ui::Window>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        auto opener = std::make_shared<plat::ui::ViewController>();
        root->presentViewControllerAnimatedCompletion(std::make_shared<plat::ui::NavigationController>(opener), false);
        opener->presentViewControllerAnimatedCompletion(std::make_shared<plat::ui::NavigationController>(c.screen), false);
        plat::Clock::advance(1);
        settle();
        // Guards the final check: if the screen had never been presented, an empty root would not
        // prove that leaving works.
        ASSERT_TRUE(c.screen->presentingViewController());
        c.leave();
        plat::Clock::advance(1);
        plat::RunLoop::main().drain();
        // Nothing is left on the root, so both levels are gone. Had the screen alone been
        // dismissed, the root would still be presenting the opener.
        EXPECT_FALSE(root->presentedViewController());
    }
}

TEST_F(MiniStoreTest, AStoreAddressThatIsNotHttpsIsNeverLoaded) {
    // Changed before open(), since the store reads the address when it starts its first load.
    merchant->storeURL = "http://shop.example/store";
    auto store = open();
    // No load was even attempted, and the user gets the denied view in place of an empty page.
    EXPECT_TRUE(store->miniStoreWKWebview->loadedRequests.empty());
    EXPECT_FALSE(store->accessDeniedView->hidden);
}

// Back is on the bar only where it goes a page back: the store's first page offers Close alone,
// and a person's Back after a link returns to the page before.
TEST_F(MiniStoreTest, TheBackButtonFollowsTheHistoryAfterAFinishedPageOrATouch) {
    auto store = open();
    auto& web = *store->miniStoreWKWebview;
    plat::ui::Driver driver;
    // A finished page makes the store look at the web view's history again. On the first page
    // there is nothing to go back to.
    web.simulateFinish();
    EXPECT_TRUE(store->backButton->hidden);
    // Checked through the driver as well: the button must be absent from what a person sees and
    // can press, not merely flagged as hidden.
    EXPECT_EQ(driver.screenText().find("nav-left"), std::string::npos) << driver.screenText();
    EXPECT_FALSE(driver.back());
    EXPECT_EQ(driver.lastError.text(), "no back button");
    // A navigation adds to the history, but the button follows when the page has finished, so the
    // two calls belong together.
    web.simulateNavigation("https://shop.example/item/2");
    web.simulateFinish();
    EXPECT_FALSE(store->backButton->hidden);
    ASSERT_TRUE(driver.back()) << driver.lastError;
    // Going back is a navigation too; the button is judged anew when that page has finished.
    web.simulateFinish();
    EXPECT_TRUE(store->backButton->hidden) << "back on the first page";
    EXPECT_EQ(web.URL(), "https://shop.example/store");
    web.simulateNavigation("https://shop.example/item/2");
    web.simulateFinish();
    // A touch checks again 0.3 s later; a second touch starts the wait again.
    store->backButton->hidden = true;
    plat::NotificationCenter::defaultCenter().post("MiniStoreTouch");
    plat::Clock::advance(0.2);
    plat::NotificationCenter::defaultCenter().post("MiniStoreTouch");
    // Touches came at 0 and 0.2 s, and it is now 0.4 s. The first touch's check would have been
    // due at 0.3 s, so the button still being hidden shows that the second touch replaced it. The
    // next step reaches 0.5 s, which is 0.3 s after the second touch.
    plat::Clock::advance(0.2);
    EXPECT_TRUE(store->backButton->hidden);
    plat::Clock::advance(0.1);
    EXPECT_FALSE(store->backButton->hidden);
    store->backButtonTapped();
    web.simulateFinish();
    EXPECT_TRUE(store->backButton->hidden) << "back on the first page";
}

// The demo world's Minibutikken: its store page comes from the operator, and "Buy" hands a
// fresh order to the payment screen.
TEST_F(MiniStoreTest, AnOrderBoughtInTheServicesStoreReachesThePaymentScreen) {
    auto store = openOperatorsStore(25);
    ASSERT_TRUE(store);
    // Exactly one request for the store page: showing the store does not fetch it twice.
    const auto shown = requestsAt("pages/ministore");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].header("Authorization"), "Token " + Utils::getTokenID()) << "the order is made for this session";
    // Follows the address in the fetched page itself, so the page's link and the store's
    // recognition of the hand-back are tested together.
    ASSERT_TRUE(store->miniStoreWKWebview->followPageLink("Buy"));
    ASSERT_TRUE(test::runMainUntil([&] { return top() != store.get(); }));
    auto* payment = dynamic_cast<P2bProcessPaymentViewController*>(top());
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->transactionInProcess->merchantTransactionType, 25);
    EXPECT_EQ(payment->transactionInProcess->transaction->amount, "89.00");
    EXPECT_FALSE(payment->transactionInProcess->transaction->zudodedReceiptURL.empty());
    // The hand-back was cancelled in the web view, and that must not be mistaken for a page that
    // failed to load.
    EXPECT_TRUE(store->accessDeniedView->hidden);
}

// A server that answers the store's page with a redirect to the hand-back address hands the
// order over as a link would: the store stays on its page, and the payment screen comes.
TEST_F(MiniStoreTest, AServersRedirectToTheHandBackAddressIsCaught) {
    auto store = openOperatorsStore(23);
    ASSERT_TRUE(store);
    std::string buy;
    // The address is taken from the page instead of being put together here, because it belongs to
    // an order made for this page. It stays empty when there is no such link, which the assertion
    // below catches.
    for (const auto& link : store->miniStoreWKWebview->pageLinks())
        if (link.text == "Buy") buy = link.url;
    ASSERT_FALSE(buy.empty());
    // Captures the address by value, as the service keeps the handler beyond this statement. The
    // reply has no page, just a 302 status and the hand-back address as its Location.
    service().setRoute("pages/ministore/hop", [buy](const service::Request&) {
        service::Reply reply;
        reply.status = 302;
        reply.headers = {{"Location", buy}};
        return reply;
    });
    // Cuts off the query before the new segment is added: "pages/ministore?a=1" becomes
    // "pages/ministore" and then "pages/ministore/hop", the route set above. Without a "?" find
    // gives npos and substr keeps the whole address.
    const std::string shop = merchant->storeURL->substr(0, merchant->storeURL->find('?'));
    store->miniStoreWKWebview->loadRequest(plat::ui::URLRequest::requestWithURL(shop + "/hop"));
    // The payment screen can only come from the redirect, since no link was followed and the
    // address asked for is not the hand-back itself.
    ASSERT_TRUE(test::runMainUntil([&] { return top() != store.get(); }));
    auto* payment = dynamic_cast<P2bProcessPaymentViewController*>(top());
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->transactionInProcess->merchantTransactionType, 23);
    EXPECT_EQ(requestsTo("pages/ministore/paid"), 0u) << "the hand-back address is never fetched";
    EXPECT_TRUE(store->accessDeniedView->hidden);
    EXPECT_FALSE(store->stopLoading);
}

}  // namespace
}  // namespace tovan
