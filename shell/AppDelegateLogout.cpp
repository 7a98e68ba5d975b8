#include "core/Localized.h"
#include "core/net/UtilsSession.h"
#include "onboarding/PasscodeNewViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Storyboard.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/AlertView.h"

namespace tovan {

void AppDelegate::armInactivityLogout() {
    isActivitTimeOut = true;
    plat::NotificationCenter::defaultCenter().post("Inactivity Logout");
}

void AppDelegate::logoutAppDueToOtherDevice(bool otherDevice) {
    auto& coordinator = AppDelegateExtension::sharedManager();
    coordinator.makeExternalPaymentNil();
    coordinator.dismissAllViewController([otherDevice](bool) {
        plat::dispatchMainAfter(0.3, [otherDevice] {
            auto& delegate = AppDelegate::sharedDelegate();
            if (otherDevice) {
                delegate.isPhoneDeactivated = true;
                AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
                    L("LOGGED_ON_ANOTHER_DEVICE_HEADING"), L("LOGGED_ON_ANOTHER_DEVICE_TEXT"), 1,
                    L("OK_BUTTON_TEXT"), std::nullopt, {})
                    ->showWithDismissHandler([](int64_t, const std::string&) {
                        auto& d = AppDelegate::sharedDelegate();
                        d.isPhoneDeactivated = false;
                        d.offerFingerprintOnPinScreen();
                    });
            } else {
                delegate.customAlertMessageButton("", L("SESSION_EXPIRED"), L("OK_BUTTON_TEXT"));
            }
            delegate.isUserLogin = false;
            AppDelegateExtension::sharedManager().logoutApplication();
        });
    });
}

void AppDelegate::logoutAppDueToServerDown() {
    auto& coordinator = AppDelegateExtension::sharedManager();
    coordinator.makeExternalPaymentNil();
    Utils::setDeviceTokenId("");
    removeSplashUsedAsCover();
    auto& center = plat::NotificationCenter::defaultCenter();
    center.post("removeNotification");
    center.post("removeNotificationPasscode");
    if (windowBGView) windowBGView->removeFromSuperview();
    auto top = coordinator.topViewController();
    if (top && top->storyboardIdentifier == "TovanDownViewController") return;
    coordinator.dismissAllViewController([](bool) {
        AppDelegate::sharedDelegate().resetApplication();
        plat::dispatchMainAfter(0.3, [] {
            auto current = AppDelegateExtension::sharedManager().topViewController();
            if (current && current->storyboardIdentifier == "TovanDownViewController") return;
            auto screen = instantiateShellScreen("MainStoryboard", "TovanDownViewController");
            if (auto top = AppDelegateExtension::sharedManager().topViewController())
                top->presentViewControllerAnimatedCompletion(screen, true, nullptr);
            AppDelegate::sharedDelegate().isTovanDown = true;
        });
    });
}

}  // namespace tovan
