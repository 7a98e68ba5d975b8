#include "shell/InActivityLogout.h"

#include "core/net/Response.h"
#include "core/net/ResponseInfo.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsSession.h"
#include "core/net/UtilsSessionClock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Event.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ApplicationBMO.h"
#include "shell/HomeTabBarController.h"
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
        keepSessionOpen();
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

void InActivityLogout::keepSessionOpen() {
    auto& delegate = AppDelegate::sharedDelegate();
    if (!delegate.isUserLogin || isKeepOpenRequestUnderWay) return;
    if (applicationState() != plat::ui::ApplicationState::Active || Utils::getTokenID().empty()) return;
    const auto period = static_cast<double>(Utils::getInActivityTimeoutPeriod());
    if (period <= 0 || Utils::systemUpTime() - Utils::getLastTokenRequestUpTime() < period / 2) return;
    isKeepOpenRequestUnderWay = true;
    if (!delegate.applicationBMO) delegate.applicationBMO = std::make_shared<ApplicationBMO>();
    plat::ui::Weak<InActivityLogout> self(this);
    delegate.applicationBMO->fetchUnreadCountForAllTabsWithCompletionHandler([self](std::shared_ptr<Response> answer) {
        if (auto* application = self.get()) application->isKeepOpenRequestUnderWay = false;
        auto& app = AppDelegate::sharedDelegate();
        if (!app.isUserLogin) return;
        const std::string code = answer && answer->responseInfo ? answer->responseInfo->responseCode : std::string();
        // Her session ended at the operator meanwhile: she hears why as from any request.
        if (code == "1003" || code == "1031") {
            Utils::performMandatoryAction(code);
            return;
        }
        if (auto home = HomeTabBarController::shownIn(app.window.get())) home->showUnreadCounts();
    });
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
