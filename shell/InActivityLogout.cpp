#include "shell/InActivityLogout.h"

#include "core/net/UtilsSession.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Event.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

InActivityLogout::InActivityLogout() {
    hasNotification = true;
    auto& center = plat::NotificationCenter::defaultCenter();
    center.addObserver(this, "Inactivity Logout", [this](const plat::Notification&) { resetTimer(); });
    center.addObserver(this, "Stop Inactivity Timer", [this](const plat::Notification&) { stopTimer(); });
}

InActivityLogout::~InActivityLogout() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    if (idleTimer) idleTimer->invalidate();
}

void InActivityLogout::sendEvent(const plat::ui::Event& event) {
    plat::ui::Application::sendEvent(event);
    if (!idleTimer) resetTimer();
    const auto& touches = event.allTouches();
    if (!touches.empty() && touches.front().phase == plat::ui::TouchPhase::Began) {
        resetTimer();
        plat::NotificationCenter::defaultCenter().post("MiniStoreTouch");
    }
}

void InActivityLogout::resetTimer() {
    if (idleTimer) {
        idleTimer->invalidate();
        idleTimer.reset();
    }
    AppDelegate::sharedDelegate().startTime = Utils::systemUpTime();
    const double period = static_cast<double>(Utils::getInActivityTimeoutPeriod());
    idleTimer = plat::Timer::scheduled(period, false, [this](plat::Timer&) { idleTimerExceeded(); });
}

// The reference stays, so that events without a beginning touch do not restart the timer.
void InActivityLogout::stopTimer() {
    if (idleTimer) idleTimer->invalidate();
}

void InActivityLogout::idleTimerExceeded() {
    auto& delegate = AppDelegate::sharedDelegate();
    if (!delegate.isActivitTimeOut) return;
    // No configuration read yet means no session to end: the period is not known.
    if (Utils::getInActivityTimeoutPeriod() <= 0) return;
    delegate.isActivitTimeOut = false;
    auto& coordinator = AppDelegateExtension::sharedManager();
    coordinator.removeUIPopUpOnLogout();
    coordinator.logoutDueToInactivityLogout();
}

}  // namespace tovan
