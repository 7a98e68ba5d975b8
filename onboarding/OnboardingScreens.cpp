#include "onboarding/OnboardingScreens.h"

#include <memory>

#include "onboarding/BankIDValidationViewController.h"
#include "onboarding/ForGotPinViewController.h"
#include "onboarding/PasscodeNewViewController.h"
#include "onboarding/TermConditonDetailViewController.h"
#include "shell/HomeTabBarController.h"
#include "shell/ShellPlaceholderScreens.h"

namespace tovan {

void registerOnboardingScreens() {
    registerScreenUnlessTaken<PasscodeNewViewController>("MainStoryboard", "PasscodeNewViewController");
    registerScreenUnlessTaken<BankIDValidationViewController>("MainStoryboard", "BankIDValidationViewController");
    registerScreenUnlessTaken<ForGotPinViewController>("MainStoryboard", "ForGotPinViewController");
    registerScreenUnlessTaken<TermConditonDetailViewController>("MainStoryboard", "TermConditonDetailViewController");
    registerScreenUnlessTaken<HomeTabBarController>("TabMenu", "HomeTabBarController");
    registerPlaceholderScreen("MainStoryboard", "TermsAndConditionViewController");
    registerPlaceholderScreen("MainStoryboard", "KLV_Setting_ViewController");
}

}  // namespace tovan
