/*
 * Walks the PIN screen through the flows that end at the operator: changing a known PIN and adding
 * one during registration. A change goes from state 3 (current PIN) to 5 (new PIN) and 6
 * (confirm); registration goes from 0 to 1. The tests type PINs, advance the clock so that delayed
 * steps run, and then compare the logged requests with what the screen, Utils and the operator's
 * world hold. A request is expected only once a PIN has passed the screen's own checks.
 */
#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "platform/ui/Storyboard.h"
#include "service/world/OperatorWorld.h"
#include "shell/HomeTabBarController.h"
#include "tests/onboarding/PinFixture.h"

namespace tovan::test {
namespace {

class PinChangeTest : public PinTest {
protected:
    service::OperatorWorld& world() { return service().world(); }

    // Logged in, on the settings screen.
    void loggedInOnSettings() {
        launchRegistered();
        typePin("1357");
        finishLogin(pinScreen());
        // A failed ASSERT leaves this helper only, not the test that called it; the settings
        // screen is then never pushed.
        ASSERT_TRUE(std::dynamic_pointer_cast<HomeTabBarController>(navigation()->topViewController()));
        // The settings screen must lie under the PIN screen, since a finished change returns to
        // it.
        navigation()->pushViewControllerAnimated(
            plat::ui::Storyboard::storyboardWithNameBundle("MainStoryboard")
                ->instantiateViewControllerWithIdentifier("KLV_Setting_ViewController"),
            false);
        settle();
    }
};

TEST_F(PinChangeTest, CurrentPinThenANewOneThatDiffersReplacesIt) {
    loggedInOnSettings();
    auto screen = pushPinScreen(3);
    typePin("1357");
    // State 5 is reached only after the operator has accepted the current PIN, which the one
    // validatePIN request below confirms.
    ASSERT_EQ(screen->selectScreen, 5);
    EXPECT_EQ(screen->lblEnterPasscode->text(), "ENTER_NEW_PIN_TITLE");
    const auto validate = requestsAt("pin/validatePIN");
    ASSERT_EQ(validate.size(), 1u);
    EXPECT_EQ(keysOf(validate[0]), (std::vector<std::string>{"tokenID", "pinNumber", "mobileNumber"}));
    EXPECT_EQ(decrypted(validate[0], "mobileNumber"), "91234567");

    // Refused on the screen without a request; the state stays 5, so the next PIN typed is again
    // taken as the new one.
    typePin("1357");
    EXPECT_EQ(screen->wrongPasswordLabel->text(), "ERROR_SAME_PIN");
    EXPECT_EQ(requestsTo("pin/updatePIN"), 0u);
    typePin("2468");
    ASSERT_EQ(screen->selectScreen, 6);
    typePin("2468");
    plat::Clock::advance(1);
    settle();

    const auto update = requestsAt("pin/updatePIN");
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(keysOf(update[0]), (std::vector<std::string>{"tokenID", "pinNumber", "oldPinNumber"}));
    EXPECT_EQ(decrypted(update[0], "pinNumber"), "2468");
    EXPECT_EQ(decrypted(update[0], "oldPinNumber"), "1357");
    EXPECT_EQ(world().user().pin, "2468");
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ALERT_TITLE_TEXT|UPDATE_PIN_MESSAGE"});
    EXPECT_EQ(navigation()->topViewController()->storyboardIdentifier, "KLV_Setting_ViewController");
    // Neither the old PIN nor the pending one may stay in the screen after the change.
    EXPECT_EQ(screen->existingPIN, "");
    EXPECT_EQ(screen->tempPasscodeString, "");
}

TEST_F(PinChangeTest, RefusedCurrentPinStaysAndTheLimitLogsOut) {
    loggedInOnSettings();
    auto screen = pushPinScreen(3);
    // Set after the login and different from the PIN in use, so the empty value at the end can
    // only come from the logout.
    Utils::setPinNumber("8642");  // as if a registration had been left half-way
    typePin("0000");
    EXPECT_EQ(screen->selectScreen, 3);
    EXPECT_EQ(screen->wrongPasswordLabel->text(), "ERROR_CODE_4041");
    // Together with the one above this makes three refusals, which is the limit.
    typePin("0000");
    typePin("0000");
    plat::Clock::advance(1);
    settle();
    EXPECT_EQ(requestsTo("login/logoutP2PUser"), 1u);
    EXPECT_FALSE(delegate().isUserLogin);
    EXPECT_EQ(Utils::getPinNumber(), "") << "the logout forgets a held PIN";
}

// The operator takes a registration's PIN only after the number's SMS code (the registration
// road's tests walk that); here it takes the PIN as it comes.
void acceptRegistrationPin(service::LocalService& operatorService) {
    operatorService.setCannedReply("pin/addPIN", service::Reply::json({{"errorCode", 9000}}));
}

TEST_F(PinChangeTest, RegistrationAddsTheConfirmedPinAndKeepsItOnlyInMemory) {
    launchRegistered();
    acceptRegistrationPin(service());
    auto screen = pushPinScreen(0);
    typePin("1357");
    typePin("1357");
    plat::Clock::advance(1);
    settle();
    const auto add = requestsAt("pin/addPIN");
    ASSERT_EQ(add.size(), 1u);
    EXPECT_EQ(keysOf(add[0]), (std::vector<std::string>{"tokenID", "pinNumber"}));
    EXPECT_EQ(decrypted(add[0], "pinNumber"), "1357");
    EXPECT_EQ(topIdentifier(), "TermsAndConditionViewController");
    EXPECT_EQ(Utils::getPinNumber(), "1357");
    // The PIN is held through Utils for the steps that follow, but must not be in the keychain
    // yet.
    EXPECT_EQ(Utils::getPINFromKeyChain(), "");
}

TEST_F(PinChangeTest, RefusedRegistrationPinCanBeConfirmedAgain) {
    launchRegistered();
    auto screen = pushPinScreen(0);
    service().setCannedReply("pin/addPIN", service::Reply::json({{"errorCode", 4008}}));
    typePin("1357");
    typePin("1357");
    // The refusal leaves the screen on the confirmation with the pending PIN kept, so typing 1357
    // once more is enough to send the second addPIN.
    EXPECT_EQ(screen->selectScreen, 1);
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|ERROR_CODE_4008"});
    delegate().removeAllAlert();
    acceptRegistrationPin(service());
    typePin("1357");
    plat::Clock::advance(1);
    settle();
    EXPECT_EQ(requestsTo("pin/addPIN"), 2u);
    EXPECT_EQ(topIdentifier(), "TermsAndConditionViewController");
}

}  // namespace
}  // namespace tovan::test
