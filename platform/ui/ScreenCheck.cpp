#include "platform/ui/ScreenCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "platform/graphics/Image.h"
#include "platform/graphics/PixelBuffer.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/ViewRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace plat::ui {
namespace {

// Relative luminance of an sRGB colour, components 0..1.
double relativeLuminance(double r, double g, double b) {
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

std::string where(const std::string& text, const Rect& r) {
    std::ostringstream line;
    line << '"' << text << "\" at " << std::lround(r.minX()) << ',' << std::lround(r.minY()) << ' '
         << std::lround(r.size.width) << 'x' << std::lround(r.size.height);
    return line.str();
}

// A text that something opaque drawn later covers (a list row under the tab bar), or that a
// blur drawn later smooths (a blur view's strip), is not seen, so it can neither be hard to
// read nor cut. Nor is a text under a dimming drawn later across the whole of the screen's
// content, the window between its bars (a loader's shade, or the backdrop a pop-over or sheet
// lays over the screen below it): it is set back on purpose while something else has the
// person's attention, and is read once the shade is gone. A fainter wash than kLeastShade is no
// shade: what lies under it is still read through it.
constexpr double kLeastShade = 0.2;

bool coveredLater(const std::vector<DrawCommand>& commands, size_t i, const Rect& content) {
    const Rect& rect = commands[i].rect;
    const Point centre{rect.midX(), rect.midY()};
    return std::any_of(commands.begin() + std::ptrdiff_t(i) + 1, commands.end(), [&](const auto& later) {
        if (later.kind == DrawCommand::Kind::DrawImage) return later.rect.contains(centre);
        if (later.kind == DrawCommand::Kind::Mark && later.text == kBlurMark) return later.rect.contains(centre);
        if (later.kind != DrawCommand::Kind::FillRect) return false;
        if (later.color.alpha >= 0.99) return later.rect.contains(centre);
        const Rect& r = later.rect;
        return later.color.alpha >= kLeastShade && r.contains(centre) && r.minX() <= content.minX() + 0.5 &&
               r.minY() <= content.minY() + 0.5 && r.maxX() >= content.maxX() - 0.5 &&
               r.maxY() >= content.maxY() - 0.5;
    });
}

Rect intersection(const Rect& a, const Rect& b) {
    const double left = std::max(a.minX(), b.minX()), top = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX()), bottom = std::min(a.maxY(), b.maxY());
    if (right <= left || bottom <= top) return {{left, top}, {0, 0}};
    return {{left, top}, {right - left, bottom - top}};
}

// What a person reads or touches: the views whose place on the screen matters.
std::string shownContent(const View& view) {
    if (const auto* label = dynamic_cast<const Label*>(&view)) return label->text().empty() ? "" : label->text();
    if (const auto* button = dynamic_cast<const Button*>(&view)) {
        if (!button->currentTitle().empty()) return button->currentTitle();
        return button->currentImage() || button->currentBackgroundImage() ? "button" : "";
    }
    if (const auto* image = dynamic_cast<const ImageView*>(&view))
        return image->image || !image->imageName.empty() ? "picture " + image->imageName : "";
    if (const auto* field = dynamic_cast<const TextField*>(&view))
        return field->text().empty() ? "field " + field->placeholder : field->text();
    if (const auto* text = dynamic_cast<const TextView*>(&view)) return text->text().empty() ? "" : text->text();
    if (dynamic_cast<const Switch*>(&view)) return "switch " + view.accessibilityIdentifier;
    if (dynamic_cast<const SegmentedControl*>(&view)) return "segments";
    return "";
}

struct Bars {
    std::vector<Rect> top;     // in window points: the navigation bars up to the top of the window
    std::vector<Rect> bottom;  // the tab bars down to its bottom
    std::vector<bool> topSeeThrough;  // for each of top: the bar shows what lies under it
};

void findBars(const View& view, const View& window, Bars& bars) {
    if (view.hidden || view.alpha <= 0) return;
    if (const auto* bar = dynamic_cast<const NavigationBar*>(&view)) {
        const Rect r = view.convertRectToView(view.bounds(), &window);
        bars.top.push_back({{r.minX(), 0}, {r.size.width, r.maxY()}});
        bars.topSeeThrough.push_back(bar->seeThrough());
        return;
    }
    if (dynamic_cast<const TabBar*>(&view)) {
        const Rect r = view.convertRectToView(view.bounds(), &window);
        bars.bottom.push_back({{r.minX(), r.minY()}, {r.size.width, window.frame.size.height - r.minY()}});
        return;
    }
    for (const auto& sub : view.subviews()) findBars(*sub, window, bars);
}

// Elements under a bar; clip is the part of the window the view's clipping ancestors show.
// A list's rows below the tab bar come up with scrolling; under the navigation bar only
// once the person scrolled them there.
void findUnderBars(const View& view, const View& window, const Bars& bars, Rect clip, bool inList, bool scrolled,
                   std::vector<std::string>& found) {
    if (view.hidden || view.alpha <= 0) return;
    if (dynamic_cast<const NavigationBar*>(&view) || dynamic_cast<const TabBar*>(&view)) return;
    const Rect frame = view.convertRectToView(view.bounds(), &window);
    const Rect shown = intersection(frame, clip);
    if (shown.size.width <= 0 || shown.size.height <= 0) return;
    const std::string content = shownContent(view);
    const auto under = [&](const std::vector<Rect>& areas) {
        return std::any_of(areas.begin(), areas.end(), [&](const Rect& bar) {
            const Rect both = intersection(shown, bar);
            return both.size.width > 1 && both.size.height > 1;
        });
    };
    // A picture across the whole width from the window's top is the backdrop a see-through
    // bar is laid over, not content the bar hides; an opaque bar still hides it.
    const bool backdrop = dynamic_cast<const ImageView*>(&view) && frame.minY() <= 0.5 && frame.minX() <= 0.5 &&
                          frame.maxX() >= window.frame.size.width - 0.5;
    std::vector<Rect> hiding;
    for (size_t i = 0; i < bars.top.size(); ++i)
        if (!backdrop || !bars.topSeeThrough[i]) hiding.push_back(bars.top[i]);
    if (!content.empty() && ((!scrolled && under(hiding)) || (!inList && under(bars.bottom))))
        found.push_back("under a bar: " + where(content, frame));
    if (const auto* list = dynamic_cast<const ScrollView*>(&view)) {
        inList = true;
        scrolled = scrolled || list->contentOffset().y > -list->contentInset.top + 0.5;
    }
    if (view.clipsToBounds()) clip = shown;
    for (const auto& sub : view.subviews()) findUnderBars(*sub, window, bars, clip, inList, scrolled, found);
}

}  // namespace

std::vector<std::string> textsBelowContrast(const plat::Image& image, double minimum, Rect content) {
    std::vector<std::string> found;
    if (!image.picture) return found;
    if (content.size.width <= 0 || content.size.height <= 0) content = {{0, 0}, image.size};
    const auto bitmap = image.bitmap();
    const double scale = image.scale > 0 ? image.scale : 1;
    const auto& commands = image.picture->commands;
    for (size_t i = 0; i < commands.size(); ++i) {
        const auto& command = commands[i];
        if (command.kind != DrawCommand::Kind::DrawText || coveredLater(commands, i, content)) continue;
        const int x0 = std::max(0, int(std::floor(command.rect.minX() * scale)));
        const int y0 = std::max(0, int(std::floor(command.rect.minY() * scale)));
        const int x1 = std::min(bitmap.width(), int(std::ceil(command.rect.maxX() * scale)));
        const int y1 = std::min(bitmap.height(), int(std::ceil(command.rect.maxY() * scale)));
        if (x1 <= x0 || y1 <= y0) continue;  // off the screen
        // What lies under a text is the colour most of its rectangle's pixels have: the ink
        // of the glyphs covers the lesser part, so the commonest colour is the background (a
        // fill, a picture or a parent's colour alike). A half-transparent text colour is first
        // laid over it.
        std::map<uint32_t, int> counts;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto p = bitmap.at(x, y);
                ++counts[uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b];
            }
        const auto commonest = std::max_element(counts.begin(), counts.end(),
                                                [](const auto& a, const auto& b) { return a.second < b.second; });
        const double br = double(commonest->first >> 16 & 0xff) / 255;
        const double bg = double(commonest->first >> 8 & 0xff) / 255;
        const double bb = double(commonest->first & 0xff) / 255;
        const auto& c = command.color;
        const double a = std::clamp(c.alpha, 0.0, 1.0);
        const double text = relativeLuminance(c.red * a + br * (1 - a), c.green * a + bg * (1 - a), c.blue * a + bb * (1 - a));
        const double under = relativeLuminance(br, bg, bb);
        const double ratio = (std::max(text, under) + 0.05) / (std::min(text, under) + 0.05);
        if (ratio < minimum) {
            std::ostringstream line;
            line.precision(3);
            line << ratio;
            found.push_back(where(command.text, command.rect) + " stands out " + line.str() + ":1");
        }
    }
    return found;
}

std::vector<std::string> screenProblems(const View& window, double minimumContrast, double scale) {
    std::vector<std::string> found;
    const auto image = renderView(window, window.frame.size, scale);
    if (!image || !image->picture) return {"the window cannot be drawn"};
    Bars bars;
    findBars(window, window, bars);
    // The screen's content: the window between the bars at its top and those at its bottom.
    double top = 0, bottom = window.frame.size.height;
    for (const auto& bar : bars.top) top = std::max(top, bar.maxY());
    for (const auto& bar : bars.bottom) bottom = std::min(bottom, bar.minY());
    const Rect content{{0, top}, {window.frame.size.width, std::max(0.0, bottom - top)}};
    for (auto& line : textsBelowContrast(*image, minimumContrast, content)) found.push_back("hard to read: " + line);
    const auto& commands = image->picture->commands;
    for (size_t i = 0; i < commands.size(); ++i)
        if (commands[i].kind == DrawCommand::Kind::DrawText && commands[i].cut && !coveredLater(commands, i, content))
            found.push_back("cut: " + where(commands[i].text, commands[i].rect));
    if (!bars.top.empty() || !bars.bottom.empty())
        findUnderBars(window, window, bars, {{0, 0}, window.frame.size}, false, false, found);
    return found;
}

}  // namespace plat::ui
