#include <gtest/gtest.h>

#include "platform/base/Exception.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Driver.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"
#include "tests/support/TovanTest.h"

namespace {

using namespace plat::ui;

struct Cell : CollectionViewCell {
    int reuses = 0;
    void prepareForReuse() override {
        CollectionViewCell::prepareForReuse();
        ++reuses;
    }
};

struct Grid : CollectionViewDataSource, CollectionViewDelegate, CollectionViewLayoutSizeForItemAtIndexPath,
              CollectionViewLayoutInsetForSectionAtIndex, CollectionViewLayoutMinimumInteritemSpacingForSectionAtIndex {
    int64_t count = 40;
    std::vector<std::string> log;
    int64_t collectionViewNumberOfItemsInSection(CollectionView&, int64_t) override { return count; }
    std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView& c, const IndexPath& p) override {
        return c.dequeueReusableCellWithReuseIdentifierForIndexPath("Cell", p);
    }
    Size collectionViewLayoutSizeForItemAtIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath& p) override {
        return p.item() == 0 ? Size{300, 50} : Size{100, 100};
    }
    EdgeInsets collectionViewLayoutInsetForSectionAtIndex(CollectionView&, CollectionViewLayout&, int64_t) override {
        return EdgeInsets{10, 5, 10, 5};
    }
    double collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(CollectionView&, CollectionViewLayout&,
                                                                        int64_t) override {
        return 5;
    }
    void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& p) override {
        log.push_back("select " + std::to_string(p.item()));
    }
    void collectionViewDidDeselectItemAtIndexPath(CollectionView&, const IndexPath& p) override {
        log.push_back("deselect " + std::to_string(p.item()));
    }
};

class CollectionViewTest : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        auto layout = std::make_shared<CollectionViewFlowLayout>();
        layout->minimumLineSpacing = 20;
        collection = std::make_shared<CollectionView>(Rect{0, 0, 320, 480}, layout);
        collection->registerClassForCellWithReuseIdentifier<Cell>("Cell");
        collection->dataSource = &grid;
        collection->delegate = &grid;
        collection->reloadData();
    }
    Grid grid;
    std::shared_ptr<CollectionView> collection;
};

TEST_F(CollectionViewTest, FlowLayoutUsesTheDelegatesSizesInsetsAndSpacing) {
    // Width 320 minus insets 5+5 leaves 310: one 300-wide item alone, then three of 100 + 5.
    EXPECT_EQ(collection->frameForItemAtIndexPath(IndexPath{0, 0}), (Rect{5, 10, 300, 50}));
    EXPECT_EQ(collection->frameForItemAtIndexPath(IndexPath{0, 1}), (Rect{5, 80, 100, 100}));
    EXPECT_EQ(collection->frameForItemAtIndexPath(IndexPath{0, 3}), (Rect{215, 80, 100, 100}));
    EXPECT_EQ(collection->frameForItemAtIndexPath(IndexPath{0, 4}), (Rect{5, 200, 100, 100}));
    // 39 small items make 13 lines: 10 + 50 + 13 * (20 + 100) + 10.
    EXPECT_EQ(collection->contentSize.height, 10 + 50 + 13 * 120 + 10);
    EXPECT_EQ(collection->indexPathForItemAtPoint(Point{120, 90}), (IndexPath{0, 2}));
    EXPECT_EQ(collection->indexPathForItemAtPoint(Point{107, 90}), std::nullopt) << "in the spacing";
}

TEST_F(CollectionViewTest, ScrolledOutCellsAreReusedAndUnregisteredIdentifiersRaise) {
    size_t firstScreen = collection->visibleCells().size();
    EXPECT_EQ(firstScreen, 1u + 4 * 3);
    collection->setContentOffset(Point{0, 1200});
    int reuses = 0;
    for (auto& c : collection->visibleCells()) reuses += std::static_pointer_cast<Cell>(c)->reuses;
    EXPECT_GT(reuses, 0);
    for (auto& c : collection->visibleCells()) EXPECT_EQ(c->superview(), collection.get());
    EXPECT_THROW(collection->dequeueReusableCellWithReuseIdentifierForIndexPath("Other", IndexPath{0, 0}),
                 plat::Exception);
}

TEST_F(CollectionViewTest, TapSelectsOneItemAndBatchUpdatesCheckCounts) {
    EXPECT_TRUE(collection->simulateTapItemAtIndexPath(IndexPath{0, 2}));
    EXPECT_TRUE(collection->cellForItemAtIndexPath(IndexPath{0, 5})->driverTap());
    EXPECT_EQ(grid.log, (std::vector<std::string>{"select 2", "deselect 2", "select 5"}));
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 5}}));

    grid.count = 38;
    bool done = false;
    collection->performBatchUpdatesCompletion(
        [&] { collection->deleteItemsAtIndexPaths({IndexPath{0, 0}, IndexPath{0, 1}}); }, [&](bool) { done = true; });
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 3}}));
    EXPECT_FALSE(done);
    plat::RunLoop::main().drain();
    EXPECT_TRUE(done);

    grid.count = 30;
    EXPECT_THROW(collection->insertItemsAtIndexPaths({IndexPath{0, 0}}), plat::Exception);
}

// Under a gesture that does not take a one-finger tap the touch selects the item it lands on.
TEST_F(CollectionViewTest, ATouchThatEndsWhereItBeganSelectsTheItem) {
    auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(collection);
    auto gesture = std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {});
    gesture->numberOfTouchesRequired = 2;
    root->view()->addGestureRecognizer(gesture);
    plat::Clock::advance(0);
    Driver driver;
    ASSERT_TRUE(driver.tapView(collection->cellForItemAtIndexPath(IndexPath{0, 3}))) << driver.lastError;
    EXPECT_EQ(grid.log, (std::vector<std::string>{"select 3"}));
}

}  // namespace
