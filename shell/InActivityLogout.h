#pragma once
#include <memory>

#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"

namespace tovan {

// The application object: sees every event before it is dispatched and keeps the one-shot
// idle timer. Every touch that begins restarts it; when it runs out while the delegate's
// inactivity logout is armed, the user is logged out. It listens for the session's restart
// and stop signals from the start, so a session that begins without a touch (a login typed
// or by fingerprint) still starts its idle clock. Touches send nothing, so while she uses the
// app without a request a touch also keeps her session open at the operator (see
// keepSessionOpen). Main thread only.
class InActivityLogout : public plat::ui::Application {
public:
    InActivityLogout();
    ~InActivityLogout() override;

    void sendEvent(const plat::ui::Event& event) override;
    void resetTimer();
    void stopTimer();
    void idleTimerExceeded();
    // The operator ends a login's token after twice the idle time without a request. On a touch
    // of a logged-in app in front, when the last request naming the token is older than half
    // the idle time, this refreshes the tabs' unread counts, one request at a time, so that
    // she is never thrown out while she reads, scrolls or writes.
    void keepSessionOpen();

    std::shared_ptr<plat::Timer> idleTimer;
    bool hasNotification = false;
    bool isKeepOpenRequestUnderWay = false;
};

}  // namespace tovan
