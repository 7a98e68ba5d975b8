#include "platform/devices/Analytics.h"

#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"

namespace plat::devices {

namespace {
ProcessLocal<std::vector<AnalyticsEvent>> gEvents;
}  // namespace

void Analytics::trackEvent(const AnalyticsEvent& event) {
    AnalyticsEvent copy = event;
    copy.date = Clock::now();
    std::lock_guard lock(gEvents.mutex());
    gEvents.get().push_back(std::move(copy));
}

void Analytics::trackApplicationExit() { trackEvent(AnalyticsEvent("", AnalyticsApplicationExitEventName)); }

std::vector<AnalyticsEvent> Analytics::trackedEvents() {
    std::lock_guard lock(gEvents.mutex());
    return gEvents.get();
}

}  // namespace plat::devices
