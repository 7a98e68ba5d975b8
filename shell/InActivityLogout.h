#pragma once
#include <memory>

#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"

namespace tovan {

// The application object: sees every event before it is dispatched and keeps the one-shot
// idle timer. Every touch that begins restarts it; when it runs out while the delegate's
// inactivity logout is armed, the user is logged out. It listens for the session's restart
// and stop signals from the start, so a session that begins without a touch (a login typed
// or by fingerprint) still starts its idle clock. Main thread only.
class InActivityLogout : public plat::ui::Application {
public:
    InActivityLogout();
    ~InActivityLogout() override;

    void sendEvent(const plat::ui::Event& event) override;
    void resetTimer();
    void stopTimer();
    void idleTimerExceeded();

    std::shared_ptr<plat::Timer> idleTimer;
    bool hasNotification = false;
};

}  // namespace tovan
