/*
 * Imitates the phone's background time with two timestamps and a repeating timer. Each tick works
 * out the remaining time from backgroundExpiryDate, asks for a new task when little is left, and
 * ends the run once detectionStartedDate is too far back. Stopping drops the timer and runs the
 * block that ends the last task, if one was requested.
 */
#include "instore/terminal/TKMockBackgroundTerminalTapMonitor.h"

#include <cstdio>

namespace tovan {

namespace {
constexpr double kStartingTime = 5.0;
constexpr double kTaskTime = 180.0;
constexpr double kRenewBelow = 3.0;
constexpr double kRunFor = 8.0;
}  // namespace

TKMockBackgroundTerminalTapMonitor::TKMockBackgroundTerminalTapMonitor(
    TKTerminalBeaconMonitorDelegate* delegate, bool appIsCurrentlyInBackground,
    TimeRemainingBlock backgroundTimeRemainingBlock, StartBackgroundTaskBlock startBackgroundTaskBlock)
    : TKTerminalBeaconMonitor(delegate, appIsCurrentlyInBackground, std::move(backgroundTimeRemainingBlock),
                              std::move(startBackgroundTaskBlock)) {
    // The base started watching the region before this object existed; the simulated mode
    // never watches it.
    TKTerminalBeaconMonitor::stopMonitoring();
    startMockMonitoring();
}

TKMockBackgroundTerminalTapMonitor::~TKMockBackgroundTerminalTapMonitor() {
    if (mockMonitoringTickTimer) mockMonitoringTickTimer->invalidate();
}

void TKMockBackgroundTerminalTapMonitor::startMockMonitoring() {
    const double now = plat::Clock::now();
    backgroundExpiryDate = now + kStartingTime;
    detectionStartedDate = now;
    runLoopActive = true;
    // Starting again while running replaces the old timer; otherwise two would tick side by side.
    if (mockMonitoringTickTimer) mockMonitoringTickTimer->invalidate();
    // The callback checks this weak reference, so a tick that comes after the monitor is gone does
    // nothing.
    plat::ui::Weak<TKMockBackgroundTerminalTapMonitor> self(this);
    mockMonitoringTickTimer = plat::Timer::scheduled(1.0, true, [self](plat::Timer&) {
        if (self) self->monitorDidTick();
    });
}

void TKMockBackgroundTerminalTapMonitor::stopMockMonitoring() {
    runLoopActive = false;
    if (mockMonitoringTickTimer) mockMonitoringTickTimer->invalidate();
    mockMonitoringTickTimer.reset();
    if (endTaskBlock) endTaskBlock();
}

void TKMockBackgroundTerminalTapMonitor::monitorDidTick() {
    const double remaining = backgroundTimeRemaining();
    std::fprintf(stderr, "TKMockBackgroundTerminalTapMonitor ticked with %.2f seconds remaining\n", remaining);
    // About 2 s after the start some 3 s of the first 5 remain, so the task is requested around
    // the second tick. That moves the expiry 180 s on from then, far enough that no further
    // request is due before the run ends.
    if (remaining <= kRenewBelow) endTaskBlock = requestBackgroundTask();
    // Checked only on a tick, so the run ends at the first tick past 8 s, not at 8 s exactly.
    if (plat::Clock::now() - detectionStartedDate > kRunFor) stopMockMonitoring();
}

double TKMockBackgroundTerminalTapMonitor::backgroundTimeRemaining() { return backgroundExpiryDate - plat::Clock::now(); }

std::function<void()> TKMockBackgroundTerminalTapMonitor::requestBackgroundTask() {
    backgroundExpiryDate = plat::Clock::now() + kTaskTime;
    return [] { std::fprintf(stderr, "TKMockBackgroundTerminalTapMonitor Background task was finished\n"); };
}

}  // namespace tovan
