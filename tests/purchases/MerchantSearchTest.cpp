// Merchant search on the manual clock against the service's demo world.
#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/devices/LocationManager.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "purchases/TovanMerchantSearchViewController.h"
#include "service/routes/ListRoutes.h"
#include "shell/AppDelegate.h"
#include "tests/merchant/MerchantServiceFixture.h"

namespace tovan {
namespace {

using plat::devices::AuthorizationStatus;

// Fixture that opens the search screen under a chosen location permission. searches() counts
// requests since the log was last cleared, so a test that types after the nearby list has loaded
// clears the log first.
class MerchantSearchTest : public test::MerchantServiceTest {
protected:
    void open(AuthorizationStatus status) {
        // Permission and position are set before the screen is built, so that its first decision
        // already sees them.
        plat::devices::LocationManager::setAuthorizationStatus(status);
        AppDelegate::sharedDelegate().currentCoordinate = {59.9139, 10.7522};
        screen = std::make_shared<TovanMerchantSearchViewController>();
        navigation = std::make_shared<plat::ui::NavigationController>(screen);
        window = std::make_shared<plat::ui::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        plat::RunLoop::main().drain();
    }
    // The last section holds the list under test. Call this afresh after each step instead of
    // keeping the reference, which a rebuilt list would leave dangling.
    const TovanMerchantSearchViewController::Section& result() { return screen->merchantSearchGroupList.back(); }
    size_t searches() { return requestsTo("saleUnit/searchWithLocation"); }

    std::shared_ptr<TovanMerchantSearchViewController> screen;
    std::shared_ptr<plat::ui::NavigationController> navigation;
    std::shared_ptr<plat::ui::Window> window;
};

TEST_F(MerchantSearchTest, WithoutLocationNothingIsAskedAndTheNoHitsRowLinksToTheSettings) {
    // open() sets a position even here, so it is the denied permission, not a missing coordinate,
    // that holds the request back.
    open(AuthorizationStatus::Denied);
    EXPECT_EQ(searches(), 0u);
    EXPECT_EQ(result().header, "RESULTANT_TEXT");
    EXPECT_EQ(screen->tableCelltype, 2);
    EXPECT_TRUE(result().merchants.empty());
}

TEST_F(MerchantSearchTest, NearbyShopsComeFirstAndTypingSearchesOnceASecondAfterTheLastKey) {
    open(AuthorizationStatus::AuthorizedWhenInUse);
    // The heading is in place before the answer is, so the rows have to be waited for separately.
    EXPECT_EQ(result().header, "NEAR_BY_TEXT");
    ASSERT_TRUE(test::runMainUntil([&] { return !result().merchants.empty(); }));
    settle();
    EXPECT_EQ(result().merchants.front()->saleUnitName, "Minibutikken");
    EXPECT_EQ(result().merchants.front()->distance, "150 m");

    service().clearRequestLog();
    screen->searchList("M");
    EXPECT_EQ(screen->tableCelltype, 3) << "one character: no request";
    screen->searchList("Mi");
    plat::Clock::advance(0.5);
    screen->searchList("Min");
    // Now 1.4 s after "Mi" but only 0.9 s after "Min". Still no request, so the later key
    // restarted the wait; the next 0.1 s completes its second.
    plat::Clock::advance(0.9);
    EXPECT_EQ(searches(), 0u);
    plat::Clock::advance(0.1);
    ASSERT_TRUE(test::runMainUntil([&] { return searches() == 1 && screen->tableCelltype == 2; }));
    settle();
    EXPECT_EQ(Json::parse(requestsAt("saleUnit/searchWithLocation").back().body)["searchString"], "Min");
    ASSERT_EQ(result().merchants.size(), 1u);
    EXPECT_EQ(result().header, "RESULTANT_TEXT");

    // Two characters, then one deleted within the second: the request still goes, its answer
    // is not shown.
    screen->searchList("Tov");
    screen->searchList("To");
    plat::Clock::advance(0.5);
    screen->searchList("T");
    // This is 1.1 s after "To" and 0.6 s after "T". The single character neither cancelled the
    // pending request nor started one of its own.
    plat::Clock::advance(0.6);
    // Two in total: the one for "Min" is still in the log.
    ASSERT_TRUE(test::runMainUntil([&] { return searches() == 2; }));
    settle();
    // The answer must have been handled by now, or the empty list below would prove nothing.
    plat::RunLoop::main().drain();
    EXPECT_EQ(screen->tableCelltype, 3);
    EXPECT_TRUE(result().merchants.empty());
}

// The end of the nearby list loads the next page and shows it, every row once, as a result.
TEST_F(MerchantSearchTest, TheNextPageOfTheNearbyListIsShownWithoutAGap) {
    service().setRoute("saleUnit/searchWithLocation", service::merchantSearchFiller);
    open(AuthorizationStatus::AuthorizedWhenInUse);
    ASSERT_TRUE(test::runMainUntil([&] { return !result().merchants.empty(); }));
    settle();
    ASSERT_EQ(result().header, "NEAR_BY_TEXT");
    ASSERT_EQ(result().merchants.size(), 21u) << "rows 0 to 20, both included";
    // Called directly, in place of scrolling to the end of the list.
    screen->callWebserviceNextRecord();
    ASSERT_TRUE(test::runMainUntil([&] { return result().merchants.size() > 21; }));
    settle();
    EXPECT_EQ(result().header, "RESULTANT_TEXT");
    EXPECT_EQ(screen->tableCelltype, 2);
    // Comparing the full list of names catches gaps, repeats and wrong order at once. The first
    // page ends with row 20, so the next has to begin at 21; starting at 20 would show "Merchant
    // 20" twice.
    std::vector<std::string> names;
    for (const auto& m : result().merchants) names.push_back(m->saleUnitName.value_or(""));
    std::vector<std::string> expected;
    for (int64_t i = 0; i < service::kMerchantCount; ++i) expected.push_back("Merchant " + std::to_string(i));
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace tovan
