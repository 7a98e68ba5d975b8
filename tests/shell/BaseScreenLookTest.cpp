#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Device.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/BaseViewViewController.h"
#include "tests/support/TovanTest.h"

namespace plat::ui {
// Readable failures for the attribute comparisons below.
static void PrintTo(const Font& font, std::ostream* out) { *out << font.fontName << " " << font.pointSize; }
static void PrintTo(const Color& color, std::ostream* out) { *out << color.hex(); }
static void PrintTo(const TextAttributes& attributes, std::ostream* out) {
    *out << "{" << (attributes.font ? attributes.font->fontName + " " + std::to_string(attributes.font->pointSize) : "-")
         << ", " << (attributes.color ? attributes.color->hex() : "-") << "}";
}
}  // namespace plat::ui

namespace tovan {
namespace {

using plat::ui::Color;
using plat::ui::ControlState::Normal;
using plat::ui::Font;
using plat::ui::TextAttributes;

const Color kWhite = Color::whiteColor();
const Color kDimmedWhite = Color::whiteColor().withAlpha(0.7);

class LookScreen : public BaseViewViewController {
public:
    int backTaps = 0;
    void backButtonClickForHome() override { ++backTaps; }
};

class BaseScreenLookTest : public test::TovanTest {
protected:
    // A screen with a plain title item on each side, shown in a navigation controller.
    std::shared_ptr<LookScreen> showScreen() {
        auto screen = std::make_shared<LookScreen>();
        screen->navigationItem.setLeftBarButtonItem(
            plat::ui::BarButtonItem::initWithTitleStyleTargetAction("Avbryt", plat::ui::BarButtonItemStyle::Plain, {}));
        screen->navigationItem.setRightBarButtonItem(
            plat::ui::BarButtonItem::initWithTitleStyleTargetAction("Neste", plat::ui::BarButtonItemStyle::Plain, {}));
        window = std::make_shared<plat::ui::Window>();
        navigation = std::make_shared<plat::ui::NavigationController>(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        plat::ui::Driver().settle();
        return screen;
    }

    std::shared_ptr<plat::ui::Window> window;
    std::shared_ptr<plat::ui::NavigationController> navigation;
};

TEST_F(BaseScreenLookTest, BarTitlesTakeTheFontAndColourOfTheLastOperationThatStyledThem) {
    const TextAttributes loaded{std::nullopt, kWhite};
    const Font medium15 = Font::fontWithNameSize("FedraSansStd-Medium", 15);
    const Font book16 = Font::fontWithNameSize("FedraSansAltPro-Book", 16);
    struct Case {
        const char* name;
        std::function<void(LookScreen&)> act;
        TextAttributes left, right;
        bool leftEnabled, rightEnabled;
        Font barFont;
        Color barColor;
    };
    const Font barLoaded = Font::fontWithNameSize("FedraSansStd-Medium", 18);
    const Font barTitled = Font::fontWithNameSize("FedraSansAltPro-Book", 20);
    const Color barLoadedColor = kWhite.withAlpha(0.7);
    const Case cases[] = {
        {"loaded", [](LookScreen&) {}, loaded, loaded, true, true, barLoaded, barLoadedColor},
        {"title, left styled",
         [](LookScreen& s) { s.showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton("Tittel", true, false); },
         {Font::fontWithNameSize("FedraSansAltPro-Book", 15), kWhite}, loaded, true, true, barTitled, kWhite},
        {"title, right styled",
         [](LookScreen& s) { s.showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton("Tittel", false, true); },
         loaded, {medium15, kDimmedWhite}, true, true, barTitled, kWhite},
        {"next disabled", [](LookScreen& s) { s.disableNextButton(); }, loaded, {medium15, kDimmedWhite}, true, false,
         barLoaded, barLoadedColor},
        {"next enabled again",
         [](LookScreen& s) {
             s.disableNextButton();
             s.enableNextButton();
         },
         loaded, {medium15, kWhite}, true, true, barLoaded, barLoadedColor},
        {"cancel disabled", [](LookScreen& s) { s.disableCancelButton(); }, {medium15, kDimmedWhite}, loaded, false,
         true, barLoaded, barLoadedColor},
        {"cancel enabled again",
         [](LookScreen& s) {
             s.disableCancelButton();
             s.enableCancelButton();
         },
         {medium15, kWhite}, loaded, true, true, barLoaded, barLoadedColor},
        {"colour change", [](LookScreen& s) { s.changeColorRightButtombar(); }, {book16, kWhite}, {book16, kWhite},
         true, true, barLoaded, barLoadedColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = showScreen();
        c.act(*screen);
        auto left = screen->navigationItem.leftBarButtonItem();
        auto right = screen->navigationItem.rightBarButtonItem();
        EXPECT_EQ(left->titleTextAttributesForState(Normal), c.left);
        EXPECT_EQ(right->titleTextAttributesForState(Normal), c.right);
        EXPECT_EQ(left->enabled, c.leftEnabled);
        EXPECT_EQ(right->enabled, c.rightEnabled);
        EXPECT_EQ(navigation->navigationBar()->titleFont, c.barFont);
        EXPECT_EQ(navigation->navigationBar()->titleColor, c.barColor);
    }
}

TEST_F(BaseScreenLookTest, CustomBackButtonIsMeasuredInTheFontItShowsItsTitleIn) {
    // The fixed metric gives half an em per character at 16 pt, and room for the arrow.
    const struct {
        const char* title;
        double width;
    } cases[] = {{"Tilbake", 7 * 8 + 30}, {"", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto screen = showScreen();
        screen->customBackButton(c.title);
        auto item = screen->navigationItem.leftBarButtonItem();
        ASSERT_TRUE(item);
        auto button = std::dynamic_pointer_cast<plat::ui::Button>(item->customView);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->frame, (plat::ui::Rect{0, 0, c.width, 40}));
        EXPECT_EQ(button->titleLabel->font, Font::fontWithNameSize("FedraSansAltPro-Book", 16));
        EXPECT_EQ(item->titleTextAttributesForState(Normal),
                  (TextAttributes{Font::fontWithNameSize("FedraSansAltPro-Book", 14), kWhite}));
        EXPECT_TRUE(screen->navigationItem.hidesBackButton);
    }
    auto screen = showScreen();
    screen->customBackButton("Tilbake");
    plat::ui::Driver driver;
    ASSERT_TRUE(driver.tap("Tilbake")) << driver.lastError;
    EXPECT_EQ(screen->backTaps, 1);
}

TEST_F(BaseScreenLookTest, ShakeSwingsTheLayerTenPointsEitherSideOfTheCentreThenEnds) {
    auto view = std::make_shared<plat::ui::View>(plat::ui::Rect{50, 100, 40, 20});
    BaseViewViewController::animationShake(view.get());
    BaseViewViewController::animationShake(view.get());  // a second shake replaces the first
    BaseViewViewController::animationShake(nullptr);
    ASSERT_EQ(view->layer.animationKeys(), std::vector<std::string>{"position"});
    const auto* shake = view->layer.animationForKey("position");
    EXPECT_EQ(shake->keyPath, "position");
    EXPECT_EQ(shake->fromPoint, (plat::ui::Point{60, 110}));
    EXPECT_EQ(shake->toPoint, (plat::ui::Point{80, 110}));
    EXPECT_DOUBLE_EQ(shake->duration, 0.05);
    EXPECT_DOUBLE_EQ(shake->repeatCount, 2);
    EXPECT_TRUE(shake->autoreverses);
    plat::Clock::advance(0.2);  // two swings there and back
    EXPECT_TRUE(view->layer.animationKeys().empty());
}

TEST_F(BaseScreenLookTest, PushTransitionsRunForwardAndThePopRunsThePushFromTheRightBackwards) {
    const struct {
        plat::ui::Animation (*make)();
        const char* subtype;
        double start, end;
    } cases[] = {
        {&BaseViewViewController::showPushAnimationFromRight, "fromRight", 0, 1},
        {&BaseViewViewController::showPushAnimationFromLeft, "fromLeft", 0, 1},
        {&BaseViewViewController::showPopAnimation, "fromRight", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtype);
        const auto transition = c.make();
        EXPECT_EQ(transition.type, "push");
        EXPECT_EQ(transition.subtype, c.subtype);
        EXPECT_EQ(transition.startProgress, c.start);
        EXPECT_EQ(transition.endProgress, c.end);
    }
}

TEST_F(BaseScreenLookTest, AttributedTextSpacesItsLinesOverTheWholeTextInUtf16Units) {
    const struct {
        const char* text;
        size_t units;
    } cases[] = {{"Linje én\nLinje to 👋", 20}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto attributed = BaseViewViewController::attributedNSString(c.text);
        EXPECT_EQ(attributed.string, c.text);
        ASSERT_EQ(attributed.runs.size(), 1u);
        EXPECT_EQ(attributed.runs[0].range, (plat::ui::Range{0, c.units}));
        EXPECT_EQ(attributed.runs[0].lineSpacing, 3);
    }
}

TEST_F(BaseScreenLookTest, RemovingTheDefaultLineTakesOnlyTheBarsHairline) {
    showScreen();
    auto bar = navigation->navigationBar();
    auto hairlines = [&bar] {
        size_t count = 0;
        for (const auto& child : bar->subviews())
            for (const auto& grandchild : child->subviews())
                count += std::dynamic_pointer_cast<plat::ui::ImageView>(grandchild) != nullptr;
        return count;
    };
    ASSERT_EQ(hairlines(), 1u);
    const size_t children = bar->subviews().size();
    BaseViewViewController::removeNavigationBarDefaultLine(navigation.get());
    BaseViewViewController::removeNavigationBarDefaultLine(nullptr);
    EXPECT_EQ(hairlines(), 0u);
    EXPECT_EQ(bar->subviews().size(), children);
}

TEST_F(BaseScreenLookTest, CurrentTimeHasTwentyFourHoursWhateverTheHour) {
    // A zone where it is now mid-afternoon, so a twelve-hour clock would show.
    const std::time_t before = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&before, &utc);
    int offset = (15 - utc.tm_hour + 24) % 24;
    if (offset > 14) offset -= 24;
    // Etc/GMT zones count the other way: Etc/GMT-3 is three hours ahead of UTC.
    plat::Device::setTimeZone(offset == 0 ? "Etc/GMT"
                                          : std::string("Etc/GMT") + (offset > 0 ? "-" : "+") +
                                                std::to_string(std::abs(offset)));
    auto local = [offset](std::time_t t) {
        t += offset * 3600;
        std::tm tm{};
        gmtime_r(&t, &tm);
        char text[8];
        std::strftime(text, sizeof text, "%H:%M", &tm);
        return std::string(text);
    };
    const std::string shown = BaseViewViewController::getCurrentDate();
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(shown == local(before) || shown == local(after)) << shown;
}

}  // namespace
}  // namespace tovan
