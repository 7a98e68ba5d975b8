#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/graphics/Image.h"
#include "platform/graphics/ViewRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScreenCheck.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"
#include "tests/support/TovanTest.h"

namespace {

using plat::PixelBuffer;
using plat::ui::Color;
using plat::ui::Label;
using plat::ui::Rect;
using plat::ui::View;
using Rgba = PixelBuffer::Rgba;

using ViewRendererTest = tovan::test::TovanTest;

std::shared_ptr<View> box(Rect frame, Color color) {
    auto v = std::make_shared<View>(frame);
    v->backgroundColor = color;
    return v;
}

// Pixels darker than mid-grey inside a rectangle of points, at scale 1.
int inkIn(const PixelBuffer& bitmap, Rect r) {
    int ink = 0;
    for (int y = int(r.minY()); y < int(r.maxY()); ++y)
        for (int x = int(r.minX()); x < int(r.maxX()); ++x) {
            const auto p = bitmap.at(x, y);
            if (p.a > 128 && p.r + p.g + p.b < 3 * 128) ++ink;
        }
    return ink;
}

TEST_F(ViewRendererTest, DrawsFillsCornersBordersAlphaAndClipping) {
    auto root = box({0, 0, 100, 100}, Color::whiteColor());
    auto rounded = box({10, 10, 40, 40}, Color::redColor());
    rounded->layer.cornerRadius = 20;  // a circle
    root->addSubview(rounded);
    auto framed = box({60, 10, 30, 30}, Color::whiteColor());
    framed->layer.borderWidth = 2;
    framed->layer.borderColor = Color::blueColor();
    root->addSubview(framed);
    auto faint = box({10, 60, 20, 20}, Color::blackColor());
    faint->alpha = 0.5;
    root->addSubview(faint);
    auto hidden = box({40, 60, 20, 20}, Color::greenColor());
    hidden->hidden = true;
    root->addSubview(hidden);
    // A clipping parent cuts its child to its bounds; a scrolled one moves it.
    auto clip = box({70, 60, 20, 20}, Color::whiteColor());
    clip->setClipsToBounds(true);
    clip->boundsOrigin = {5, 0};
    clip->addSubview(box({5, 0, 40, 10}, Color::greenColor()));
    root->addSubview(clip);

    auto image = plat::renderView(*root, {100, 100}, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size, (plat::Size{100, 100}));
    const auto bitmap = image->bitmap();
    ASSERT_EQ(bitmap.width(), 100);
    EXPECT_EQ(bitmap.at(30, 30), (Rgba{255, 0, 0, 255})) << "the circle's centre";
    EXPECT_EQ(bitmap.at(11, 11), (Rgba{255, 255, 255, 255})) << "outside the rounded corner";
    EXPECT_EQ(bitmap.at(60, 25), (Rgba{0, 0, 255, 255})) << "the border";
    EXPECT_EQ(bitmap.at(75, 25), (Rgba{255, 255, 255, 255})) << "inside the border";
    const auto grey = bitmap.at(20, 70);
    EXPECT_NEAR(grey.r, 128, 2) << "half-transparent black over white";
    EXPECT_EQ(bitmap.at(50, 70), (Rgba{255, 255, 255, 255})) << "hidden views are not drawn";
    EXPECT_EQ(bitmap.at(72, 65), (Rgba{0, 255, 0, 255})) << "the scrolled child starts at the parent's edge";
    EXPECT_EQ(bitmap.at(95, 65), (Rgba{255, 255, 255, 255})) << "the child is cut at the parent's edge";
}

TEST_F(ViewRendererTest, TextsPicturesAndButtonsShowWhereTheyLie) {
    auto root = box({0, 0, 200, 120}, Color::whiteColor());
    auto label = std::make_shared<Label>(Rect{0, 0, 200, 30});
    label->setText("Kvittering");
    label->font = plat::ui::Font::systemFontOfSize(20);
    root->addSubview(label);
    // Several runs of one line, different sizes and colours on one baseline.
    auto amount = std::make_shared<Label>(Rect{0, 40, 200, 40});
    plat::ui::AttributedString runs("Kr 12,50");
    for (auto [from, count, size] : {std::tuple<size_t, size_t, double>{0, 3, 20}, {3, 5, 36}}) {
        plat::ui::AttributedString::Run run;
        run.range = {from, count};
        run.font = plat::ui::Font::systemFontOfSize(size);
        run.foregroundColor = Color::redColor();
        runs.addAttributes(run);
    }
    amount->setAttributedText(runs);
    amount->textAlignment = plat::ui::TextAlignment::Center;
    root->addSubview(amount);
    PixelBuffer blue(4, 4);
    blue.fill({0, 0, 255, 255});
    auto picture = std::make_shared<plat::ui::ImageView>(plat::Image::withPixels(blue));
    picture->frame = {0, 90, 20, 20};
    root->addSubview(picture);
    auto button = std::make_shared<plat::ui::Button>(Rect{100, 90, 100, 30});
    button->setTitleForState("OK", plat::ui::ControlState::Normal);
    button->setTitleColorForState(Color::blackColor(), plat::ui::ControlState::Normal);
    root->addSubview(button);

    auto image = plat::renderView(*root, {200, 120}, 1);
    ASSERT_NE(image, nullptr);
    const auto bitmap = image->bitmap();
    EXPECT_GT(inkIn(bitmap, {0, 0, 200, 30}), 40) << "the label's text is drawn";
    int red = 0;
    for (int y = 40; y < 80; ++y)
        for (int x = 0; x < 200; ++x) red += bitmap.at(x, y).r > 200 && bitmap.at(x, y).g < 80;
    EXPECT_GT(red, 60) << "the runs are drawn in their colour";
    EXPECT_EQ(bitmap.at(10, 100), (Rgba{0, 0, 255, 255}));
    EXPECT_GT(inkIn(bitmap, {100, 90, 100, 30}), 10) << "the button's title";

    // The record keeps the texts where they were drawn, in surface points.
    ASSERT_NE(image->picture, nullptr);
    std::vector<std::string> texts;
    for (const auto& c : image->picture->commands)
        if (c.kind == plat::DrawCommand::Kind::DrawText) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Kvittering", "Kr 12,50", "OK"}));
}

// A blur strip smooths what was drawn under it until no dark ink is left, whatever its alpha,
// while what it holds and what lies beside it stay sharp; the record marks the part it smoothed.
TEST_F(ViewRendererTest, ABlurViewSmoothsWhatLiesUnderItOnly) {
    const auto black = [](Rect frame, const std::string& words) {
        auto label = std::make_shared<Label>(frame);
        label->setText(words);
        label->font = plat::ui::Font::systemFontOfSize(18);
        return label;
    };
    auto root = box({0, 0, 200, 140}, Color::whiteColor());
    root->addSubview(black({0, 15, 100, 30}, "Per Olsen"));
    root->addSubview(black({0, 90, 100, 30}, "Kino"));
    // The strip lies in a view of its own, away from the picture's origin.
    auto holder = std::make_shared<View>(Rect{0, 10, 200, 40});
    holder->setClipsToBounds(true);
    auto strip = std::make_shared<plat::ui::VisualEffectView>(plat::ui::BlurEffectStyle::ExtraLight, Rect{0, 0, 200, 40});
    strip->backgroundColor = Color::whiteColor();
    strip->alpha = 0.75;
    strip->addSubview(black({100, 5, 100, 30}, "Send"));
    holder->addSubview(strip);
    root->addSubview(holder);

    auto image = plat::renderView(*root, {200, 140}, 1);
    ASSERT_NE(image, nullptr);
    const auto bitmap = image->bitmap();
    int darkest = 255;
    for (int y = 10; y < 50; ++y)
        for (int x = 0; x < 100; ++x) darkest = std::min<int>(darkest, bitmap.at(x, y).g);
    EXPECT_GT(darkest, 200) << "the name under the strip is smoothed away";
    EXPECT_GT(inkIn(bitmap, {100, 10, 100, 40}), 10) << "the strip's own text";
    EXPECT_GT(inkIn(bitmap, {0, 90, 100, 30}), 10) << "the text beside the strip";

    ASSERT_NE(image->picture, nullptr);
    std::vector<Rect> blurred;
    for (const auto& c : image->picture->commands)
        if (c.kind == plat::DrawCommand::Kind::Mark && c.text == plat::kBlurMark) blurred.push_back(c.rect);
    EXPECT_EQ(blurred, (std::vector<Rect>{{0, 10, 200, 40}}));
}

// A text that is not UTF-8 is drawn with replacement characters, and the drawing goes on.
TEST_F(ViewRendererTest, ATextThatIsNotUtf8DoesNotStopTheDrawing) {
    auto root = box({0, 0, 100, 60}, Color::whiteColor());
    auto broken = std::make_shared<Label>(Rect{0, 0, 100, 30});
    broken->setText("ab\xff\xfe");
    root->addSubview(broken);
    auto after = std::make_shared<Label>(Rect{0, 30, 100, 30});
    after->setText("OK");
    root->addSubview(after);
    auto image = plat::renderView(*root, {100, 60}, 1);
    ASSERT_NE(image, nullptr);
    const auto bitmap = image->bitmap();
    EXPECT_GT(inkIn(bitmap, {0, 0, 100, 30}), 5);
    EXPECT_GT(inkIn(bitmap, {0, 30, 100, 30}), 5);
}

// A switch shows its state: on, the track is filled in its tint and the knob is at the right;
// off, the track is pale and the knob at the left. The selected segment is filled in the tint.
TEST_F(ViewRendererTest, SwitchesAndSegmentBarsShowTheirState) {
    auto root = box({0, 0, 200, 120}, Color::whiteColor());
    const Color teal = Color::rgb255(0, 114, 115);
    auto on = std::make_shared<plat::ui::Switch>();
    on->frame = {10, 10, 51, 31};
    on->on = true;
    on->onTintColor = teal;
    auto off = std::make_shared<plat::ui::Switch>();
    off->frame = {100, 10, 51, 31};
    auto segments = std::make_shared<plat::ui::SegmentedControl>(std::vector<std::string>{"Due", "Bought"});
    segments->frame = {10, 60, 180, 30};
    segments->tintColor = teal;
    segments->selectedSegmentIndex = 1;
    for (const auto& v : std::vector<std::shared_ptr<View>>{on, off, segments}) root->addSubview(v);
    const auto image = plat::renderView(*root, root->frame.size, 1);
    ASSERT_TRUE(image);
    const auto bitmap = image->bitmap();
    const auto isTeal = [](Rgba p) { return p.r < 20 && p.g > 100 && p.g < 130 && p.b > 100 && p.b < 130; };
    // The on switch: teal track left of its knob, white knob at the right; the off one is pale.
    EXPECT_TRUE(isTeal(bitmap.at(18, 25)));
    EXPECT_EQ(bitmap.at(48, 25).r, 255);
    EXPECT_FALSE(isTeal(bitmap.at(138, 25)));
    EXPECT_LT(bitmap.at(138, 25).r, 245) << "the off track is grey, the knob left of it white";
    EXPECT_EQ(bitmap.at(114, 25).r, 255);
    // The second segment is filled, the first is not; each title is drawn readable.
    EXPECT_TRUE(isTeal(bitmap.at(140, 65)));
    EXPECT_FALSE(isTeal(bitmap.at(50, 65)));
    std::vector<std::string> titles;
    for (const auto& c : image->picture->commands)
        if (c.kind == plat::DrawCommand::Kind::DrawText) titles.push_back(c.text);
    EXPECT_EQ(titles, (std::vector<std::string>{"Due", "Bought"}));
}

// A progress bar fills its track from the left up to its progress and no further; the rest
// shows the track.
TEST_F(ViewRendererTest, AProgressBarFillsItsTrackUpToItsProgress) {
    const Color teal = Color::rgb255(0, 114, 115), pale = Color::rgb255(220, 220, 220);
    for (const double progress : {0.0, 0.25, 0.96, 1.0}) {
        auto root = box({0, 0, 220, 20}, Color::whiteColor());
        auto bar = std::make_shared<plat::ui::ProgressView>();
        bar->frame = {10, 5, 200, 10};
        bar->progressTintColor = teal;
        bar->trackTintColor = pale;
        bar->setProgressAnimated(progress, false);
        root->addSubview(bar);
        const auto image = plat::renderView(*root, root->frame.size, 1);
        ASSERT_TRUE(image);
        const auto bitmap = image->bitmap();
        const auto isTeal = [](Rgba p) { return p.r < 20 && p.g > 100 && p.g < 130 && p.b > 100 && p.b < 130; };
        const auto isTrack = [](Rgba p) { return p.r == 220 && p.g == 220 && p.b == 220; };
        const int end = 10 + int(std::lround(200 * progress));
        if (progress > 0) {
            EXPECT_TRUE(isTeal(bitmap.at(end - 3, 10))) << progress << ": filled before its end";
        }
        if (progress < 1) {
            EXPECT_TRUE(isTrack(bitmap.at(end + 3, 10))) << progress << ": track after its end";
        }
        EXPECT_EQ(isTeal(bitmap.at(15, 10)), progress > 0) << progress;
        EXPECT_EQ(isTrack(bitmap.at(205, 10)), progress < 1) << progress;
    }
}

// A screen in a navigation controller on a teal bar, shown in a window of the phone's size.
struct BarScreen {
    std::shared_ptr<plat::ui::ViewController> screen = std::make_shared<plat::ui::ViewController>();
    std::shared_ptr<plat::ui::NavigationController> navigation =
        plat::ui::NavigationController::initWithRootViewController(screen);
    std::shared_ptr<plat::ui::Window> window = std::make_shared<plat::ui::Window>(Rect{0, 0, 320, 568});
    BarScreen() {
        auto bar = navigation->navigationBar();
        bar->barTintColor = Color::rgb255(0, 114, 114);
        bar->translucent = false;
        bar->titleColor = Color::whiteColor();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    std::vector<plat::DrawCommand> textsDrawn(const plat::Image& image) const {
        std::vector<plat::DrawCommand> out;
        for (const auto& c : image.picture->commands)
            if (c.kind == plat::DrawCommand::Kind::DrawText) out.push_back(c);
        return out;
    }
};

// A disabled bar item is drawn dimmed in its own colour, or in the colour it gives that state,
// and stays readable on the bar; a title with no room in the bar's middle moves over into the
// room between the items and shows whole.
TEST_F(ViewRendererTest, BarItemsShowTheirStateAndTheTitleFindsTheRoomBetweenThem) {
    BarScreen shown;
    auto& item = shown.screen->navigationItem;
    const Color yellow = Color::rgb255(255, 230, 0);
    auto wide = std::make_shared<View>(Rect{0, 0, 150, 40});  // the left item reaches past the middle
    item.setLeftBarButtonItem(plat::ui::BarButtonItem::initWithCustomView(wide));
    auto next = plat::ui::BarButtonItem::initWithTitleStyleTargetAction("Next", plat::ui::BarButtonItemStyle::Plain, {});
    next->setTitleTextAttributesForState(plat::ui::TextAttributes{std::nullopt, Color::whiteColor()},
                                         plat::ui::ControlState::Normal);
    next->enabled = false;
    auto skip = plat::ui::BarButtonItem::initWithTitleStyleTargetAction("Skip", plat::ui::BarButtonItemStyle::Plain, {});
    skip->tintColor = Color::whiteColor();
    skip->setTitleTextAttributesForState(plat::ui::TextAttributes{std::nullopt, yellow}, plat::ui::ControlState::Disabled);
    skip->enabled = false;
    item.rightBarButtonItems = {next, skip};
    item.title = "Konto";

    const auto image = plat::renderView(*shown.window, shown.window->frame.size, 1);
    ASSERT_TRUE(image && image->picture);
    const auto texts = shown.textsDrawn(*image);
    const auto drawn = [&](const std::string& text) {
        const auto found = std::find_if(texts.begin(), texts.end(), [&](const auto& c) { return c.text == text; });
        EXPECT_NE(found, texts.end()) << text;
        return found == texts.end() ? plat::DrawCommand{} : *found;
    };
    EXPECT_EQ(drawn("Next").color, Color::whiteColor().withAlpha(plat::ui::BarButtonItem::kDimmedTitleAlpha));
    EXPECT_EQ(drawn("Skip").color, yellow);
    const auto title = drawn("Konto");
    EXPECT_FALSE(title.cut);
    EXPECT_GE(title.rect.minX(), 150 + 8) << "clear of the left item";
    EXPECT_LE(title.rect.maxX(), std::min(drawn("Next").rect.minX(), drawn("Skip").rect.minX())) << "clear of the right ones";
    const auto low = plat::ui::textsBelowContrast(*image, 3.0);
    EXPECT_TRUE(low.empty()) << low.front();
}

// A translucent bar with an empty background picture shows what lies under it; the same bar
// not translucent puts its tint behind the picture.
TEST_F(ViewRendererTest, ATranslucentBarWithAnEmptyBackgroundPictureIsSeeThrough) {
    for (const bool translucent : {true, false}) {
        SCOPED_TRACE(translucent);
        BarScreen shown;
        shown.screen->view()->addSubview(box({0, 0, 320, 300}, Color::redColor()));
        auto bar = shown.navigation->navigationBar();
        bar->backgroundImage = std::make_shared<plat::Image>();
        bar->translucent = translucent;
        EXPECT_EQ(bar->seeThrough(), translucent);
        const auto bitmap = plat::renderView(*shown.window, shown.window->frame.size, 1)->bitmap();
        EXPECT_EQ(bitmap.at(160, 40), translucent ? (Rgba{255, 0, 0, 255}) : (Rgba{0, 114, 114, 255}));
    }
}

TEST_F(ViewRendererTest, RefusesEmptyAndOversizedPictures) {
    View view(Rect{0, 0, 10, 10});
    EXPECT_EQ(plat::renderView(view, {0, 10}, 1), nullptr);
    EXPECT_EQ(plat::renderView(view, {10, 10}, 0), nullptr);
    EXPECT_EQ(plat::renderView(view, {40000, 10}, 1), nullptr);
    EXPECT_EQ(plat::renderView(view, {10000, 10000}, 1), nullptr);
    auto image = plat::renderView(view, {10, 10}, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelWidth(), 20);
    EXPECT_EQ(image->bitmap().at(5, 5).a, 0) << "nothing drawn stays transparent";
}

}  // namespace
