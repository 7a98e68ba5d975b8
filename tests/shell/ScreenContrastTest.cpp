#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Device.h"
#include "platform/base/Localization.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/ViewRenderer.h"
#include "platform/ui/ScreenCheck.h"
#include "tests/onboarding/PinFixture.h"

namespace tovan::test {
namespace {

// The demo roads' screens as the user meets them, each drawn and read for texts that do not
// stand out from what lies under them.
class ScreenContrastTest : public PinTest {
protected:
    // The English texts, as a person sees them: a text key is often longer than its text and
    // would crowd a bar that the real texts leave room on.
    void SetUp() override {
        PinTest::SetUp();
        plat::Localization::setEchoKeys(false);
        plat::Device::setPreferredLanguages({"en-US"});
        plat::Localization::loadTable(std::string(TOVAN_SOURCE_DIR) + "/resources/strings/en.json");
    }
    void expectReadable(const std::string& screen) {
        const auto image = plat::renderView(*window, window->frame.size, 1);
        ASSERT_TRUE(image) << screen;
        ASSERT_TRUE(image->picture) << screen;
        size_t texts = 0;
        for (const auto& c : image->picture->commands) texts += c.kind == plat::DrawCommand::Kind::DrawText;
        EXPECT_GT(texts, 0u) << screen << " draws texts";
        const auto low = plat::ui::textsBelowContrast(*image, 3.0);
        std::string list;
        for (const auto& line : low) list += "\n  " + line;
        EXPECT_TRUE(low.empty()) << screen << " has texts below 3:1:" << list;
    }
    // Readable, and also nothing lies under the bars and no text shows cut.
    void expectClear(const std::string& screen) {
        // A text made before the English table was loaded shows its key; a key, or a text put
        // together from keys, longer than its text may be cut.
        const auto isKey = [](const std::string& line) {
            const auto open = line.find('"'), close = line.find('"', open + 1);
            std::istringstream words(line.substr(open + 1, close - open - 1));
            bool key = false;
            for (std::string word; words >> word;)
                key = key || (word.find('_') != std::string::npos && std::all_of(word.begin(), word.end(), [](char c) {
                                  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                              }));
            return line.rfind("cut: ", 0) == 0 && key;
        };
        std::string list;
        for (const auto& line : plat::ui::screenProblems(*window))
            if (!isKey(line)) list += "\n  " + line;
        EXPECT_TRUE(list.empty()) << screen << ":" << list;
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
    expectClear("the home tab bar on the purchases tab");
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
    expectClear("the payment screen");
    const auto elements = driver.elements();
    const auto card = std::find_if(elements.begin(), elements.end(), [](const auto& e) { return e.identifier == "paymentCard"; });
    ASSERT_NE(card, elements.end());
    EXPECT_NE(card->text, "") << "the card button names its card";
    go("pay");
    arrive("P2bPaymentDetailViewController");
    expectReadable("a merchant receipt");
    expectClear("a merchant receipt");
}

// The home tabs: the user's line, the strip and the list lie between the bars, a person's
// row and its swipe buttons read clearly; so does a shop's purchase history.
TEST_F(ScreenContrastTest, TheHomeTabsAndAShopsHistoryLieBetweenTheBarsAndReadClearly) {
    launchRegistered();
    typePin("1357");
    finishLogin(pinScreen());
    arrive("P2PPurchaseBaseViewController");

    go("PeopleViewController");
    arrive("Øystein Haugen");
    expectReadable("the people tab");
    expectClear("the people tab");
    ASSERT_TRUE(driver.swipe("Øystein Haugen", plat::ui::SwipeDirection::Right)) << driver.lastError;
    arrive("sendMoney");
    expectReadable("a person's swipe button");
    expectClear("a person's swipe button");
    ASSERT_TRUE(driver.swipe("Øystein Haugen", plat::ui::SwipeDirection::Right)) << driver.lastError;

    go("GroupViewController");
    arrive("Hytteturen");
    expectReadable("the groups tab");
    expectClear("the groups tab");

    // A shop's purchases, opened from the purchases tab: the shop's line below the bar.
    go("P2PPurchaseBaseViewController");
    ASSERT_TRUE(driver.selectSegment("PURCHASES_SEGMENT_TEXT")) << driver.lastError;
    arrive("purchase-0");
    go("purchase-0");
    arrive("P2bPurchaseHistoryViewController");
    expectClear("a shop's purchases");
}

}  // namespace
}  // namespace tovan::test
