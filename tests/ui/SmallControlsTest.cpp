/*
 * Tests a set of small, unrelated views and helpers, each by setting its inputs and reading back
 * the frames, texts, colours or flags it produces. The tests share only the fixture and a lookup
 * for the badge label; no test relies on what another has done. Where a helper changes a view it
 * is given, the same view is passed through several calls in turn, so the order of the calls
 * inside those tests is part of what is checked.
 */
#include <gtest/gtest.h>

#include "platform/devices/LocationManager.h"
#include "platform/ui/Label.h"
#include "tests/support/TovanTest.h"
#include "ui/Circular_Progress.h"
#include "ui/ErrorCell.h"
#include "ui/MoveView.h"
#include "ui/NSDataStringConverer.h"
#include "ui/NoRecordFoundTableViewCell.h"
#include "ui/P2BCustomPageControl.h"
#include "ui/UITabBarItemBadgeBackground.h"

namespace {

using plat::ui::Color;
using plat::ui::Rect;
namespace Badge = tovan::UITabBarItemBadgeBackground;

class SmallControls : public tovan::test::TovanTest {};

// Finds the label by its tag among the badge view's children. It gives null when the item has no
// badge view or no label with that tag.
std::shared_ptr<plat::ui::Label> customBadge(plat::ui::TabBarItem& item) {
    if (!item.badgeView()) return nullptr;
    for (const auto& sub : item.badgeView()->subviews())
        if (sub->tag == Badge::kCustomBadgeTag) return std::dynamic_pointer_cast<plat::ui::Label>(sub);
    return nullptr;
}

TEST_F(SmallControls, BadgeTextsFollowTheCount) {
    // The platform text is the parsed number, with a space added below 10: "7" gives "7 ", "-3"
    // gives "-3 ", and "12" stays as it is. The custom label shows the count as given, so "07"
    // stays "07" there while the platform text becomes "7 ".
    const struct { std::optional<std::string> count; std::optional<std::string> platform; std::string custom; } cases[] = {
        {"7", "7 ", "7"},
        {"12", "12", "12"},
        {"-3", "-3 ", "-3"},
        {"07", "7 ", "07"},
    };
    for (const auto& c : cases) {
        plat::ui::TabBarItem item;
        Badge::setCustomBadgeValueIsSeletedIndex(item, c.count, false);
        EXPECT_EQ(item.badgeValue(), c.platform) << *c.count;
        auto label = customBadge(item);
        ASSERT_TRUE(label) << *c.count;
        EXPECT_EQ(label->text(), c.custom);
        EXPECT_EQ(label->backgroundColor, Color::rgb255(88, 89, 91));
    }

    plat::ui::TabBarItem item;
    Badge::showCustomBadgeCountWithSeletedIndex(item, "5", true);
    EXPECT_EQ(customBadge(item)->backgroundColor, Color::rgb255(231, 106, 11));
    Badge::setCustomBadgeValueIsSeletedIndex(item, "6", true);  // the earlier label is replaced
    size_t labels = 0;
    // The comparison adds 1 for a tagged label and 0 for other children. A total of 2 would mean
    // that labels pile up with each new count.
    for (const auto& sub : item.badgeView()->subviews()) labels += sub->tag == Badge::kCustomBadgeTag;
    EXPECT_EQ(labels, 1u);
    // Recolours the label already there for the new selection state, without needing a count.
    Badge::seletedTabbarUnreadCount(item, false);
    EXPECT_EQ(customBadge(item)->backgroundColor, Color::rgb255(88, 89, 91));

    // A count that is empty or no number leaves the badge of 6 in place, whereas "0" and an absent
    // count remove it.
    Badge::setCustomBadgeValueIsSeletedIndex(item, "", false);  // untouched
    EXPECT_EQ(item.badgeValue(), "6 ");
    Badge::setCustomBadgeValueIsSeletedIndex(item, "abc", false);
    EXPECT_EQ(item.badgeValue(), "6 ");
    Badge::setCustomBadgeValueIsSeletedIndex(item, "0", false);
    EXPECT_FALSE(item.badgeValue());
    EXPECT_FALSE(item.badgeView());
    Badge::setCustomBadgeValueIsSeletedIndex(item, "3", false);
    Badge::setCustomBadgeValueIsSeletedIndex(item, std::nullopt, false);
    EXPECT_FALSE(item.badgeValue());
}

TEST_F(SmallControls, PageIndicatorMarksTheCurrentDot) {
    auto pages = tovan::P2BCustomPageControl::initWithFrame(Rect{0, 0, 100, 10});
    pages->numberOfPages = 4;
    pages->setCurrentPage(2);
    ASSERT_EQ(pages->subviews().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        auto dot = pages->imageViewForSubview(pages->subviews()[i]);
        EXPECT_EQ(dot->imageName, i == 2 ? tovan::P2BCustomPageControl::kCurrentImageName
                                         : tovan::P2BCustomPageControl::kOtherImageName);
        // The lookup hands back the image view that the dot already holds.
        EXPECT_EQ(pages->subviews()[i]->subviews().size(), 1u);  // reused, not added again
    }
    // Both ends of the move are checked: dot 0 takes the current image and dot 2 has to give it
    // up.
    pages->setCurrentPage(0);
    EXPECT_EQ(pages->imageViewForSubview(pages->subviews()[0])->image, pages->currentPageIndicatorImage);
    EXPECT_EQ(pages->imageViewForSubview(pages->subviews()[2])->image, pages->otherPageIndicatorImage);
}

TEST_F(SmallControls, MoveViewSlidesFormsAroundTheKeyboard) {
    auto form = std::make_shared<plat::ui::View>(Rect{0, 0, 320, 568});
    plat::ui::TextField low(Rect{10, 500, 200, 30});
    tovan::MoveView::setViewMovedUpWithFrameTextFieldKeyboardSizeView(true, {}, low, {320, 216}, form);
    // The field ends at 500 + 30 = 530 and the keyboard starts at 568 - 216 = 352. The form goes
    // up by the overlap of 178 plus a gap of 5, to -183.
    EXPECT_EQ(form->frame.origin.y, -(530 - (568 - 216) + 5));
    form->frame.origin.y = 0;
    plat::ui::TextField high(Rect{10, 100, 200, 30});
    tovan::MoveView::setViewMovedUpWithFrameTextFieldKeyboardSizeView(true, {}, high, {320, 216}, form);
    // This field ends at 130, well above 352, so the form stays where it is.
    EXPECT_EQ(form->frame.origin.y, 0);

    plat::ui::TextView text(Rect{10, 400, 200, 100});
    // With false as the first argument the form goes back to 0, whatever offset it had.
    form->frame.origin.y = -50;
    tovan::MoveView::setViewMovedUpWithFrameTextViewKeyboardSizeView(false, {}, text, {320, 216}, form);
    EXPECT_EQ(form->frame.origin.y, 0);

    auto sub = std::make_shared<plat::ui::View>(Rect{0, 300, 320, 100});
    plat::ui::Button button(Rect{0, 0, 100, 40});
    tovan::MoveView::setViewMovedUpWithFrameWithButtonKeyboardSizeViewSubView(true, {}, button, {}, form, sub);
    // Form and sub view go up by the same 60 points, from 0 to -60 and from 300 to 240.
    EXPECT_EQ(form->frame.origin.y, -60);
    EXPECT_EQ(sub->frame.origin.y, 240);
    tovan::MoveView::setViewMovedUpWithFrameWithButtonKeyboardSizeViewSubView(false, {}, button, {}, form, sub);
    EXPECT_EQ(form->frame.origin.y, 64);
    EXPECT_EQ(sub->frame.origin.y, 136);
}

TEST_F(SmallControls, GaugeArcsAndText) {
    auto gauge = std::make_shared<tovan::Circular_Progress>(Rect{0, 0, 100, 100});
    const struct { int64_t persent; double valueEnd, restStart; } cases[] = {
        {0, 130, 140}, {33, 219, 229}, {50, 265, 275}, {100, 400, 410}};
    // The value arc sweeps 270 degrees from 130, cut to whole degrees, and the rest arc starts 10
    // degrees after it. For 33 percent, 270 * 0.33 = 89.1, so the value ends at 219 and the rest
    // starts at 229.
    for (const auto& c : cases) {
        gauge->persent = c.persent;
        gauge->setNeedsDisplay();
        EXPECT_EQ(gauge->drawing().value.startDegrees, 130);
        EXPECT_EQ(gauge->drawing().value.endDegrees, c.valueEnd) << c.persent;
        EXPECT_EQ(gauge->drawing().rest.startDegrees, c.restStart) << c.persent;
        EXPECT_EQ(gauge->drawing().rest.endDegrees, 410);
        EXPECT_EQ(gauge->progressLabel->text(), std::to_string(c.persent) + "%");
    }
    EXPECT_EQ(gauge->drawing().radius, 42);
    // The loop left the gauge at 100 percent, where the rest arc would run from 410 to 410.
    EXPECT_TRUE(gauge->drawing().rest.empty());
    // A title takes the place of the percentage in the same label.
    gauge->titletext = "LIMIT";
    gauge->setNeedsDisplay();
    EXPECT_EQ(gauge->progressLabel->text(), "LIMIT");
    EXPECT_EQ(gauge->subviews().size(), 1u);  // one label, kept up to date
}

TEST_F(SmallControls, EmptyStateCellTakesTouchesOnlyWhenLocationIsNotPermitted) {
    plat::devices::LocationManager::setAuthorizationStatus(plat::devices::AuthorizationStatus::Denied);
    tovan::NoRecordFoundTableViewCell cell;
    cell.showActivityLoader();
    // The loading state takes no touches, even though location is denied at this point.
    EXPECT_FALSE(cell.userInteractionEnabled);
    EXPECT_TRUE(cell.loaderAcitvity->isAnimating());
    EXPECT_TRUE(cell.noRecordFoundLable->hidden);

    cell.updateNoHits();
    EXPECT_TRUE(cell.userInteractionEnabled);
    EXPECT_FALSE(cell.locationAcessLinkLable->hidden);
    // The message gives up half its height, 20 instead of 40, to make room for the location link.
    EXPECT_EQ(cell.heightNoRecordConstraint->constant, 20);
    EXPECT_EQ(cell.locationAcessLinkLable->text(), "SHOW_NEAR_BY_COMPANY_OPEN_LOCATION_TEXT");

    plat::devices::LocationManager::setAuthorizationStatus(plat::devices::AuthorizationStatus::AuthorizedWhenInUse);
    // The permission is read on each call, so the same cell follows a change made while it is in
    // use.
    cell.updateNoHits();
    EXPECT_FALSE(cell.userInteractionEnabled);
    EXPECT_TRUE(cell.locationAcessLinkLable->hidden);
    EXPECT_EQ(cell.heightNoRecordConstraint->constant, 40);

    cell.searchMinimumTwoCharacter();
    // This state takes touches although location is permitted here.
    EXPECT_TRUE(cell.userInteractionEnabled);
    EXPECT_EQ(cell.noRecordFoundLable->text(), "SEARCH_REQUIRED_MINIMUM_TWO_CHARACTER_TEXT");
}

TEST_F(SmallControls, ErrorMarkingIsUndoneToBlackOnWhite) {
    auto cell = std::make_shared<plat::ui::TableViewCell>();
    auto label = std::make_shared<plat::ui::Label>();
    // Blue differs from both the error colour and black, so the checks below can show that the
    // earlier colour is not remembered: undoing the marking sets black.
    label->textColor = Color::blueColor();
    cell->addSubview(label);
    tovan::ErrorCell::errorCellView(cell);
    EXPECT_EQ(label->textColor, Color::rgb255(224, 0, 118));
    EXPECT_EQ(cell->backgroundColor, Color::rgb255(236, 207, 224));
    tovan::ErrorCell::removeErrorView(cell);
    EXPECT_EQ(label->textColor, Color::blackColor());
    EXPECT_EQ(cell->textLabel()->textColor, Color::blackColor());
    EXPECT_EQ(cell->backgroundColor, Color::whiteColor());
}

TEST_F(SmallControls, BytesToText) {
    namespace Convert = tovan::NSDataStringConverer;
    // Absent and empty bytes both give an empty text. Bytes that cannot be decoded give no value
    // at all, so callers can tell the two apart.
    EXPECT_EQ(Convert::toString(std::nullopt), "");
    EXPECT_EQ(Convert::toString(plat::Bytes{}), "");
    EXPECT_EQ(Convert::toString(plat::Bytes{'h', 0xC3, 0xA5}), "h\xC3\xA5");
    // 0xC3 opens a two-byte UTF-8 sequence, and the second byte is missing.
    EXPECT_FALSE(Convert::toString(plat::Bytes{0xC3}));
    EXPECT_FALSE(Convert::toString(plat::Bytes{0xED, 0xA0, 0x80}));  // a lone surrogate
    EXPECT_FALSE(Convert::toStringWithEncoding(plat::Bytes{0xE5}, Convert::StringEncoding::ASCII));
    // The single byte 0xE5 is outside ASCII but is a letter in ISO Latin 1. The result is UTF-8,
    // so it comes back as two bytes.
    EXPECT_EQ(Convert::toStringWithEncoding(plat::Bytes{0xE5}, Convert::StringEncoding::ISOLatin1), "\xC3\xA5");
}

}  // namespace
