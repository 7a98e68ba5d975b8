#include <cmath>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/Label.h"
#include "tests/support/TovanTest.h"

namespace {

using namespace plat::ui;

// Cards on a vertical wheel, as the card screen sets it up.
struct Cards : CarouselDataSource, CarouselDelegate, CarouselValueForOptionWithDefault,
               CarouselItemTransformForOffsetBaseTransform {
    int64_t count = 5;
    bool wrap = true;
    std::vector<std::string> log;
    int reusedViews = 0;
    int64_t numberOfItemsInCarousel(Carousel&) override { return count; }
    std::shared_ptr<View> carouselViewForItemAtIndexReusingView(Carousel&, int64_t index,
                                                                std::shared_ptr<View> reusing) override {
        auto label = std::dynamic_pointer_cast<Label>(reusing);
        if (label) ++reusedViews;
        else label = std::make_shared<Label>(Rect{0, 0, 200, 120});
        label->setText("Card " + std::to_string(index));
        return label;
    }
    double carouselValueForOptionWithDefault(Carousel&, CarouselOption option, double value) override {
        switch (option) {
        case CarouselOption::Wrap: return wrap ? 1 : 0;
        case CarouselOption::VisibleItems: return 3;
        default: return value;
        }
    }
    Transform3D carouselItemTransformForOffsetBaseTransform(Carousel&, double offset, Transform3D base) override {
        double a = offset / 10 * 2 * M_PI, r = 100;
        return base.translatedBy(0, r * std::sin(a), r * std::cos(a) - r);
    }
    void carouselCurrentItemIndexDidChange(Carousel& c) override { log.push_back("current " + std::to_string(c.currentItemIndex())); }
    void carouselDidSelectItemAtIndex(Carousel&, int64_t i) override { log.push_back("select " + std::to_string(i)); }
};

class CarouselTest : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        carousel = std::make_shared<Carousel>(Rect{0, 0, 320, 400});
        carousel->type = CarouselType::Custom;
        carousel->vertical = true;
        carousel->dataSource = &cards;
        carousel->delegate = &cards;
        carousel->reloadData();
    }
    Cards cards;
    std::shared_ptr<Carousel> carousel;
};

TEST_F(CarouselTest, LoadsTheItemsAroundTheCurrentOneWithTheDelegatesTransform) {
    EXPECT_EQ(cards.log, (std::vector<std::string>{"current 0"}));
    EXPECT_EQ(carousel->indexesForVisibleItems(), (std::vector<int64_t>{0, 1, 4})) << "wraps round";
    auto t = carousel->transformForItemAtIndex(1);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->ty(), 100 * std::sin(2 * M_PI / 10), 1e-9);
    EXPECT_NEAR(carousel->transformForItemAtIndex(4)->ty(), -100 * std::sin(2 * M_PI / 10), 1e-9);
    EXPECT_EQ(carousel->currentItemView()->superview(), carousel->contentView.get());
}

TEST_F(CarouselTest, ScrollingAnimatedEndsOnTheClockAndReusesViews) {
    carousel->scrollToItemAtIndexAnimated(2, true);
    EXPECT_TRUE(carousel->isScrolling());
    EXPECT_EQ(carousel->currentItemIndex(), 0);
    plat::Clock::advance(Carousel::kScrollDuration);
    EXPECT_EQ(carousel->currentItemIndex(), 2);
    EXPECT_EQ(cards.log.back(), "current 2");
    EXPECT_EQ(carousel->indexesForVisibleItems(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_GT(cards.reusedViews, 0);
    EXPECT_EQ(std::static_pointer_cast<Label>(carousel->currentItemView())->text(), "Card 2");

    // The short way round the wheel: from 2 to 4 is forward, from 4 to 0 also.
    carousel->scrollToItemAtIndexAnimated(4, false);
    carousel->scrollToItemAtIndexAnimated(0, false);
    EXPECT_EQ(carousel->currentItemIndex(), 0);
}

TEST_F(CarouselTest, TapTurnsToTheItemThenSelectsAndSwipeStopsAtTheEndsWithoutWrap) {
    carousel->simulateTapItemAtIndex(1);
    EXPECT_EQ(cards.log.back(), "select 1");
    plat::Clock::advance(1);
    EXPECT_EQ(carousel->currentItemIndex(), 1);

    cards.wrap = false;
    carousel->setCurrentItemIndex(0);
    carousel->reloadData();
    EXPECT_EQ(carousel->indexesForVisibleItems(), (std::vector<int64_t>{0, 1, 2})) << "the window stays in the list";
    carousel->simulateSwipeByItems(10);
    plat::Clock::advance(1);
    EXPECT_EQ(carousel->currentItemIndex(), 4);
    EXPECT_EQ(carousel->indexesForVisibleItems(), (std::vector<int64_t>{2, 3, 4}));
    cards.count = 0;
    carousel->reloadData();
    EXPECT_EQ(carousel->currentItemIndex(), -1);
}

}  // namespace
