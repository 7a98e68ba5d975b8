#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/PixelBuffer.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/ViewRenderer.h"
#include "tests/onboarding/PinFixture.h"

namespace tovan::test {
namespace {

// Relative luminance of an sRGB colour, components 0..1.
double relativeLuminance(double r, double g, double b) {
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// The texts of a drawn window whose colour stands out less than 3:1 from what lies under them.
// What lies under a text is the colour most of its rectangle's pixels have: the ink of the
// glyphs covers the lesser part, so the commonest colour is the background (a fill, a picture
// or a parent's colour alike). A half-transparent text colour is first laid over it.
std::vector<std::string> textsBelowContrast(const plat::Image& image, double minimum) {
    std::vector<std::string> found;
    if (!image.picture) return found;
    const auto bitmap = image.bitmap();
    const auto& commands = image.picture->commands;
    for (size_t i = 0; i < commands.size(); ++i) {
        const auto& command = commands[i];
        if (command.kind != plat::DrawCommand::Kind::DrawText) continue;
        // A text that something opaque drawn later covers (a list row under the tab bar) is
        // not seen, so it cannot be hard to read.
        const plat::Point centre{command.rect.midX(), command.rect.midY()};
        const bool covered = std::any_of(commands.begin() + std::ptrdiff_t(i) + 1, commands.end(), [&](const auto& later) {
            const bool opaque = later.kind == plat::DrawCommand::Kind::DrawImage ||
                                (later.kind == plat::DrawCommand::Kind::FillRect && later.color.alpha >= 0.99);
            return opaque && later.rect.contains(centre);
        });
        if (covered) continue;
        const int x0 = std::max(0, int(std::floor(command.rect.minX())));
        const int y0 = std::max(0, int(std::floor(command.rect.minY())));
        const int x1 = std::min(bitmap.width(), int(std::ceil(command.rect.minX() + command.rect.size.width)));
        const int y1 = std::min(bitmap.height(), int(std::ceil(command.rect.minY() + command.rect.size.height)));
        if (x1 <= x0 || y1 <= y0) continue;  // off the screen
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
            line << '"' << command.text << "\" " << ratio << ":1 at " << x0 << ',' << y0 << ' ' << x1 - x0 << 'x' << y1 - y0;
            found.push_back(line.str());
        }
    }
    return found;
}

// The demo roads' screens as the user meets them, each drawn and read for texts that do not
// stand out from what lies under them.
class ScreenContrastTest : public PinTest {
protected:
    void expectReadable(const std::string& screen) {
        const auto image = plat::renderView(*window, window->frame.size, 1);
        ASSERT_TRUE(image) << screen;
        ASSERT_TRUE(image->picture) << screen;
        size_t texts = 0;
        for (const auto& c : image->picture->commands) texts += c.kind == plat::DrawCommand::Kind::DrawText;
        EXPECT_GT(texts, 0u) << screen << " draws texts";
        const auto low = textsBelowContrast(*image, 3.0);
        std::string list;
        for (const auto& line : low) list += "\n  " + line;
        EXPECT_TRUE(low.empty()) << screen << " has texts below 3:1:" << list;
    }
    void go(const std::string& what) { ASSERT_TRUE(driver.tap(what)) << what << ": " << driver.lastError; }
    void arrive(const std::string& what, double seconds = 20) {
        // The clock is the test's: it moves in small steps while the requests run for real.
        ASSERT_TRUE(runMainUntil([&] { return driver.waitFor(what, 0.1); }, seconds))
            << what << ": " << driver.lastError << "\n" << driver.screenText();
    }
};

TEST_F(ScreenContrastTest, TheDemoRoadsScreensShowEveryTextAtThreeToOneOrMore) {
    launchRegistered();
    expectReadable("the PIN screen");

    typePin("1357");
    finishLogin(pinScreen());
    arrive("P2PPurchaseBaseViewController");

    // Sending money: the amount screen with the receiver's name and, once typed, the fee.
    go("TOVAN_MENU");
    arrive("searchTextField");
    go("searchTextField");
    ASSERT_TRUE(driver.type("41234567")) << driver.lastError;
    arrive("Per Olsen");
    go("Per Olsen");
    arrive("InitiatePaymentViewController");
    ASSERT_TRUE(driver.type("100")) << driver.lastError;
    driver.wait(1);
    arrive("InitiatePaymentViewController");
    expectReadable("the amount screen");
    // Back to the home tab bar (the amount screen, then the search).
    for (int step = 0; step < 3 && !driver.shows("P2PPurchaseBaseViewController"); ++step) {
        ASSERT_TRUE(driver.back()) << driver.lastError;
        runMainUntil([&] { return driver.waitFor(driver.screenIdentifier(), 0.1); }, 5);
    }
    arrive("P2PPurchaseBaseViewController");

    // The purchases tab's list of requests, then paying one: the merchant's receipt.
    go("P2PPurchaseBaseViewController");
    arrive("due-7001");
    expectReadable("the home tab bar on the purchases tab");
    // The buttons a swipe uncovers on a request.
    ASSERT_TRUE(driver.swipe("due-7001", plat::ui::SwipeDirection::Left)) << driver.lastError;
    arrive("dueDrawerSecond");
    expectReadable("a request's swipe buttons");
    ASSERT_TRUE(driver.swipe("due-7001", plat::ui::SwipeDirection::Right)) << driver.lastError;
    // The tab's other list: what was bought.
    ASSERT_TRUE(driver.selectSegment("PURCHASES_SEGMENT_TEXT")) << driver.lastError;
    arrive("purchase-0");
    expectReadable("the purchases list");
    ASSERT_TRUE(driver.selectSegment("DUE_PAYMENT_SEGMENT_TEXT")) << driver.lastError;
    arrive("due-7001");
    go("due-7001");
    arrive("pay");
    expectReadable("the payment screen");
    go("pay");
    arrive("P2bPaymentDetailViewController");
    expectReadable("a merchant receipt");
}

}  // namespace
}  // namespace tovan::test
