#pragma once
#include <functional>
#include <memory>

#include "instore/terminal/TKTerminalBeaconMonitor.h"

namespace tovan {

// The simulated mode's beacon monitor: never watches the region; instead it imitates
// background time on a 1.0 s main-loop timer (5 s at the start, 180 s more for each task it
// asks for when 3.0 s or less remain) and stops after 8 s.
class TKMockBackgroundTerminalTapMonitor : public TKTerminalBeaconMonitor {
public:
    TKMockBackgroundTerminalTapMonitor(TKTerminalBeaconMonitorDelegate* delegate, bool appIsCurrentlyInBackground,
                                       TimeRemainingBlock backgroundTimeRemainingBlock,
                                       StartBackgroundTaskBlock startBackgroundTaskBlock);
    ~TKMockBackgroundTerminalTapMonitor() override;

    void startMonitoring() override { startMockMonitoring(); }
    void stopMonitoring() override { stopMockMonitoring(); }
    double backgroundTimeRemaining() override;
    std::function<void()> requestBackgroundTask() override;

    double backgroundExpiryDate = 0;
    double detectionStartedDate = 0;
    std::shared_ptr<plat::Timer> mockMonitoringTickTimer;
    bool runLoopActive = false;
    std::function<void()> endTaskBlock;

private:
    void startMockMonitoring();
    void stopMockMonitoring();
    void monitorDidTick();
};

}  // namespace tovan
