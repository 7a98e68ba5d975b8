#include <gtest/gtest.h>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenCheck.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/VisualEffectView.h"
#include "tests/support/TovanTest.h"

namespace {

using plat::ui::Color;
using plat::ui::Label;
using plat::ui::Rect;
using plat::ui::View;

using ScreenCheckTest = tovan::test::TovanTest;

std::shared_ptr<Label> text(Rect frame, const std::string& words, Color color = Color::blackColor()) {
    auto label = std::make_shared<Label>(frame);
    label->setText(words);
    label->textColor = color;
    return label;
}

// A screen with bars: what lies under them, what is cut and what is too pale is named, each
// once; what fits, stands out and starts below the bars is not, nor a list scrolled under a bar.
TEST_F(ScreenCheckTest, NamesCoveredCutAndPaleContentOnly) {
    auto window = std::make_shared<View>(Rect{0, 0, 320, 480});
    window->backgroundColor = Color::whiteColor();
    auto content = std::make_shared<View>(window->bounds());
    window->addSubview(content);
    content->addSubview(text({10, 30, 100, 20}, "Title"));                        // under the navigation bar
    content->addSubview(text({10, 100, 300, 20}, "Fits well"));                   // fine
    content->addSubview(text({10, 130, 40, 20}, "A sentence far too long"));      // cut
    content->addSubview(text({10, 160, 200, 20}, "Pale", Color::white(0.85)));    // hard to read
    content->addSubview(text({10, 440, 200, 20}, "Price"));                       // under the tab bar
    // A list that starts below the bars at rest (its inset), scrolled so its first row went under.
    auto list = std::make_shared<plat::ui::ScrollView>(Rect{0, 0, 320, 300});
    list->setClipsToBounds(true);
    list->contentInset.top = 64;
    list->boundsOrigin = {0, 0};
    list->addSubview(text({10, 10, 200, 20}, "Scrolled row"));
    content->addSubview(list);
    auto bar = std::make_shared<plat::ui::NavigationBar>();
    bar->frame = {0, 20, 320, 44};
    bar->backgroundColor = Color::rgb255(0, 114, 115);
    window->addSubview(bar);
    auto tabs = std::make_shared<plat::ui::TabBar>();
    tabs->frame = {0, 431, 320, 49};
    window->addSubview(tabs);

    const auto problems = plat::ui::screenProblems(*window);
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    const auto named = [&](const std::string& start) {
        size_t n = 0;
        for (const auto& p : problems) n += p.rfind(start, 0) == 0;
        return n;
    };
    EXPECT_EQ(problems.size(), 4u) << all;
    EXPECT_EQ(named("under a bar: \"Title\" at 10,30 100x20"), 1u) << all;
    EXPECT_EQ(named("under a bar: \"Price\""), 1u) << all;
    EXPECT_EQ(named("cut: \"A sentence far too long\""), 1u) << all;
    EXPECT_EQ(named("hard to read: \"Pale\""), 1u) << all;
}

// A picture across the screen's width from its top is the backdrop of a see-through bar; the
// same picture under a bar that is not see-through, a narrower picture or a text under the
// see-through bar are still named.
TEST_F(ScreenCheckTest, OnlyABackdropPictureMayLieUnderASeeThroughBar) {
    const auto picture = [](Rect frame) {
        auto view = std::make_shared<plat::ui::ImageView>(frame);
        view->imageName = "backdrop";
        return std::static_pointer_cast<View>(view);
    };
    const struct {
        const char* name;
        bool seeThrough;
        std::shared_ptr<View> content;
        bool named;
    } cases[] = {
        {"backdrop, see-through bar", true, picture({0, 0, 320, 400}), false},
        {"backdrop, opaque bar", false, picture({0, 0, 320, 400}), true},
        {"narrower picture", true, picture({10, 0, 300, 400}), true},
        {"picture starting lower", true, picture({0, 30, 320, 400}), true},
        {"text", true, text({10, 30, 100, 20}, "Title"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<View>(Rect{0, 0, 320, 480});
        window->backgroundColor = Color::whiteColor();
        window->addSubview(c.content);
        auto bar = std::make_shared<plat::ui::NavigationBar>();
        bar->frame = {0, 20, 320, 44};
        bar->barTintColor = Color::rgb255(0, 114, 114);
        bar->backgroundImage = std::make_shared<plat::Image>();
        bar->translucent = c.seeThrough;
        window->addSubview(bar);
        size_t under = 0;
        for (const auto& p : plat::ui::screenProblems(*window)) under += p.rfind("under a bar: ", 0) == 0;
        EXPECT_EQ(under, c.named ? 1u : 0u);
    }
}

// An empty field's hint is drawn in the platform's pale grey, or in the colour the field's
// attributed placeholder gives it.
TEST_F(ScreenCheckTest, APlaceholderIsReadInItsOwnColour) {
    auto window = std::make_shared<View>(Rect{0, 0, 320, 480});
    window->backgroundColor = Color::whiteColor();
    auto pale = std::make_shared<plat::ui::TextField>(Rect{10, 100, 300, 30});
    pale->placeholder = "Pale hint";
    auto dark = std::make_shared<plat::ui::TextField>(Rect{10, 140, 300, 30});
    dark->placeholder = "Dark hint";
    plat::ui::AttributedString hint(dark->placeholder);
    plat::ui::AttributedString::Run grey;
    grey.range = {0, hint.length()};
    grey.foregroundColor = Color::rgb255(109, 109, 114);
    hint.addAttributes(grey);
    dark->attributedPlaceholder = hint;
    window->addSubview(pale);
    window->addSubview(dark);

    const auto problems = plat::ui::screenProblems(*window);
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    ASSERT_EQ(problems.size(), 1u) << all;
    EXPECT_EQ(problems[0].rfind("hard to read: \"Pale hint\"", 0), 0u) << all;
}

// Texts under a loader's shade across the whole window, or under a pop-over's backdrop over
// the whole screen between its bars, are set back while it shows and are not the screen's
// problems; what is drawn on the shade is still read. A shade over part of the screen, or a
// wash too faint to set anything back, leaves the texts under it judged as they show.
TEST_F(ScreenCheckTest, TextsUnderAShadeAcrossTheWindowAreNotJudged) {
    const struct {
        Rect shade;
        double alpha;
        bool bars;           // a navigation bar at the top, a tab bar at the bottom
        size_t dimmedNamed;  // the dim text and the cut text under the shade
    } cases[] = {
        {{0, 0, 320, 480}, 0.5, false, 0},
        {{0, 0, 320, 240}, 0.5, false, 2},  // a box over part of the screen, no shade
        {{0, 0, 320, 480}, 0.1, false, 1},  // too faint to set back: only the cut text
        {{0, 64, 320, 367}, 0.7, true, 0},  // a pop-over's backdrop between the bars
        {{0, 120, 320, 311}, 0.7, true, 2},  // from below the top of the screen: a box again
    };
    for (const auto& c : cases) {
        auto window = std::make_shared<View>(Rect{0, 0, 320, 480});
        window->backgroundColor = Color::whiteColor();
        window->addSubview(text({10, 100, 300, 20}, "Dim under the shade", Color::white(0.45)));
        window->addSubview(text({10, 130, 40, 20}, "Cut under the shade"));
        auto shade = std::make_shared<View>(c.shade);
        shade->backgroundColor = Color::blackColor();
        shade->alpha = c.alpha;
        window->addSubview(shade);
        if (c.bars) {
            auto bar = std::make_shared<plat::ui::NavigationBar>();
            bar->frame = {0, 20, 320, 44};
            bar->backgroundColor = Color::rgb255(0, 114, 115);
            window->addSubview(bar);
            auto tabs = std::make_shared<plat::ui::TabBar>();
            tabs->frame = {0, 431, 320, 49};
            window->addSubview(tabs);
        }
        window->addSubview(text({80, 200, 160, 30}, "Loading...", c.alpha > 0.2 ? Color::whiteColor() : Color::blackColor()));
        window->addSubview(
            text({10, c.bars ? 300.0 : 20.0, 300, 30}, "Grey on the shade", Color::white(c.alpha > 0.2 ? 0.3 : 0.9)));

        const auto problems = plat::ui::screenProblems(*window);
        std::string all;
        for (const auto& p : problems) all += p + "\n";
        size_t dimmed = 0, grey = 0;
        for (const auto& p : problems) {
            dimmed += p.find("under the shade") != std::string::npos;
            grey += p.rfind("hard to read: \"Grey on the shade\"", 0) == 0;
        }
        EXPECT_EQ(dimmed, c.dimmedNamed) << c.alpha << "\n" << all;
        EXPECT_EQ(grey, 1u) << c.alpha << "\n" << all;
        EXPECT_EQ(problems.size(), c.dimmedNamed + 1) << all;
    }
}

// What a blur strip lies over is smoothed past reading, so neither its pale nor its cut texts
// are the screen's problems; a pale text drawn on the strip still is.
TEST_F(ScreenCheckTest, TextsUnderABlurAreNotJudgedButTextsOnItAre) {
    auto window = std::make_shared<View>(Rect{0, 0, 320, 480});
    window->backgroundColor = Color::whiteColor();
    window->addSubview(text({10, 20, 300, 20}, "Pale under the blur", Color::white(0.85)));
    window->addSubview(text({10, 50, 40, 20}, "Cut under the blur"));
    window->addSubview(text({10, 200, 300, 20}, "Pale beside the blur", Color::white(0.85)));
    auto strip = std::make_shared<plat::ui::VisualEffectView>(plat::ui::BlurEffectStyle::ExtraLight, Rect{0, 0, 320, 110});
    strip->backgroundColor = Color::whiteColor();
    strip->alpha = 0.75;
    strip->addSubview(text({10, 80, 300, 20}, "Pale on the blur", Color::white(0.85)));
    window->addSubview(strip);

    std::vector<std::string> named;
    for (const auto& p : plat::ui::screenProblems(*window)) named.push_back(p.substr(0, p.find(" at ")));
    EXPECT_EQ(named, (std::vector<std::string>{"hard to read: \"Pale beside the blur\"",
                                               "hard to read: \"Pale on the blur\""}));
}

}  // namespace
