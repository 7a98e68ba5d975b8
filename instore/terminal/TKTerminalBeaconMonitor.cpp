/*
 * Ties region monitoring, beacon ranging and background time together through four flags: enabled,
 * monitoring, ranging and appInBackground. Region monitoring is the long-lived part, set up on
 * construction and again on entering the background. A region state from the location manager then
 * starts or stops ranging, which needs enabled, monitoring and appInBackground all to be true. The
 * renewal timer runs beside ranging and stops itself on the first tick that finds ranging off.
 */
#include "instore/terminal/TKTerminalBeaconMonitor.h"

namespace tovan {

using namespace plat::devices;

TKTerminalBeaconMonitor::TKTerminalBeaconMonitor(TKTerminalBeaconMonitorDelegate* delegate,
                                                 bool appIsCurrentlyInBackground,
                                                 TimeRemainingBlock backgroundTimeRemainingBlock,
                                                 StartBackgroundTaskBlock startBackgroundTaskBlock)
    : delegate(delegate),
      appInBackground(appIsCurrentlyInBackground),
      backgroundTimeRemainingBlock_(std::move(backgroundTimeRemainingBlock)),
      startBackgroundTaskBlock_(std::move(startBackgroundTaskBlock)) {
    locationManager = std::make_unique<LocationManager>();
    // Subclasses are not built yet here: the base's own monitoring starts.
    enableBackgroundMonitoring();
}

TKTerminalBeaconMonitor::~TKTerminalBeaconMonitor() { stopBackgroundRenewalTimer(); }

// In the foreground only the flag changes: entry events check it meanwhile, and the next move to
// the background acts on it.
void TKTerminalBeaconMonitor::setEnabled(bool value) {
    enabled = value;
    if (!appInBackground) return;
    if (value) enableBackgroundMonitoring();
    else disableBackgroundMonitoring();
}

void TKTerminalBeaconMonitor::appDidEnterBackground() {
    appInBackground = true;
    if (enabled) enableBackgroundMonitoring();
}

// Region monitoring stays on; only ranging ends, and the renewal timer notices that at its next
// tick.
void TKTerminalBeaconMonitor::appDidBecomeActive() {
    requestAlwaysAuthorizationForLocationManager();
    appInBackground = false;
    stopRanging();
}

void TKTerminalBeaconMonitor::requestAlwaysAuthorizationForLocationManager() {
    if (locationManager) locationManager->requestAlwaysAuthorization();
}

// Each call builds a fresh manager and releases the previous one, so the delegate must be set
// again before monitoring starts.
void TKTerminalBeaconMonitor::enableBackgroundMonitoring() {
    locationManager = std::make_unique<LocationManager>();
    locationManager->delegate = this;
    requestAlwaysAuthorizationForLocationManager();
    region = BeaconRegion{kProximityUUID, kRegionIdentifier, true};
    startMonitoring();
}

void TKTerminalBeaconMonitor::disableBackgroundMonitoring() {
    stopMonitoring();
    // The manager is kept but no longer reports here.
    if (locationManager) locationManager->delegate = nullptr;
}

void TKTerminalBeaconMonitor::startMonitoring() {
    if (!enabled || !region || !locationManager) return;
    locationManager->startMonitoringForRegion(*region);
    monitoring = true;
}

void TKTerminalBeaconMonitor::stopMonitoring() {
    if (region && locationManager) {
        locationManager->stopMonitoringForRegion(*region);
        locationManager->stopRangingBeaconsInRegion(*region);
    }
    monitoring = false;
}

void TKTerminalBeaconMonitor::startRanging() {
    if (!monitoring || !enabled || !appInBackground) return;
    ranging = true;
    if (!region || !locationManager) return;
    locationManager->startRangingBeaconsInRegion(*region);
    requestBackgroundTask();
    scheduleBackgroundRenewal();
}

void TKTerminalBeaconMonitor::stopRanging() {
    if (region && locationManager) locationManager->stopRangingBeaconsInRegion(*region);
    ranging = false;
}

std::function<void()> TKTerminalBeaconMonitor::requestBackgroundTask() {
    return startBackgroundTaskBlock_ ? startBackgroundTaskBlock_() : std::function<void()>();
}

double TKTerminalBeaconMonitor::backgroundTimeRemaining() {
    return backgroundTimeRemainingBlock_ ? backgroundTimeRemainingBlock_() : 0.0;
}

void TKTerminalBeaconMonitor::locationManagerDidDetermineStateForRegion(LocationManager&, RegionState state,
                                                                       const BeaconRegion&) {
    if (state == RegionState::Inside) notifyDidEnterRegion();
    else notifyDidExitRegion();
}

void TKTerminalBeaconMonitor::notifyDidEnterRegion() {
    // An entry seen in the foreground is dropped, delegate call included; an exit is passed on in
    // either state.
    if (!appInBackground || !enabled) return;
    startRanging();
    if (auto* d = delegate.get()) d->monitorDidEnterRangeOfBeacon(*this);
}

void TKTerminalBeaconMonitor::notifyDidExitRegion() {
    if (region && locationManager) locationManager->stopRangingBeaconsInRegion(*region);
    if (auto* d = delegate.get()) d->monitorDidExitRangeOfBeacon(*this);
    // Cleared after the delegate call, so during that call isRanging() still gives the earlier
    // value, and the monitor must outlive it.
    ranging = false;
}

void TKTerminalBeaconMonitor::scheduleBackgroundRenewal() {
    // A repeated entry keeps the running timer, so there is at most one.
    if (backgroundRenewalTimer) return;
    // The weak reference makes a tick after the monitor's destruction do nothing.
    plat::ui::Weak<TKTerminalBeaconMonitor> self(this);
    backgroundRenewalTimer = plat::Timer::scheduled(kRenewalInterval, true, [self](plat::Timer&) {
        if (self) self->backgroundRenewalTimerTicked();
    });
}

void TKTerminalBeaconMonitor::backgroundRenewalTimerTicked() {
    if (ranging) renewBackgroundTimeIfNeeded();
    else stopBackgroundRenewalTimer();
}

void TKTerminalBeaconMonitor::renewBackgroundTimeIfNeeded() {
    // With 3.1 s left it waits, with 3.0 s it asks. Without a time block the remaining time counts
    // as 0.0, so each tick while ranging asks.
    if (backgroundTimeRemaining() <= kRenewalInterval) requestBackgroundTask();
}

void TKTerminalBeaconMonitor::stopBackgroundRenewalTimer() {
    if (backgroundRenewalTimer) backgroundRenewalTimer->invalidate();
    // Clearing the pointer lets the next start of ranging schedule a new timer.
    backgroundRenewalTimer.reset();
}

}  // namespace tovan
