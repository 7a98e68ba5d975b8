/*
 * Drives the reactivation screen as a user would: typing a mobile number, going on to the code and
 * PIN screens, being refused, and cancelling. open() puts a new screen into the window, with a
 * service session when the test sends requests, and the checks read the screen's fields, the
 * recorded requests, the keychain and the visible alerts. Time is the test clock, so step() and
 * explicit advances decide when delayed work and freezes run out.
 */
#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/ReactivateViewContoller.h"
#include "onboarding/VeriFyMobileNumberViewController.h"
#include "platform/base/RunLoop.h"
#include "service/world/OperatorWorld.h"
#include "tests/onboarding/RegistrationFixture.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan::test {
namespace {

using Screen = ReactivateViewContoller;

class ReactivationTest : public RegistrationTest {
protected:
    // Null until open() has run; error() reads through it, so open() comes first.
    std::shared_ptr<Screen> screen;
    // The keystroke test sends nothing and needs no session. Calling open() again replaces the
    // window's root with a new screen, so no typed text carries over.
    void open(bool withSession = false) {
        screen = show<Screen>("ReactivateViewContoller", withSession);
        ASSERT_TRUE(screen);
    }
    // A hidden label counts as no error, whatever text it still holds.
    std::string error() const { return screen->errorLabel->hidden ? std::string() : screen->errorLabel->text(); }
};

TEST_F(ReactivationTest, MobileNumberKeystrokes) {
    struct Case {
        const char* typed;
        const char* shown;
        const char* error;
        bool next;
    };
    // Seven digits give no error but keep Next off, and the eighth digit decides: 91234567 is
    // accepted, 51234567 is refused. In "9a1 234567" the letter and the space are dropped, which
    // leaves exactly eight digits.
    const Case cases[] = {
        {"9123456", "9123456", "", false},
        {"91234567", "91234567", "", true},
        {"912345678", "91234567", "", true},  // a 9th digit is refused
        {"51234567", "51234567", "ERROR_MOBILE_NUMBER_VALID", false},
        {"9a1 234567", "91234567", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        open();
        typeOnHardwareKeyboard(c.typed);  // letters too: the screen's own rules decide
        EXPECT_EQ(screen->_mobileNumTextField->text(), c.shown);
        // The screen keeps its own copy of the number beside the text field, and the two must stay
        // equal, also when a keystroke is refused.
        EXPECT_EQ(screen->mutableStringMobile, c.shown);
        EXPECT_EQ(error(), c.error);
        EXPECT_EQ(nextEnabled(), c.next);
    }
    open();
    type("51234567");
    // Back at seven digits the number is merely incomplete, so the error goes away while Next
    // stays off.
    driver.backspace();
    EXPECT_EQ(error(), "");
    EXPECT_FALSE(nextEnabled());
}

// The demo user on a new phone: the number, the code the service sent, the PIN screen; the same
// after a stranger had her codes sent to his phone and froze it with wrong codes, once that
// freeze is over: a phone that proved nothing yet waits with his, and no longer.
TEST_F(ReactivationTest, WithTheTokenOfALoginNextTakesAFreshTokenThenAsksForACode) {
    for (const bool afterStranger : {false, true}) {
        SCOPED_TRACE(afterStranger ? "after a stranger" : "alone");
        if (afterStranger) {
            // Starts the second pass from a new world inside the same test. The framework's own
            // TearDown at the end then matches this SetUp.
            TearDown();
            SetUp();
            service::OperatorWorld& world = service().world();
            const service::ProofAsker stranger{service::ProofAsker::Kind::OtherPhone, "a-strangers-phone"};
            // Asked of the world directly and not over the service, so the wait for one
            // generateOTP request below counts the user's alone.
            for (int sent = 0; sent < 2; ++sent) EXPECT_EQ(world.mayIssueCode("91234567", stranger), service::Proofs::CodeVerdict::Sent);
            for (int wrong = 0; wrong < 3; ++wrong) world.countWrongCode("91234567", stranger);
            ASSERT_TRUE(world.isFrozen("91234567", stranger));
            // Two minutes on the test clock; the check that follows makes sure the freeze is over
            // before the user begins.
            plat::Clock::advance(2 * 60);
            ASSERT_FALSE(world.isFrozen("91234567", stranger));
        }
        open(true);
        const std::string loggedIn = Utils::getTokenID();
        // Makes the session's token look like one left by a login, so that a request carrying a
        // different token proves a fresh one was taken.
        Utils::setAuthToken(loggedIn);
        type("91234567");
        tap("next");
        waitFor([this] { return requestsTo(kGenerateOTP) == 1; });
        step();
        const auto sent = requestsAt(kGenerateOTP);
        EXPECT_NE(member(sent[0], "tokenID"), loggedIn) << "a fresh request token";
        EXPECT_EQ(member(sent[0], "profileReactivation"), "true");
        EXPECT_EQ(decrypted(sent[0], "mobileNumber"), "91234567");
        EXPECT_EQ(Utils::getMobileNumberFromKeychain(), "91234567");
        auto code = top<VeriFyMobileNumberViewController>();
        ASSERT_TRUE(code) << driver.screenText();
        EXPECT_EQ(code->otpValidationScreen, 0);
        EXPECT_TRUE(code->isProfileReactive);

        // Reads the code from the last message the service sent, so it has to come after the
        // request above.
        type(sentCode());
        tap("next");
        step();
        auto pin = top<PasscodeNewViewController>();
        ASSERT_TRUE(pin) << driver.screenText();
        EXPECT_EQ(pin->selectScreen, 2);
    }
}

TEST_F(ReactivationTest, UnknownNumberShowsTheCodeAndStays) {
    open(true);
    // Passes the screen's keystroke rules, so Next works and the refusal comes from the service.
    type("41234567");
    tap("next");
    step();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|ERROR_CODE_4002"});
    EXPECT_EQ(top<Screen>(), screen);
    // A refused number must not be stored, unlike the accepted one in the test above.
    EXPECT_EQ(Utils::getMobileNumberFromKeychain(), "");
}

TEST_F(ReactivationTest, CancelReturnsToTheRootWithoutAsking) {
    open(true);
    auto* nav = dynamic_cast<plat::ui::NavigationController*>(window->rootViewController().get());
    // A second screen on top of the first gives Cancel something to leave: the stack goes from two
    // controllers back to one.
    nav->pushViewControllerAnimated(std::make_shared<Screen>(), false);
    step();
    tap("CANCEL_BUTTON_TEXT");
    step();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(visibleAlerts().empty());
}

}  // namespace
}  // namespace tovan::test
