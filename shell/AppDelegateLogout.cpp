#include "core/Localized.h"
#include "core/net/UtilsSession.h"
#include "core/net/UtilsSessionClock.h"
#include "onboarding/PasscodeNewViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Storyboard.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/AlertView.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

void AppDelegate::armInactivityLogout() {
    isActivitTimeOut = true;
    plat::NotificationCenter::defaultCenter().post("Inactivity Logout");
}

namespace {

// How long the operator lets a login live without her PIN.
constexpr double kLongestLoginSeconds = 12 * 3600;
// The operator started the login's time before it answered, so the app, which took the time
// from the answer, may read it short by up to the answer's time-out.
constexpr double kLoginAnswerTimeOut = 60;

bool loginHasOutlivedItsTime() {
    const double login = Utils::getLoginUpTime();
    return login > 0 && Utils::systemUpTime() - login >= kLongestLoginSeconds - kLoginAnswerTimeOut;
}

// A forced end under way: two requests answered alike (a touch's keep-open request and the
// tap's own) end the session once.
struct ForcedEnd {
    bool underWay = false;
};
plat::ProcessLocal<ForcedEnd> gForcedEnd;

}  // namespace

// An expired session of a login as old as the operator lets one live brings the PIN screen
// with that reason in place of the alert.
void AppDelegate::logoutAppDueToOtherDevice(bool otherDevice) {
    if (gForcedEnd.instance().underWay) return;
    gForcedEnd.instance().underWay = true;
    const bool loginExpired = !otherDevice && loginHasOutlivedItsTime();
    auto& coordinator = AppDelegateExtension::sharedManager();
    // Whatever waited for the session (a payment handed over by another app, a push) is dropped:
    // the operator refused the request, so nothing was paid, and nothing is sent again on its own
    // after her next login.
    coordinator.makeExternalPaymentNil();
    coordinator.dismissAllViewController([otherDevice, loginExpired](bool) {
        plat::dispatchMainAfter(0.3, [otherDevice, loginExpired] {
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
            } else if (!loginExpired) {
                delegate.customAlertMessageButton("", L("SESSION_EXPIRED"), L("OK_BUTTON_TEXT"));
            }
            delegate.isUserLogin = false;
            AppDelegateExtension::sharedManager().logoutApplication();
            gForcedEnd.instance().underWay = false;
            // Nobody asked for this end: the PIN screen it brings back says why it came.
            if (loginExpired && delegate.pinScreen) delegate.pinScreen->showLogoutReason(L("LOGIN_EXPIRED_TEXT"));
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
