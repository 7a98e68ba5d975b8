/*
 * Checks what the PIN screen does by itself, before or without the service. Digits go through a
 * hidden text field into the screen's entry, PasscodeField draws that entry as dots and bars, and
 * a full entry of four digits is checked after a short delay. The check either shows an error line
 * and keeps the state, or stores the PIN as pending and moves on to a confirmation state. States
 * 0, 5 and 7 choose a PIN; 1, 6 and 8 confirm it.
 */
#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "onboarding/PasscodeField.h"
#include "onboarding/PasscodeNewViewController.h"
#include "tests/onboarding/PinFixture.h"

namespace tovan::test {
namespace {

using Kind = plat::DrawCommand::Kind;

// Ten PINs of one repeated digit, seven rising and seven falling runs make 24. Runs do not pass
// from 9 to 0 or back, so 7890 and 0987 are allowed, and a text that is not four digits long is
// never trivial.
TEST(TrivialPinTest, TheTwentyFourTrivialPinsAndNoWrapAround) {
    const char* trivial[] = {"1111", "2222", "3333", "4444", "5555", "6666", "7777", "8888",
                             "9999", "0000", "1234", "2345", "3456", "4567", "5678", "6789",
                             "0123", "9876", "8765", "7654", "6543", "5432", "4321", "3210"};
    for (const char* pin : trivial) EXPECT_TRUE(PasscodeNewViewController::isTrivialPIN(pin)) << pin;
    for (const char* pin : {"8901", "7890", "0987", "1098", "1357", "1122", "2468", "123", "12345", ""})
        EXPECT_FALSE(PasscodeNewViewController::isTrivialPIN(pin)) << pin;
}

TEST(PasscodeFieldTest, DotsForDigitsAndBarsForEmptyPositionsLeftToRight) {
    PasscodeField field(plat::ui::Rect{0, 0, 193, 40});
    field.initialize();
    // The passcode is set directly, so a redraw has to be asked for. Two digits give two marks at
    // positions 0 and 1, then two bars.
    field.mutablePasscode = "13";
    field.setNeedsDisplay();
    const auto& commands = field.drawing().commands;
    ASSERT_EQ(commands.size(), 4u);
    const double xs[] = {25, 68, 111, 154};  // spacing 25, then width 18 + spacing 25
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(commands[i].rect.origin.x, xs[i]);
        EXPECT_DOUBLE_EQ(commands[i].rect.size.width, 18);
        EXPECT_EQ(commands[i].color, plat::ui::Color::rgb255(0, 114, 114));
    }
    EXPECT_EQ(commands[0].kind, Kind::Mark);
    EXPECT_EQ(commands[0].text, "ellipse");
    EXPECT_DOUBLE_EQ(commands[1].rect.origin.y, 10.5);  // (40 - 19) / 2
    EXPECT_DOUBLE_EQ(commands[1].rect.size.height, 19);
    EXPECT_EQ(commands[2].kind, Kind::FillRect);
    EXPECT_DOUBLE_EQ(commands[2].rect.origin.y, 18);  // floor((40 - 3) / 2)
    EXPECT_DOUBLE_EQ(commands[3].rect.size.height, 3);

    // Without initialize() nothing is drawn, so a field made from a frame needs that call first.
    PasscodeField bare(plat::ui::Rect{0, 0, 100, 40});
    bare.setNeedsDisplay();
    EXPECT_TRUE(bare.drawing().commands.empty()) << "a frame alone sets no defaults";
}

class PinEntryTest : public PinTest {};

// "Forgot your PIN?" only where a PIN is asked for to log in: not while a newcomer chooses
// one, nor in a change, nor while a new PIN is chosen after a forgotten one.
TEST_F(PinEntryTest, ForgotPinIsOfferedOnlyOnTheLogin) {
    for (const int state : {0, 2, 3, 7}) {
        auto screen = pushPinScreen(state);
        EXPECT_EQ(screen->forgotPINLabel->hidden, state != 2) << "state " << state;
        // Pops the screen so that the next state starts from the same navigation stack.
        navigation()->popViewControllerAnimated(false);
    }
}

TEST_F(PinEntryTest, LettersAFifthDigitAndABackspaceOnNothingChangeNothing) {
    auto screen = pushPinScreen(0);
    ASSERT_TRUE(driver.backspace());
    EXPECT_EQ(screen->entry(), "");
    EXPECT_FALSE(driver.type("a1b")) << "the number pad has no letters";
    // A hardware keyboard can send letters, so the screen has to filter them itself. The entry "1"
    // also shows that the refused attempt on the pad left nothing behind; otherwise it would hold
    // more.
    ASSERT_TRUE(driver.typeOnHardwareKeyboard("a1b"));
    EXPECT_EQ(screen->entry(), "1");
    EXPECT_EQ(screen->dummyTextField->text(), "") << "the hidden field never holds a digit";
    // The entry goes 1, 135, 13, 1379: the backspace takes the 5 away before the last two digits
    // fill it.
    ASSERT_TRUE(driver.type("35"));
    ASSERT_TRUE(driver.backspace());
    ASSERT_TRUE(driver.type("79"));
    EXPECT_EQ(screen->entry(), "1379");
    EXPECT_EQ(screen->selectScreen, 0) << "the check waits 0.1 s";
    // The check runs only when the clock reaches 0.1 s; it then moves the entry to
    // tempPasscodeString and empties it for the confirmation.
    plat::Clock::advance(0.1);
    EXPECT_EQ(screen->selectScreen, 1);
    EXPECT_EQ(screen->tempPasscodeString, "1379");
    EXPECT_EQ(screen->entry(), "");
}

// The hidden field never holds a digit, yet `screen` lists it as holding what the dots show,
// one dot a digit and never the digits, so that stray digits are seen before a PIN is typed
// after them; backspaces clear them.
TEST_F(PinEntryTest, ThePinFieldIsListedWithADotForEachDigitItHolds) {
    for (const int state : {0, 2}) {
        SCOPED_TRACE(state);
        auto screen = pushPinScreen(state);
        // Two digits are too few to start the check, so the entry stays put while the screen is
        // read.
        ASSERT_TRUE(driver.type("50"));
        EXPECT_EQ(screen->entry(), "50");
        std::string shown = driver.screenText();
        EXPECT_NE(shown.find("field \"\u2022\u2022\" focused"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("50"), std::string::npos) << shown;
        ASSERT_TRUE(driver.backspace(2));
        shown = driver.screenText();
        EXPECT_NE(shown.find("field \"\" focused"), std::string::npos) << shown;
        navigation()->popViewControllerAnimated(false);
    }
}

TEST_F(PinEntryTest, TrivialPinIsRefusedOnTheErrorLineAndTheStateStays) {
    auto screen = pushPinScreen(0);
    typePin("1234");
    EXPECT_EQ(screen->selectScreen, 0);
    EXPECT_FALSE(screen->wrongPasswordLabel->hidden);
    EXPECT_EQ(screen->wrongPasswordLabel->text(), "ERROR_INVALID_PIN");
    EXPECT_EQ(screen->entry(), "");
    // An accepted PIN also hides the error line, so the old message does not follow the user into
    // the confirmation.
    typePin("1357");
    EXPECT_EQ(screen->selectScreen, 1);
    EXPECT_EQ(screen->lblEnterPasscode->text(), "CONFIRM_PIN");
    EXPECT_TRUE(screen->wrongPasswordLabel->hidden);
}

// Each row: the confirmation state, how to get the pending PIN there, the wrong
// confirmations typed, and where the screen stands after each one.
TEST_F(PinEntryTest, MismatchesCountAndTheThirdGoesBack) {
    struct Case {
        int64_t start;
        int64_t confirm;
        int64_t back;
        int64_t attemptsAfterReturn;
    };
    // The way back is 1 to 0, 8 to 7 and 6 to 5. The count of 3 stays after the return to 0 and 7,
    // but is set back to 0 on the return to 5.
    for (const Case c : {Case{0, 1, 0, 3}, Case{7, 8, 7, 3}, Case{5, 6, 5, 0}}) {
        SCOPED_TRACE(c.start);
        auto screen = pushPinScreen(c.start);
        // Differs from 1357, because state 5 refuses a new PIN equal to the current one and would
        // never reach the confirmation.
        screen->existingPIN = "8642";
        typePin("1357");
        ASSERT_EQ(screen->selectScreen, c.confirm);
        typePin("2468");
        EXPECT_EQ(screen->selectScreen, c.confirm);
        EXPECT_EQ(screen->wrongPasswordLabel->text(), "ERROR_PINCODE_MISMATCH_TEXT");
        EXPECT_EQ(screen->wrongAttempts, 1);
        typePin("2468");
        EXPECT_EQ(screen->selectScreen, c.confirm);
        EXPECT_EQ(screen->wrongAttempts, 2);
        typePin("2468");
        EXPECT_EQ(screen->selectScreen, c.back);
        EXPECT_EQ(screen->lblEnterPasscode->text(), "ENTER_PIN_TITLE");
        EXPECT_TRUE(screen->wrongPasswordLabel->hidden);
        EXPECT_FALSE(screen->lblSuggestion->hidden);
        // The pending PIN is dropped on the way back, so a later confirmation can't be compared
        // with the abandoned one.
        EXPECT_EQ(screen->tempPasscodeString, "");
        EXPECT_EQ(screen->wrongAttempts, c.attemptsAfterReturn);
        navigation()->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(PinEntryTest, AfterReturningFromSixToFiveThreeMoreMismatchesAreNeeded) {
    auto screen = pushPinScreen(5);
    screen->existingPIN = "8642";
    // The second round proves that the count starts from zero: with a count left over, the screen
    // would leave state 6 before the third mismatch, and the check after the second one would
    // fail.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        typePin("1357");
        ASSERT_EQ(screen->selectScreen, 6);
        typePin("2468");
        typePin("2468");
        EXPECT_EQ(screen->selectScreen, 6);
        typePin("2468");
        EXPECT_EQ(screen->selectScreen, 5);
    }
}

TEST_F(PinEntryTest, NewPinEqualToTheCurrentOneIsRefusedLocallyUnlessItIsTrivial) {
    auto screen = pushPinScreen(5);
    screen->existingPIN = "1357";
    typePin("1357");
    EXPECT_EQ(screen->selectScreen, 5);
    EXPECT_EQ(screen->wrongPasswordLabel->text(), "ERROR_SAME_PIN");
    // 1111 breaks both rules, being the current PIN and trivial. The message shows that the
    // trivial check comes first.
    screen->existingPIN = "1111";
    typePin("1111");
    EXPECT_EQ(screen->wrongPasswordLabel->text(), "ERROR_INVALID_PIN");
    EXPECT_EQ(service().requestCount(), 0u) << "nothing is asked of the service";
}

TEST_F(PinEntryTest, AbandonedSetUpLeavesNoPinBehind) {
    // Starts in the middle of a set-up: the pending PIN and the one held through Utils are put in
    // by hand, so that both have something to lose.
    auto screen = pushPinScreen(1);
    screen->tempPasscodeString = "1357";
    Utils::setPinNumber("1357");
    // Cancelling asks first. The PINs are checked only after OK has been answered and the screen
    // has settled.
    ASSERT_TRUE(driver.tap("CANCEL_BUTTON_TEXT")) << driver.lastError;
    ASSERT_EQ(visibleAlerts().size(), 1u);
    EXPECT_EQ(visibleAlerts()[0], "CANCEL_SET_UP_HEADING|CANCEL_SET_UP_TEXT");
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT")) << driver.lastError;
    settle();
    EXPECT_EQ(screen->tempPasscodeString, "");
    EXPECT_EQ(Utils::getPinNumber(), "");
}

TEST_F(PinEntryTest, CancelInTheChangeFlowReturnsToTheSettingsScreen) {
    // Pushed first so that the change flow has a settings screen to go back to; state 3 is then
    // cancelled before a digit is typed.
    navigation()->pushViewControllerAnimated(
        plat::ui::Storyboard::storyboardWithNameBundle("MainStoryboard")
            ->instantiateViewControllerWithIdentifier("KLV_Setting_ViewController"),
        false);
    settle();
    auto screen = pushPinScreen(3);
    ASSERT_TRUE(driver.tap("CANCEL_BUTTON_TEXT")) << driver.lastError;
    plat::Clock::advance(1);
    settle();
    EXPECT_EQ(topIdentifier(), "KLV_Setting_ViewController");
    // Giving up the change must not reach the service, not even to validate a PIN.
    EXPECT_EQ(service().requestCount(), 0u);
}

}  // namespace
}  // namespace tovan::test
