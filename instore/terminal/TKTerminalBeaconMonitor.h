#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "platform/base/RunLoop.h"
#include "platform/devices/LocationManager.h"

namespace tovan {

class TKTerminalBeaconMonitor;

// Both optional.
class TKTerminalBeaconMonitorDelegate : public virtual plat::ui::Object {
public:
    virtual void monitorDidEnterRangeOfBeacon(TKTerminalBeaconMonitor& monitor) {}
    virtual void monitorDidExitRangeOfBeacon(TKTerminalBeaconMonitor& monitor) {}
};

// Wakes the application near a terminal: monitors the terminals' beacon region; entering it
// while in the background starts ranging, a background task and a 3.0 s renewal that starts
// another task when 3.0 s or less of background time remain, and tells the delegate; leaving it
// (or an unknown state) stops ranging and tells the delegate. Main thread only.
class TKTerminalBeaconMonitor : public plat::devices::LocationManagerDelegate {
public:
    using TimeRemainingBlock = std::function<double()>;
    // Starts a background task; the result ends it.
    using StartBackgroundTaskBlock = std::function<std::function<void()>()>;

    static constexpr const char* kProximityUUID = "3F1C8A52-6B0D-4E27-9A41-7C25D08E6B13";
    static constexpr const char* kRegionIdentifier = "Terminal";
    static constexpr double kRenewalInterval = 3.0;

    TKTerminalBeaconMonitor(TKTerminalBeaconMonitorDelegate* delegate, bool appIsCurrentlyInBackground,
                            TimeRemainingBlock backgroundTimeRemainingBlock,
                            StartBackgroundTaskBlock startBackgroundTaskBlock);
    ~TKTerminalBeaconMonitor() override;

    bool isEnabled() const { return enabled; }
    bool isMonitoring() const { return monitoring; }
    bool isRanging() const { return ranging; }
    bool isAppInBackground() const { return appInBackground; }

    void setEnabled(bool value);
    void appDidEnterBackground();
    void appDidBecomeActive();
    void requestAlwaysAuthorizationForLocationManager();
    virtual void startMonitoring();
    virtual void stopMonitoring();
    void startRanging();
    void stopRanging();
    virtual std::function<void()> requestBackgroundTask();
    virtual double backgroundTimeRemaining();

    void locationManagerDidDetermineStateForRegion(plat::devices::LocationManager& manager,
                                                   plat::devices::RegionState state,
                                                   const plat::devices::BeaconRegion& region) override;

    plat::ui::Weak<TKTerminalBeaconMonitorDelegate> delegate;
    std::unique_ptr<plat::devices::LocationManager> locationManager;
    std::optional<plat::devices::BeaconRegion> region;
    std::shared_ptr<plat::Timer> backgroundRenewalTimer;

protected:
    void enableBackgroundMonitoring();
    void disableBackgroundMonitoring();
    bool enabled = true;
    bool monitoring = false;
    bool ranging = false;
    bool appInBackground;

private:
    void notifyDidEnterRegion();
    void notifyDidExitRegion();
    void scheduleBackgroundRenewal();
    void backgroundRenewalTimerTicked();
    void renewBackgroundTimeIfNeeded();
    void stopBackgroundRenewalTimer();
    TimeRemainingBlock backgroundTimeRemainingBlock_;
    StartBackgroundTaskBlock startBackgroundTaskBlock_;
};

}  // namespace tovan
