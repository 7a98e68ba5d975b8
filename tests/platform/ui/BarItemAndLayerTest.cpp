#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TabBarItem.h"
#include "tests/support/TovanTest.h"

namespace {

using namespace plat::ui;
using BarItemAndLayerTest = tovan::test::TovanTest;

TEST_F(BarItemAndLayerTest, BarButtonAndTabBarItemsKeepTitleAttributesForEachStateApart) {
    const TextAttributes book{Font::fontWithNameSize("FedraSansAltPro-Book", 14), Color::whiteColor()};
    const TextAttributes dimmed{std::nullopt, Color::whiteColor().withAlpha(0.5)};
    const std::vector<std::shared_ptr<BarItem>> items{std::make_shared<BarButtonItem>(),
                                                      std::make_shared<TabBarItem>()};
    for (const auto& item : items) {
        item->setTitleTextAttributesForState(dimmed, ControlState::Normal);
        item->setTitleTextAttributesForState(book, ControlState::Normal);
        item->setTitleTextAttributesForState(dimmed, ControlState::Disabled);
        EXPECT_EQ(item->titleTextAttributesForState(ControlState::Normal), book);
        EXPECT_EQ(item->titleTextAttributesForState(ControlState::Disabled), dimmed);
        // A state without attributes of its own has none; the bar decides how it looks.
        EXPECT_EQ(item->titleTextAttributesForState(ControlState::Selected), std::nullopt);
        item->setTitleTextAttributesForState(std::nullopt, ControlState::Disabled);
        EXPECT_EQ(item->titleTextAttributesForState(ControlState::Disabled), std::nullopt);
        EXPECT_EQ(item->titleTextAttributesForState(ControlState::Normal), book);
    }
}

TEST_F(BarItemAndLayerTest, ACustomButtonWithoutTitleShowsThePictureItHolds) {
    // What the console prints and what `tap` finds: the "+" picture, not an empty text.
    auto button = std::make_shared<plat::ui::Button>(plat::ui::Rect{0, 0, 40, 40});
    auto picture = std::make_shared<plat::ui::ImageView>();
    picture->imageName = "plussbutton";
    button->addSubview(picture);
    EXPECT_EQ(plat::ui::BarButtonItem::initWithCustomView(button)->displayText(), "plussbutton");
    button->setTitleForState("Add", plat::ui::ControlState::Normal);
    EXPECT_EQ(plat::ui::BarButtonItem::initWithCustomView(button)->displayText(), "Add");
}

TEST_F(BarItemAndLayerTest, LayerKeepsSublayersBottomToTopAndNeverContainsItself) {
    auto root = std::make_shared<Layer>();
    auto gradient = std::make_shared<Layer>();
    gradient->colors = {Color::rgb255(0, 114, 114), Color::rgb255(1, 90, 90)};
    auto plain = std::make_shared<Layer>();
    auto inner = std::make_shared<Layer>();
    root->addSublayer(gradient);
    root->addSublayer(plain);
    root->addSublayer(gradient);  // already there: moves to the top
    plain->addSublayer(inner);
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{plain, gradient}));

    // Each of these would make a layer its own ancestor (and a reference cycle): refused.
    root->addSublayer(nullptr);
    root->addSublayer(root);
    inner->addSublayer(root);
    plain->addSublayer(root);
    EXPECT_EQ(root->sublayers().size(), 2u);
    EXPECT_EQ(plain->sublayers(), std::vector<std::shared_ptr<Layer>>{inner});
    EXPECT_TRUE(inner->sublayers().empty());

    // A view's own layer carries sublayers the same way.
    auto view = std::make_shared<View>();
    view->layer.addSublayer(gradient);
    EXPECT_EQ(view->layer.sublayers().front()->colors.size(), 2u);
}

}  // namespace
