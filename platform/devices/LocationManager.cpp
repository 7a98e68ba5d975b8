#include "platform/devices/LocationManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"

namespace plat::devices {

namespace {

struct LocationState {
    bool servicesEnabled = true;
    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    bool promptAnswer = true;
    int prompts = 0;
    LocationCoordinate2D coordinate{59.9139, 10.7522};
    std::vector<LocationManager*> managers;
};

ProcessLocal<LocationState> gLocation;

bool authorised(AuthorizationStatus s) {
    return s == AuthorizationStatus::AuthorizedAlways || s == AuthorizationStatus::AuthorizedWhenInUse;
}

// Caller holds gLocation.mutex(). Tells every living manager, at a later turn of the main loop.
template <class F>
void forEachManagerLater(F f) {
    for (auto* manager : gLocation.get().managers) {
        ui::Weak<LocationManager> target(manager);
        RunLoop::main().post([target, f] {
            if (auto* m = target.get()) f(*m);
        });
    }
}

}  // namespace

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

LocationManager::LocationManager() {
    std::lock_guard lock(gLocation.mutex());
    gLocation.get().managers.push_back(this);
}

LocationManager::~LocationManager() {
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
    if (updating_ && authorised(status)) report();
}

void LocationManager::startUpdatingLocation() {
    updating_ = true;
    ui::Weak<LocationManager> self(this);
    RunLoop::main().post([self] {
        if (auto* m = self.get(); m && m->updating_) m->report();
    });
}

void LocationManager::stopUpdatingLocation() { updating_ = false; }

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
    if (last_ && distanceFilter > 0 && fix.distanceFromLocation(*last_) < distanceFilter) return;
    const auto old = last_;
    last_ = fix;
    if (auto* d = delegate.get()) d->locationManagerDidUpdateToLocationFromLocation(*this, fix, old);
}

void LocationManager::setLocationServicesEnabled(bool enabled) {
    std::lock_guard lock(gLocation.mutex());
    gLocation.get().servicesEnabled = enabled;
}

void LocationManager::setAuthorizationStatus(AuthorizationStatus status) {
    std::lock_guard lock(gLocation.mutex());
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
    forEachManagerLater([](LocationManager& m) {
        if (m.updating_) m.report(false);
    });
}

LocationCoordinate2D LocationManager::currentCoordinate() {
    std::lock_guard lock(gLocation.mutex());
    return gLocation.get().coordinate;
}

}  // namespace plat::devices
