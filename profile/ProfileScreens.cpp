#include "profile/ProfileScreens.h"

#include "profile/BalanceViewController.h"
#include "profile/MyProfileAccountViewController.h"
#include "profile/MyProfileViewController.h"
#include "profile/settings/SettingKLVVisaCardViewController.h"
#include "profile/settings/SettingLoginViewController.h"
#include "profile/settings/SettingPaymentDetailsVCViewController.h"
#include "shell/ShellPlaceholderScreens.h"

namespace tovan {

void registerProfileScreens() {
    registerScreenUnlessTaken<MyProfileViewController>("MainStoryboard", MyProfileViewController::kIdentifier);
    registerScreenUnlessTaken<MyProfileAccountViewController>("MainStoryboard", "MyProfileAccountViewController");
    registerScreenUnlessTaken<BalanceViewController>("MainStoryboard", "BalanceViewController");
    registerPlaceholderScreen("MainStoryboard", "ChangeEmail_Id");
    registerScreenUnlessTaken<SettingLoginViewController>("MainStoryboard", "SettingLoginViewController");
    registerScreenUnlessTaken<SettingKLVVisaCardViewController>("MainStoryboard", "SettingKLVVisaCardViewController");
    registerScreenUnlessTaken<SettingPaymentDetailsVCViewController>("MainStoryboard",
                                                                     "SettingPaymentDetailsVCViewController");
}

}  // namespace tovan
