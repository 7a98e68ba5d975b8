/*
 * Drives the SMS code screen against the local service and checks what the answers do to the entry
 * field, the alerts and the screen on top. A test first calls open() with mode 1 for registration
 * or mode 0 for re-activation, then types and taps through the driver and lets step() run before
 * it looks at the result. The answers to the code check are canned, so the code typed need not be
 * the one that was sent. Requests add up over a whole test, even when it opens the screen more
 * than once.
 */
#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/AccountNumberViewController.h"
#include "onboarding/ForGotPinViewController.h"
#include "onboarding/VeriFyMobileNumberViewController.h"
#include "service/world/OperatorWorld.h"
#include "tests/onboarding/RegistrationFixture.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan::test {
namespace {

using Screen = VeriFyMobileNumberViewController;

class SmsCodeTest : public RegistrationTest {
protected:
    // The screen opened last: null before open(), and replaced by each further call.
    std::shared_ptr<Screen> screen;

    // The code screen over a root screen, as the identification or re-activation pushes it.
    void open(int32_t mode) {
        // A later open() in the same test goes on with the token it already holds.
        if (Utils::getTokenID().empty()) openSession();
        Utils::setMobileNumber(service::NewPerson::mobileNumber);
        auto root = std::make_shared<plat::ui::ViewController>();
        root->storyboardIdentifier = "Root";
        auto nav = plat::ui::NavigationController::initWithRootViewController(root);
        // The new navigation controller becomes the window's root, so nothing from an earlier case
        // lies beneath the screen.
        window->setRootViewController(nav);
        screen = std::dynamic_pointer_cast<Screen>(instantiateShellScreen("MainStoryboard", "VeriFyMobileNumberViewController"));
        ASSERT_TRUE(screen);
        // Both fields are set before the push, so the screen knows its mode when it appears. They
        // are derived from one value and cannot disagree.
        screen->otpValidationScreen = mode;
        screen->isProfileReactive = mode == 0;
        nav->pushViewControllerAnimated(screen, false);
        step();
    }
    void answerNext(const service::Reply& reply) {
        // The reply has to be in place before the tap that sends the code. Any four digits will
        // do, since the reply decides the outcome.
        service().setCannedReply(kValidateOTP, reply);
        type("1234");
        tap("next");
        step();
    }
};

TEST_F(SmsCodeTest, FourDigitsEnableNextAndAFifthIsRefused) {
    open(1);
    // The fifth key leaves Next enabled because the field still holds the first four digits.
    const std::pair<const char*, bool> steps[] = {{"1", false}, {"2", false}, {"3", false}, {"4", true}, {"5", true}};
    std::string typed;
    for (const auto& [key, enabled] : steps) {
        type(key);
        EXPECT_EQ(nextEnabled(), enabled) << key;
    }
    EXPECT_EQ(screen->otpTxtField->text(), "1234");
    driver.backspace();
    EXPECT_FALSE(nextEnabled());
    EXPECT_FALSE(driver.type("x")) << "the number pad has no letters";
    // A hardware keyboard can deliver a letter the number pad does not offer, so this reaches the
    // field's own filter.
    typeOnHardwareKeyboard("x");
    EXPECT_EQ(screen->otpTxtField->text(), "123") << "only digits are taken";
}

TEST_F(SmsCodeTest, StatusesOfTheCodeCheck) {
    struct Case {
        const char* name;
        service::Reply reply;
        std::vector<std::string> alerts;
        std::string topScreen;
    };
    // The array and the JSON null both parse to 8787 and raise no alert. The HTTP 500 row fails on
    // its HTTP status although its body says 9000. Only 4046 leaves the screen, with its alert
    // showing over the next one.
    const Case cases[] = {
        {"wrong code", service::Reply::json({{"errorCode", 2005}}), {"ERROR_TEXT|ERROR_CODE_2005"}, "VeriFyMobileNumberViewController"},
        {"array body", service::Reply{200, "[9000]"}, {}, "VeriFyMobileNumberViewController"},
        {"null code", service::Reply{200, R"({"errorCode": null})"}, {}, "VeriFyMobileNumberViewController"},
        {"http 500", service::Reply::json({{"errorCode", 9000}}, 500), {"ERROR_TEXT|SERVER_PROCESSING_ERROR"},
         "VeriFyMobileNumberViewController"},
        {"locked", service::Reply::json({{"errorCode", 4046}}), {"ERROR_TEXT|ERROR_CODE_4046"}, "ForGotPinViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(0);
        answerNext(c.reply);
        // Read through the member, so the field can be checked even when another screen is on top.
        EXPECT_EQ(screen->otpTxtField->text(), "") << "a refused code is emptied";
        EXPECT_FALSE(nextEnabled());
        EXPECT_EQ(visibleAlerts(), c.alerts);
        auto* nav = dynamic_cast<plat::ui::NavigationController*>(window->rootViewController().get());
        EXPECT_EQ(nav->topViewController()->storyboardIdentifier, c.topScreen);
        if (auto forgot = top<ForGotPinViewController>()) {
            EXPECT_EQ(forgot->ForgotScreen, 1);
        }
        // Clears the alerts for the next row; the bound ends the loop if one will not go away.
        for (int i = 0; i < 3 && driver.alert(); ++i) driver.answerAlert("OK_BUTTON_TEXT");
    }
}

TEST_F(SmsCodeTest, FreezeTakesEveryTouchForTheConfiguredMinutes) {
    open(1);
    ASSERT_EQ(Utils::getOtpFreezeTime(), 120) << "the world configures 2 minutes";
    answerNext(service::Reply::json({{"errorCode", 2006}}));
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|ERROR_CODE_2006"});
    EXPECT_TRUE(driver.answerAlert("OK_BUTTON_TEXT")) << "the alert stays usable above the overlay";
    step();
    EXPECT_TRUE(windowCovered());
    for (const char* what : {"resendCode", "smsCode", "CANCEL_BUTTON_TEXT"}) EXPECT_FALSE(driver.tap(what)) << what;
    EXPECT_FALSE(screen->otpTxtField->isFirstResponder());

    const size_t before = service().requestCount();
    // This makes 119 of the 120 seconds, so the overlay must still stand; the single second
    // further down completes them.
    plat::Clock::advance(118);  // one second has passed with the alert
    settle();
    EXPECT_TRUE(windowCovered());
    plat::Clock::advance(1);
    settle();
    EXPECT_FALSE(windowCovered());
    EXPECT_TRUE(screen->otpTxtField->isFirstResponder());
    EXPECT_EQ(screen->otpTxtField->text(), "");
    EXPECT_EQ(service().requestCount(), before) << "nothing was sent while frozen";
    type("1234");
    EXPECT_TRUE(nextEnabled());
}

TEST_F(SmsCodeTest, GoodCodeGoesOnByMode) {
    // Mode 1 leads to the bank account number, mode 0 straight to the PIN screen with selectScreen
    // 2. The second answer carries its code as text, which counts like the number.
    open(1);
    answerNext(service::Reply::json({{"errorCode", 9000}}));
    EXPECT_TRUE(top<AccountNumberViewController>());

    open(0);
    answerNext(service::Reply::json({{"errorCode", "9000"}}));
    auto pin = top<PasscodeNewViewController>();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->selectScreen, 2);
}

TEST_F(SmsCodeTest, ResendCarriesTheReactivationFlagOnlyInReactivation) {
    for (int32_t mode : {1, 0}) {
        SCOPED_TRACE(mode);
        open(mode);
        service().setCannedReply(kGenerateOTP, service::Reply::json({{"errorCode", 9000}}));
        tap("resendCode");
        step();
        // The requests of both modes pile up here, so the last one belongs to the current mode.
        const auto sent = requestsAt(kGenerateOTP);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(member(sent.back(), "profileReactivation"), mode == 0 ? "true" : "<none>");
        EXPECT_EQ(decrypted(sent.back(), "mobileNumber"), service::NewPerson::mobileNumber);
        EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ALERT_TITLE_TEXT|OTP_AGAIN_MESSAGE"});
        driver.answerAlert("OK_BUTTON_TEXT");
    }
}

TEST_F(SmsCodeTest, CancelAsksOnlyInRegistration) {
    open(0);
    tap("CANCEL_BUTTON_TEXT");
    step();
    auto* nav = dynamic_cast<plat::ui::NavigationController*>(window->rootViewController().get());
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "re-activation leaves at once";

    open(1);
    tap("CANCEL_BUTTON_TEXT");
    step();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"CANCEL_SET_UP_HEADING|CANCEL_SET_UP_TEXT"});
    driver.answerAlert("OK_BUTTON_TEXT");
    step();
    // The count covers both halves of the test, so it also shows that leaving re-activation
    // deleted no profile.
    EXPECT_EQ(requestsTo("profile/deleteIncompleteP2PProfile"), 1u);
}

}  // namespace
}  // namespace tovan::test
