/*
 * Simulates location fixes, permission prompts and beacon regions for all managers in the process.
 * The static setters change one shared LocationState under its lock, and the managers registered
 * there react through work posted to the main loop. That work holds weak pointers and reads the
 * shared state when it runs, so it acts on the latest values and skips managers that are gone.
 * What a manager updates, monitors, ranges and has already told its delegate is kept in the
 * manager itself, and delegates are called without the lock held.
 */
#include "platform/devices/LocationManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"

namespace plat::devices {

namespace {

// The manager pointers do not own anything: the constructor adds each one and the destructor
// removes it. insideRegions holds proximity UUIDs, not region identifiers, so one entry covers
// every region with that UUID.
struct LocationState {
    bool servicesEnabled = true;
    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    bool promptAnswer = true;
    int prompts = 0;
    LocationCoordinate2D coordinate{59.9139, 10.7522};
    std::vector<LocationManager*> managers;
    std::set<std::string> insideRegions;
};

ProcessLocal<LocationState> gLocation;

bool authorised(AuthorizationStatus s) {
    return s == AuthorizationStatus::AuthorizedAlways || s == AuthorizationStatus::AuthorizedWhenInUse;
}

// Caller holds gLocation.mutex(). Tells every living manager, at a later turn of the main loop.
template <class F>
void forEachManagerLater(F f) {
    for (auto* manager : gLocation.get().managers) {
        // The weak pointer is made while the lock still keeps the manager in the list; a manager
        // destroyed before the posted turn is then skipped.
        ui::Weak<LocationManager> target(manager);
        RunLoop::main().post([target, f] {
            if (auto* m = target.get()) f(*m);
        });
    }
}

}  // namespace

// Haversine great-circle distance in metres on a sphere. One degree of latitude along a meridian
// gives a = sin²(0.5°), about 0.0000762, and a result of about 111195; equal coordinates give 0.
double Location::distanceFromLocation(const Location& other) const {
    constexpr double kEarthRadius = 6371000.0;
    const double rad = std::numbers::pi / 180.0;
    const double dLat = (other.coordinate.latitude - coordinate.latitude) * rad;
    const double dLon = (other.coordinate.longitude - coordinate.longitude) * rad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(coordinate.latitude * rad) *
                                                                   std::cos(other.coordinate.latitude * rad) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// Holder that outlives the timer inside it: stopping the last ranged region clears only the timer,
// and the next start fills the holder again.
struct RangingTimer {
    std::shared_ptr<Timer> timer;
};

LocationManager::LocationManager() {
    std::lock_guard lock(gLocation.mutex());
    gLocation.get().managers.push_back(this);
}

LocationManager::~LocationManager() {
    // The repeating timer is ended first so that it does not go on firing for a manager that no
    // longer exists.
    if (rangingTimer_ && rangingTimer_->timer) rangingTimer_->timer->invalidate();
    std::lock_guard lock(gLocation.mutex());
    auto& list = gLocation.get().managers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool LocationManager::locationServicesEnabled() {
    std::lock_guard lock(gLocation.mutex());
    return gLocation.get().servicesEnabled;
}

AuthorizationStatus LocationManager::authorizationStatus() {
    std::lock_guard lock(gLocation.mutex());
    return gLocation.get().status;
}

void LocationManager::request(AuthorizationStatus granted) {
    std::lock_guard lock(gLocation.mutex());
    auto& s = gLocation.get();
    // Only an undecided status can prompt. If the first request is refused, prompts becomes 1 and
    // the status Denied; a second request then returns here with no prompt and no callback. A
    // when-in-use grant is likewise not raised to always by asking again.
    if (s.status != AuthorizationStatus::NotDetermined) return;
    ++s.prompts;
    s.status = s.promptAnswer ? granted : AuthorizationStatus::Denied;
    const auto status = s.status;
    forEachManagerLater([status](LocationManager& m) { m.authorizationChanged(status); });
}

void LocationManager::requestAlwaysAuthorization() { request(AuthorizationStatus::AuthorizedAlways); }
void LocationManager::requestWhenInUseAuthorization() { request(AuthorizationStatus::AuthorizedWhenInUse); }

void LocationManager::authorizationChanged(AuthorizationStatus status) {
    if (auto* d = delegate.get()) d->locationManagerDidChangeAuthorizationStatus(*this, status);
    // updating_ is read after the delegate has run, so a delegate that starts updates in its
    // callback gets a fix in this same turn, and one that stops them gets none.
    if (updating_ && authorised(status)) report();
}

void LocationManager::startUpdatingLocation() {
    updating_ = true;
    ui::Weak<LocationManager> self(this);
    RunLoop::main().post([self] {
        // The flag is checked again because stopUpdatingLocation may have been called before this
        // turn. The first fix or the denial thus never arrives inside startUpdatingLocation
        // itself.
        if (auto* m = self.get(); m && m->updating_) m->report();
    });
}

void LocationManager::stopUpdatingLocation() { updating_ = false; }

// Sends the delegate one fix or, if permitted by failWhenDenied, one denial error. Permission and
// coordinate are copied under a single lock so that they belong together.
void LocationManager::report(bool failWhenDenied) {
    bool allowed;
    LocationCoordinate2D coordinate;
    {
        std::lock_guard lock(gLocation.mutex());
        allowed = gLocation.get().servicesEnabled && authorised(gLocation.get().status);
        coordinate = gLocation.get().coordinate;
    }
    if (!allowed) {
        if (!failWhenDenied) return;
        if (auto* d = delegate.get()) d->locationManagerDidFailWithError(*this, LocationErrorDenied);
        return;
    }
    Location fix{coordinate, 5.0, Clock::now()};
    // Distance is measured from the last reported fix, not the last position, so small moves add
    // up. With a filter of 10, a move of 6 metres is held back, and another 6 in the same
    // direction makes 12 and is reported. The first fix has nothing to compare with and passes.
    if (last_ && distanceFilter > 0 && fix.distanceFromLocation(*last_) < distanceFilter) return;
    const auto old = last_;
    // Stored before the delegate is called, so a report started from inside the callback compares
    // against this fix.
    last_ = fix;
    if (auto* d = delegate.get()) d->locationManagerDidUpdateToLocationFromLocation(*this, fix, old);
}

void LocationManager::setLocationServicesEnabled(bool enabled) {
    std::lock_guard lock(gLocation.mutex());
    // No manager is told; the new value counts from the next fix or region check.
    gLocation.get().servicesEnabled = enabled;
}

void LocationManager::setAuthorizationStatus(AuthorizationStatus status) {
    std::lock_guard lock(gLocation.mutex());
    // Setting the same status again is silent. Unlike request, this can change a status already
    // decided, and going back to NotDetermined lets the next request prompt again.
    if (gLocation.get().status == status) return;
    gLocation.get().status = status;
    forEachManagerLater([status](LocationManager& m) { m.authorizationChanged(status); });
}

void LocationManager::setPromptAnswer(bool grant) {
    std::lock_guard lock(gLocation.mutex());
    gLocation.get().promptAnswer = grant;
}

int LocationManager::promptCount() {
    std::lock_guard lock(gLocation.mutex());
    return gLocation.get().prompts;
}

void LocationManager::setCurrentCoordinate(LocationCoordinate2D coordinate) {
    std::lock_guard lock(gLocation.mutex());
    gLocation.get().coordinate = coordinate;
    // Each posted turn reads the coordinate afresh. Two changes before the main loop runs give two
    // reports of the second position, and a distance filter above 0 drops the latter as a move of
    // 0 metres. Passing false keeps a manager without permission from getting an error at every
    // move.
    forEachManagerLater([](LocationManager& m) {
        if (m.updating_) m.report(false);
    });
}

LocationCoordinate2D LocationManager::currentCoordinate() {
    std::lock_guard lock(gLocation.mutex());
    return gLocation.get().coordinate;
}

}  // namespace plat::devices

namespace plat::devices {

namespace {
// The identifier alone decides identity: two regions with one UUID but different identifiers are
// tracked separately, while a reused identifier replaces the earlier region.
bool sameRegion(const BeaconRegion& a, const BeaconRegion& b) { return a.identifier == b.identifier; }
}  // namespace

// Posts a check that tells the delegate a region's state only if it differs from the last one
// told. The state is worked out when the check runs, so entering and leaving before that turn
// gives two checks that both find Outside, and at most one callback.
void LocationManager::reportRegionState(const BeaconRegion& region) {
    ui::Weak<LocationManager> self(this);
    RunLoop::main().post([self, region] {
        auto* manager = self.get();
        // Monitoring may have been stopped since the check was posted.
        if (!manager || !manager->isMonitoring(region.identifier)) return;
        RegionState state = RegionState::Unknown;
        {
            std::lock_guard lock(gLocation.mutex());
            auto& s = gLocation.get();
            // Region events need the always permission; the when-in-use grant that is enough for
            // fixes leaves the state Unknown here.
            if (s.servicesEnabled && s.status == AuthorizationStatus::AuthorizedAlways)
                state = s.insideRegions.count(region.proximityUUID) ? RegionState::Inside : RegionState::Outside;
        }
        if (state == RegionState::Unknown) return;  // no region events without the permission
        auto& told = manager->reportedStates_;
        auto last = std::find_if(told.begin(), told.end(), [&](const auto& entry) { return entry.first == region.identifier; });
        // Recording comes before the delegate call below, so a further check finding the same
        // state stays silent.
        if (last != told.end() && last->second == state) return;
        if (last != told.end()) last->second = state;
        else told.emplace_back(region.identifier, state);
        if (auto* d = manager->delegate.get()) d->locationManagerDidDetermineStateForRegion(*manager, state, region);
    });
}

void LocationManager::startMonitoringForRegion(const BeaconRegion& region) {
    stopMonitoringForRegion(region);
    // Forgetting the last told state makes a restarted region report its state again, even if
    // unchanged. Stopping alone leaves the entry in place.
    reportedStates_.erase(std::remove_if(reportedStates_.begin(), reportedStates_.end(),
                                         [&](const auto& entry) { return entry.first == region.identifier; }),
                          reportedStates_.end());
    monitored_.push_back(region);
    ui::Weak<LocationManager> self(this);
    // Posted ahead of the state check, and skipped if monitoring stops before the turn comes.
    RunLoop::main().post([self, region] {
        auto* manager = self.get();
        if (manager && manager->isMonitoring(region.identifier))
            if (auto* d = manager->delegate.get()) d->locationManagerDidStartMonitoringForRegion(*manager, region);
    });
    reportRegionState(region);
}

void LocationManager::stopMonitoringForRegion(const BeaconRegion& region) {
    monitored_.erase(std::remove_if(monitored_.begin(), monitored_.end(),
                                    [&](const BeaconRegion& r) { return sameRegion(r, region); }),
                     monitored_.end());
}

void LocationManager::startRangingBeaconsInRegion(const BeaconRegion& region) {
    // Removing the region first prevents a duplicate entry. If it was the only one, this also ends
    // the timer, so the interval starts over.
    stopRangingBeaconsInRegion(region);
    ranged_.push_back(region);
    if (!rangingTimer_) rangingTimer_ = std::make_shared<RangingTimer>();
    // One timer serves all ranged regions; a second region joins the running one and is first
    // reported at its next tick.
    if (!rangingTimer_->timer) {
        ui::Weak<LocationManager> self(this);
        rangingTimer_->timer = Timer::scheduled(1.0, true, [self](Timer&) {
            if (auto* manager = self.get()) manager->rangeTick();
        });
    }
}

void LocationManager::stopRangingBeaconsInRegion(const BeaconRegion& region) {
    ranged_.erase(std::remove_if(ranged_.begin(), ranged_.end(), [&](const BeaconRegion& r) { return sameRegion(r, region); }),
                  ranged_.end());
    // The timer lives only while something is ranged. Resetting the pointer matters as much as
    // invalidating it, since the next start creates a timer only when none is held.
    if (ranged_.empty() && rangingTimer_ && rangingTimer_->timer) {
        rangingTimer_->timer->invalidate();
        rangingTimer_->timer.reset();
    }
}

void LocationManager::rangeTick() {
    // Works on a copy because the delegate may start or stop ranging in its callback, which would
    // change ranged_ under the loop.
    const auto regions = ranged_;
    for (const auto& region : regions) {
        size_t beacons = 0;
        {
            std::lock_guard lock(gLocation.mutex());
            // A set holds a UUID at most once, so the count is 0 or 1. It is reported at every
            // tick, zero included, with no check for change.
            beacons = gLocation.get().insideRegions.count(region.proximityUUID);
        }
        if (auto* d = delegate.get()) d->locationManagerDidRangeBeaconsInRegion(*this, beacons, region);
    }
}

bool LocationManager::isMonitoring(const std::string& identifier) const {
    return std::any_of(monitored_.begin(), monitored_.end(), [&](const BeaconRegion& r) { return r.identifier == identifier; });
}

bool LocationManager::isRanging(const std::string& identifier) const {
    return std::any_of(ranged_.begin(), ranged_.end(), [&](const BeaconRegion& r) { return r.identifier == identifier; });
}

// Moves the device into or out of every region with this UUID and starts a state check for each
// monitored one. monitored_ is read without the lock, so call this on the thread that starts and
// stops monitoring.
void LocationManager::setInsideBeaconRegion(const std::string& proximityUUID, bool inside) {
    std::vector<ui::Weak<LocationManager>> targets;
    {
        std::lock_guard lock(gLocation.mutex());
        auto& s = gLocation.get();
        const bool was = s.insideRegions.count(proximityUUID) > 0;
        // Repeating the current position starts no checks.
        if (was == inside) return;
        if (inside) s.insideRegions.insert(proximityUUID);
        else s.insideRegions.erase(proximityUUID);
        // Managers are collected as weak pointers so that the loop below can run after the lock is
        // released.
        for (auto* manager : s.managers) targets.emplace_back(manager);
    }
    for (auto& target : targets) {
        auto* manager = target.get();
        if (!manager) continue;
        for (const auto& region : manager->monitored_)
            if (region.proximityUUID == proximityUUID) manager->reportRegionState(region);
    }
}

bool LocationManager::isInsideBeaconRegion(const std::string& proximityUUID) {
    std::lock_guard lock(gLocation.mutex());
    return gLocation.get().insideRegions.count(proximityUUID) > 0;
}

}  // namespace plat::devices
