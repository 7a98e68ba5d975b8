/*
 * Checks helpers that answer questions about the device and the application: language, radio type,
 * foreground state, push token, text size, screen capture and whether notifications can be seen.
 * Each test sets simulated platform state, calls the helper and compares the answer. That state is
 * reached through shared objects and static setters, and several tests start by expecting default
 * values, so they depend on starting from a fresh state. The notification tests also drive the
 * main run loop, since registration and answers may arrive later.
 */
#include <gtest/gtest.h>

#include "core/net/WebServiceHandler.h"
#include "platform/base/Device.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/RunLoop.h"
#include "platform/notify/ApplicationNotifications.h"
#include "platform/notify/UserNotificationCenter.h"
#include <atomic>
#include <optional>
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "shell/AppDelegate.h"
#include "tests/support/TovanTest.h"
#include "ui/UtilsFormatting.h"

namespace tovan {
namespace {

using UtilsDeviceFunctionsTest = test::TovanTest;

// Screens read one language code; every request carries the phone's whole list, as the service
// picks the first it has texts for.
TEST_F(UtilsDeviceFunctionsTest, ScreensReadOneCodeAndRequestsCarryThePhonesList) {
    // The code is what screens read, and the header is what a request sends for the same phone
    // languages.
    struct Case {
        std::vector<std::string> languages;
        std::string code, header;
    };
    // The code is the part before the first hyphen, so "zh-Hans-CN" gives "zh". An empty list, an
    // empty entry or nothing before the hyphen falls back to "en". The header gets no such
    // fallback: "-NO" is sent unchanged, and several entries are joined with a comma and a space.
    const std::vector<Case> cases = {
        {{}, "en", ""}, {{""}, "en", ""}, {{"-NO"}, "en", "-NO"}, {{"nb-NO", "en-US"}, "nb", "nb-NO, en-US"},
        {{"en"}, "en", "en"}, {{"zh-Hans-CN"}, "zh", "zh-Hans-CN"}, {{"sv"}, "sv", "sv"},
    };
    for (const auto& c : cases) {
        plat::Device::setPreferredLanguages(c.languages);
        EXPECT_EQ(Utils::getCurrentLanguageCode(), c.code);
        const auto request = WebServiceHandler::makeRequest("https://127.0.0.1/x", {}, std::nullopt, "POST", 60);
        EXPECT_EQ(plat::net::headerValue(request.headers, "Accept-Language"), c.header) << c.code;
    }
}

TEST_F(UtilsDeviceFunctionsTest, SecondGenerationRadioIsGprsOrEdgeOnly) {
    EXPECT_FALSE(Utils::is2GNetwork());  // LTE unless set
    // The empty string covers a phone that reports no technology, which must not count as slow.
    const std::vector<std::pair<std::string, bool>> cases = {
        {plat::kRadioAccessTechnologyGPRS, true}, {plat::kRadioAccessTechnologyEdge, true},
        {plat::kRadioAccessTechnologyWCDMA, false}, {plat::kRadioAccessTechnologyLTE, false}, {"", false},
    };
    for (const auto& [technology, slow] : cases) {
        plat::Device::setRadioAccessTechnology(technology);
        EXPECT_EQ(Utils::is2GNetwork(), slow) << technology;
    }
}

TEST_F(UtilsDeviceFunctionsTest, OnlyAnActiveApplicationIsInTheForeground) {
    auto& app = plat::ui::Application::sharedApplication();
    EXPECT_FALSE(Utils::isApplicationforeground());  // not launched: inactive
    app.launchWithOptions();
    EXPECT_TRUE(Utils::isApplicationforeground());
    app.resignActive();  // a system pop-up over the application
    EXPECT_FALSE(Utils::isApplicationforeground());
    // Made active again first, so that the last expectation tests the move to the background and
    // not the inactive state left by the pop-up.
    app.becomeActive();
    app.enterBackground();
    EXPECT_FALSE(Utils::isApplicationforeground());
}

TEST_F(UtilsDeviceFunctionsTest, PushTokenFromTheDelegateElseFromStorage) {
    EXPECT_EQ(Utils::getDeviceTokenForRemoteNotification(), "");
    Utils::setNotificationToken("stored");
    EXPECT_EQ(Utils::getDeviceTokenForRemoteNotification(), "stored");
    // The stored token is still present here, so this shows that the delegate's token wins over
    // it.
    AppDelegate::sharedDelegate().strDeviceToken = "fresh";
    EXPECT_EQ(Utils::getDeviceTokenForRemoteNotification(), "fresh");
    // An empty delegate token sends the lookup back to storage, where the number 42 must read as
    // no token.
    AppDelegate::sharedDelegate().strDeviceToken.clear();
    plat::UserDefaults::standard().setObject("notificationToken", 42);  // not a text
    EXPECT_EQ(Utils::getDeviceTokenForRemoteNotification(), "");
}

TEST_F(UtilsDeviceFunctionsTest, TextSizeStopsAtTheLastLineThatFits) {
    const auto font = plat::ui::Font::systemFontOfSize(10);  // 5 points a character, lines of 12
    // Four characters of 5 points make 20, on one line of 12.
    EXPECT_EQ(Utils::getSizeOftheStringWithFontWithSize("abcd", font, {100, 100}), (plat::ui::Size{20, 12}));
    // Each word is 20 wide and two with a space would need 45, so a width of 25 forces three
    // lines, 36 high. In a height of 30 only two fit, giving 24, as the third would pass the
    // limit.
    EXPECT_EQ(Utils::getSizeOftheStringWithFontWithSize("abcd efgh ijkl", font, {25, 100}).height, 36);
    EXPECT_EQ(Utils::getSizeOftheStringWithFontWithSize("abcd efgh ijkl", font, {25, 30}).height, 24);
    EXPECT_EQ(Utils::getSizeOftheStringWithFontWithSize("", font, {100, 100}).width, 0);
}

TEST_F(UtilsDeviceFunctionsTest, CaptureDrawsTheWholeContentAndRestoresTheView) {
    auto scroll = std::make_shared<plat::ui::ScrollView>(plat::ui::Rect{10, 20, 100, 50});
    scroll->contentSize = {100, 200};
    auto band = std::make_shared<plat::ui::View>(plat::ui::Rect{0, 0, 100, 10});
    band->backgroundColor = plat::ui::Color::redColor();
    scroll->addSubview(band);
    auto label = std::make_shared<plat::ui::Label>(plat::ui::Rect{0, 150, 100, 20});
    label->setText("Receipt");
    scroll->addSubview(label);
    // Shows content from 80 to 130, which leaves both the band at the top and the label at 150 out
    // of sight. A capture of the visible part alone would miss both.
    scroll->setContentOffset({0, 80});

    auto picture = Utils::captureScreen(*scroll);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size, (plat::ui::Size{100, 200}));
    EXPECT_EQ(picture->scale, 2.0);
    // The capture must leave the scroll position and frame as they were, as the view stays in use
    // afterwards.
    EXPECT_EQ(scroll->contentOffset(), (plat::ui::Point{0, 80}));
    EXPECT_EQ(scroll->frame, (plat::ui::Rect{10, 20, 100, 50}));

    // Content outside the visible part is drawn where it lies in the content.
    ASSERT_NE(picture->picture, nullptr);
    bool textFound = false;
    for (const auto& command : picture->picture->commands)
        if (command.kind == plat::DrawCommand::Kind::DrawText && command.text == "Receipt") {
            textFound = true;
            EXPECT_EQ(command.rect, (plat::ui::Rect{0, 150, 100, 20}));
        }
    EXPECT_TRUE(textFound);
    const auto bitmap = picture->bitmap();
    // 100 points at scale 2 make 200 pixels.
    ASSERT_EQ(bitmap.width(), 200);
    // Pixel 10, 10 is point 5, 5, inside the red band, which is 10 points high. The pixel at row
    // 100 below is point 50, between band and label, where nothing is drawn and the picture stays
    // transparent.
    const auto top = bitmap.at(10, 10);
    EXPECT_EQ(top.r, 255);
    EXPECT_EQ(top.a, 255);
    EXPECT_EQ(bitmap.at(10, 100).a, 0);

    // The scale is read at each capture, so a change of screen scale shows in the next picture.
    plat::ui::Screen::mainScreen().scale = 1.0;
    EXPECT_EQ(Utils::captureScreen(*scroll)->scale, 1.0);
}

}  // namespace
}  // namespace tovan

namespace tovan {
namespace {

using NotificationEnabledTest = test::TovanTest;

// Asks and waits for the answer, which may come on another thread.
std::optional<bool> notificationsEnabled() {
    // Minus one means no answer yet. The value is atomic because the callback may write it from
    // another thread while the run loop polls it.
    std::atomic<int> answer{-1};
    Utils::checkNotificationisEnable([&](bool enabled) { answer = enabled ? 1 : 0; });
    plat::RunLoop::main().runUntil([&] { return answer.load() >= 0; }, 10.0);
    // An empty result equals neither true nor false, so a missing answer fails the callers'
    // comparisons instead of passing as "disabled".
    if (answer.load() < 0) return std::nullopt;
    return answer.load() == 1;
}

// Registration may complete only while the main loop runs, so this waits for it, up to the limit.
// Running out of time raises no failure here; callers would then see the application as
// unregistered.
void registerForRemote() {
    plat::notify::ApplicationNotifications::registerForRemoteNotifications();
    plat::RunLoop::main().runUntil(
        [] { return plat::notify::ApplicationNotifications::isRegisteredForRemoteNotifications(); }, 10.0);
}

TEST_F(NotificationEnabledTest, UnregisteredApplicationSeesNoPushes) {
    // Permission is granted on purpose: without registration it is not enough.
    plat::notify::UserNotificationCenter::currentNotificationCenter().setAuthorizationStatus(
        plat::notify::AuthorizationStatus::Authorized);
    EXPECT_EQ(notificationsEnabled(), false);
}

TEST_F(NotificationEnabledTest, NeedsAuthorisationAndAVisibleAlertStyle) {
    registerForRemote();
    auto& center = plat::notify::UserNotificationCenter::currentNotificationCenter();
    // The third row changes only the alert style and the last only the permission compared with
    // the first, so each is shown to block on its own.
    const std::vector<std::tuple<plat::notify::AuthorizationStatus, plat::notify::AlertStyle, bool>> cases = {
        {plat::notify::AuthorizationStatus::Authorized, plat::notify::AlertStyle::Banner, true},
        {plat::notify::AuthorizationStatus::Authorized, plat::notify::AlertStyle::Alert, true},
        {plat::notify::AuthorizationStatus::Authorized, plat::notify::AlertStyle::None, false},
        {plat::notify::AuthorizationStatus::Denied, plat::notify::AlertStyle::Banner, false},
    };
    for (const auto& [status, style, expected] : cases) {
        center.setAuthorizationStatus(status);
        center.setAlertStyle(style);
        EXPECT_EQ(notificationsEnabled(), expected);
    }
}

TEST_F(NotificationEnabledTest, BeforeVersionTenTheOlderSettingsDecideAtOnce) {
    registerForRemote();
    plat::Device::setSystemVersion("9.3.5");
    plat::notify::UserNotificationCenter::currentNotificationCenter().setAuthorizationStatus(
        plat::notify::AuthorizationStatus::Denied);
    // A plain variable is enough and no loop is run, because on this system version the callback
    // is expected before the call returns.
    std::optional<bool> answer;
    Utils::checkNotificationisEnable([&](bool enabled) { answer = enabled; });
    EXPECT_EQ(answer, false);  // answered inline, refused settings have no types
}

}  // namespace
}  // namespace tovan
