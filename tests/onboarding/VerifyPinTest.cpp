/*
 * Checks that typing the PIN on the verification screen turns fingerprint login on, and that a
 * failed check changes nothing. Each test logs in first and then pushes the screen over home; four
 * typed digits send one enable request, and the answer either stores a token and closes the screen
 * or leaves an error line. The keychain token and the count of TouchEnabled notifications are the
 * two signs of success, so the failing cases check both. Time moves by the test clock, so a test
 * must advance it before a delayed request or answer can arrive.
 */
#include <gtest/gtest.h>

#include "core/net/ServiceValueConverter.h"
#include "onboarding/ForGotPinViewController.h"
#include "onboarding/VerifyPasscodeViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/security/LocalAuthentication.h"
#include "service/world/OperatorWorld.h"
#include "shell/HomeTabBarController.h"
#include "tests/onboarding/PinFixture.h"
#include "tests/support/ServicePaths.h"

namespace tovan::test {
namespace {

using plat::security::LAContext;

constexpr const char* kEnable = "touchId/enableTouchId";

// A logged-in user on the PIN verification screen, pushed as the settings screen pushes it
// after a successful fingerprint evaluation.
class VerifyPinTest : public PinTest {
protected:
    void SetUp() override {
        PinTest::SetUp();
        plat::NotificationCenter::defaultCenter().addObserver(this, "TouchEnabled",
                                                              [this](const auto&) { ++touchEnabled; });
    }
    void TearDown() override {
        // The observer's callback holds this fixture and the notification center is shared, so it
        // must be removed here or a later post would reach a destroyed object.
        plat::NotificationCenter::defaultCenter().removeObserver(this);
        PinTest::TearDown();
    }

    bool homeOnTop() {
        return std::dynamic_pointer_cast<HomeTabBarController>(navigation()->topViewController()) != nullptr;
    }
    // A failed ASSERT in here returns from this helper only; the calling test goes on with its
    // next line.
    void logIn() {
        launchRegistered();
        typePin("1357");
        finishLogin(pinScreen());
        ASSERT_TRUE(homeOnTop());
    }
    std::shared_ptr<VerifyPasscodeViewController> pushVerification() {
        auto screen = std::dynamic_pointer_cast<VerifyPasscodeViewController>(
            instantiateShellScreen("MainStoryboard", "VerifyPasscodeViewController"));
        navigation()->pushViewControllerAnimated(screen, false);
        settle();
        return screen;
    }
    // Types the digits and lets the verification answer.
    void verify(const std::string& pin) {
        // The screen waits 0.1 s after the fourth digit before it sends. The clock advance covers
        // that wait, and the settle after it lets the answer reach the screen.
        typePin(pin);
        settle();
        plat::Clock::advance(kSettleTime);
        settle();
    }

    int touchEnabled = 0;
};

TEST_F(VerifyPinTest, TheCurrentPinSwitchesFingerprintOnAndALaterFingerprintLoginUsesIt) {
    logIn();
    auto screen = pushVerification();
    verify("1357");

    const std::string issued = service().world().fingerprintTokenFor(deviceVendorIdentifier());
    // Checked first because two empty strings would also pass the comparison below.
    ASSERT_FALSE(issued.empty());
    EXPECT_EQ(Utils::getTouchIdTokenFromKeychain(), issued) << "stored decrypted, with this device's id";
    EXPECT_EQ(touchEnabled, 1);
    EXPECT_TRUE(homeOnTop()) << "the screen closed";
    EXPECT_EQ(screen->entry(), "");

    // The next time the PIN screen shows, the fingerprint logs in.
    LAContext::setAvailability(true);
    // Set before the logout, because the PIN screen asks for the fingerprint by itself when it
    // appears and nothing is typed after that.
    LAContext::setNextOutcome(true);
    const size_t loginsBefore = requestsTo(kLogin);
    coordinator().logoutApplication();
    waitFor([this, loginsBefore] { return pinScreen() && homeOnTop() && requestsTo(kLogin) == loginsBefore + 1; });
    const auto logins = requestsAt(kLogin);
    // A fingerprint login leaves the PIN member empty and sends the token in its own member.
    EXPECT_EQ(member(logins.back(), "pinNumber"), "");
    EXPECT_EQ(member(logins.back(), "touchToken").size(), 88u);
}

TEST_F(VerifyPinTest, FourDigitsSendOneVerificationAndAWrongPinStartsAgain) {
    logIn();
    auto screen = pushVerification();
    // The fourth digit completes the entry, but the clock has not moved yet, so the request count
    // must still be 0.
    ASSERT_TRUE(driver.type("246")) << driver.lastError;
    ASSERT_TRUE(driver.type("8")) << driver.lastError;
    EXPECT_EQ(requestsTo(kEnable), 0u) << "not before 0.1 s";
    plat::Clock::advance(0.1);
    settle();
    plat::Clock::advance(kSettleTime);
    settle();
    // Still one request after the extra settle time, so a single entry is not sent twice.
    EXPECT_EQ(requestsTo(kEnable), 1u);
    EXPECT_FALSE(screen->wrongPasswordLabel->hidden);
    EXPECT_EQ(screen->wrongPasswordLabel->text(), "ERROR_CODE_4041");
    // The entry has to be empty again, or the 1234 typed below would follow the old digits instead
    // of making a new PIN of four.
    EXPECT_EQ(screen->entry(), "");
    EXPECT_EQ(touchEnabled, 0);
    EXPECT_EQ(Utils::getTouchIdTokenFromKeychain(), "");
    EXPECT_EQ(navigation()->topViewController(), screen);

    // A trivial PIN is sent like any other; the service decides.
    verify("1234");
    EXPECT_EQ(requestsTo(kEnable), 2u);
    EXPECT_EQ(navigation()->topViewController(), screen);
}

TEST_F(VerifyPinTest, UnusableAnswersNeverStoreATokenAndALockedProfileLogsOut) {
    // The locked case must stay last: it logs the user out, and every pass needs a logged-in user
    // to push the screen.
    const struct {
        const char* name;
        service::Reply reply;
        const char* line;
    } cases[] = {
        {"success with a token that does not decrypt",
         service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}, {"result", {{"touchIdToken", "AAAA"}}}}),
         "ERROR_CODE_1024"},
        {"HTTP 500", service::Reply{500, "{}"}, "ERROR_CODE_1024"},
        {"locked", service::Reply::json({{"responseInfo", {{"responseCode", "4046"}}}}), "ERROR_CODE_4046"},
    };
    logIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = pushVerification();
        // The PIN typed next is the correct one, so the canned reply alone makes the check fail.
        service().setCannedReply(kEnable, c.reply);
        verify("1357");
        EXPECT_EQ(screen->wrongPasswordLabel->text(), c.line);
        EXPECT_EQ(screen->entry(), "");
        EXPECT_EQ(Utils::getTouchIdTokenFromKeychain(), "");
        EXPECT_EQ(touchEnabled, 0);
        // Takes the screen away so that the next pass pushes a new one over home. The locked pass
        // ends in a logout and has no pass after it.
        if (std::string(c.name) != "locked") {
            navigation()->popViewControllerAnimated(false);
            settle();
        }
    }
    // The last answer was the lock: its alert, and the user is logged out.
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|ERROR_CODE_4046"});
    // Counted over all three passes, so this also shows that the first two answers logged nobody
    // out.
    EXPECT_EQ(requestsTo("login/logoutP2PUser"), 1u);
    EXPECT_FALSE(delegate().isUserLogin);
}

TEST_F(VerifyPinTest, TheForgotLinkOpensTheForgottenPinScreenOnAFreshSession) {
    logIn();
    auto screen = pushVerification();
    const std::string loggedInToken = Utils::getTokenID();
    // While logged in both tokens are the same; the changed token ID further down therefore points
    // to a new session.
    ASSERT_EQ(loggedInToken, Utils::getAuthToken());
    ASSERT_TRUE(driver.tap("FORGOT_PIN_TEXT")) << driver.lastError;
    auto forgotOnTop = [this] {
        return std::dynamic_pointer_cast<ForGotPinViewController>(navigation()->topViewController());
    };
    // The link first fetches a new channel and token, so the forgotten PIN screen appears only
    // after those answers.
    waitFor([&] { return forgotOnTop() != nullptr; });
    EXPECT_EQ(forgotOnTop()->ForgotScreen, 2);
    EXPECT_NE(Utils::getTokenID(), loggedInToken) << "a new channel and token first";

    // With the profile-locked text on the message line it opens to re-activate.
    navigation()->popViewControllerAnimated(false);
    settle();
    // The text showing on the message line decides the mode: the ordinary link gave 2 above, and
    // this text gives 1.
    screen->wrongPasswordLabel->setText("PROFILE_LOCKED_TEXT");
    screen->wrongPasswordLabel->hidden = false;
    screen->loadForgotControl();
    settle();
    ASSERT_TRUE(forgotOnTop());
    EXPECT_EQ(forgotOnTop()->ForgotScreen, 1);
}

}  // namespace
}  // namespace tovan::test
