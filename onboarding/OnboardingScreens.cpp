/*
 * Fills two start-up registries: screens keyed by a storyboard name and an identifier, and two
 * callbacks through which lower layers reach onboarding models. The PIN screen later builds its
 * follow-up screens by passing the same string pairs to instantiateShellScreen, so registration
 * has to come before the first such request.
 */
#include "onboarding/OnboardingScreens.h"

#include <memory>

#include "core/net/ApplicationDataHandler.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/AccountNumberViewController.h"
#include "onboarding/CardDetailsViewController.h"
#include "onboarding/CustomerIdentificationViewController.h"
#include "onboarding/BankIDValidationViewController.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/ForGotPinViewController.h"
#include "onboarding/PasscodeNewViewController.h"
#include "onboarding/ReactivateViewContoller.h"
#include "onboarding/TovanPaymentCardSelectionViewController.h"
#include "onboarding/TermConditonDetailViewController.h"
#include "onboarding/TermsAndConditionViewController.h"
#include "onboarding/TouchId.h"
#include "onboarding/VerifyPasscodeViewController.h"
#include "onboarding/VeriFyMobileNumberViewController.h"
#include "shell/HomeTabBarController.h"
#include "shell/ShellPlaceholderScreens.h"

namespace tovan {

void registerOnboardingScreens() {
    // Both strings are lookup keys, odd spellings included. The PIN screen asks for
    // "ForGotPinViewController" and "TermConditonDetailViewController" letter for letter, so a
    // spelling changed on one side alone breaks the match.
    registerScreenUnlessTaken<PasscodeNewViewController>("MainStoryboard", "PasscodeNewViewController");
    registerScreenUnlessTaken<BankIDValidationViewController>("MainStoryboard", "BankIDValidationViewController");
    registerScreenUnlessTaken<ForGotPinViewController>("MainStoryboard", "ForGotPinViewController");
    registerScreenUnlessTaken<TermConditonDetailViewController>("MainStoryboard", "TermConditonDetailViewController");
    // The storyboard name differs here: both ways home from the PIN screen ask for "TabMenu" and
    // cast the result to HomeTabBarController to set homeActionSelector.
    registerScreenUnlessTaken<HomeTabBarController>("TabMenu", "HomeTabBarController");
    // Registration and re-activation.
    registerScreenUnlessTaken<CustomerIdentificationViewController>("MainStoryboard", "CustomerIdentificationViewController");
    registerScreenUnlessTaken<VeriFyMobileNumberViewController>("MainStoryboard", "VeriFyMobileNumberViewController");
    registerScreenUnlessTaken<ReactivateViewContoller>("MainStoryboard", "ReactivateViewContoller");
    registerScreenUnlessTaken<AccountNumberViewController>("MainStoryboard", "AccountNumberViewController");
    registerScreenUnlessTaken<CardDetailsViewController>("MainStoryboard", "CardDetailsViewController");
    // Payment cards.
    registerScreenUnlessTaken<TovanPaymentCardSelectionViewController>("PaymentFlow",
                                                                       "TovanPaymentCardSelectionViewController");
    // The end of the registration, and fingerprint login switched on from the settings.
    registerScreenUnlessTaken<TermsAndConditionViewController>("MainStoryboard", "TermsAndConditionViewController");
    registerScreenUnlessTaken<VerifyPasscodeViewController>("MainStoryboard", "VerifyPasscodeViewController");
}


void registerOnboardingModels() {
    Utils::registerMobileNumberListener([](const std::string& number) {
        // The shared profile is fetched when a number arrives, not when the listener is
        // registered.
        CustomerProfile::customerProfileShareInstance()->strUserMobileNumber = number;
    });
    // Each call makes a new TouchId, separate from the TouchId::shareInstance() that the PIN
    // screen uses for the fingerprint prompt.
    ApplicationDataHandler::registerTouchIdAnswerMaker([] { return std::make_shared<TouchId>(); });
}
}  // namespace tovan
