/*
 * Ties the profile, settings and watch screen classes to identifiers within "MainStoryboard", so
 * that they can be asked for by name. The settings list requests its watch screens by literal
 * name, so the kIdentifier of those classes has to equal the literals used there.
 */
#include "profile/ProfileScreens.h"

#include "profile/BalanceViewController.h"
#include "profile/ChangeEmail_IdViewController.h"
#include "profile/MyProfileAccountViewController.h"
#include "profile/MyProfileViewController.h"
#include "profile/settings/KLV_Setting_ViewController.h"
#include "profile/settings/SettingKLVVisaCardViewController.h"
#include "profile/settings/SettingLoginViewController.h"
#include "profile/settings/SettingPaymentDetailsVCViewController.h"
#include "profile/watch/AddMessageTemplateViewController.h"
#include "profile/watch/FavoriteContactsViewController.h"
#include "profile/watch/SetMaximumPriceViewController.h"
#include "shell/ShellPlaceholderScreens.h"

namespace tovan {

// Since taken identifiers are left alone, the first registration wins: a screen meant to replace
// one of these must be registered before this call.
void registerProfileScreens() {
    registerScreenUnlessTaken<MyProfileViewController>("MainStoryboard", MyProfileViewController::kIdentifier);
    registerScreenUnlessTaken<MyProfileAccountViewController>("MainStoryboard", "MyProfileAccountViewController");
    registerScreenUnlessTaken<BalanceViewController>("MainStoryboard", "BalanceViewController");
    registerScreenUnlessTaken<ChangeEmail_IdViewController>("MainStoryboard", ChangeEmail_IdViewController::kIdentifier);
    registerScreenUnlessTaken<KLV_Setting_ViewController>("MainStoryboard", KLV_Setting_ViewController::kIdentifier);
    registerScreenUnlessTaken<FavoriteContactsViewController>("MainStoryboard", FavoriteContactsViewController::kIdentifier);
    registerScreenUnlessTaken<SetMaximumPriceViewController>("MainStoryboard", SetMaximumPriceViewController::kIdentifier);
    registerScreenUnlessTaken<AddMessageTemplateViewController>("MainStoryboard",
                                                                AddMessageTemplateViewController::kIdentifier);
    // No class constant stands behind these three names, so a new name has to be changed by hand
    // here and wherever the screen is requested.
    registerScreenUnlessTaken<SettingLoginViewController>("MainStoryboard", "SettingLoginViewController");
    registerScreenUnlessTaken<SettingKLVVisaCardViewController>("MainStoryboard", "SettingKLVVisaCardViewController");
    registerScreenUnlessTaken<SettingPaymentDetailsVCViewController>("MainStoryboard",
                                                                     "SettingPaymentDetailsVCViewController");
}

}  // namespace tovan
