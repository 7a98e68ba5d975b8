#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <memory>
#include <vector>

#include "platform/ui/Object.h"

namespace plat::devices {

class LocationManager;

// The platform's numbers.
enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, AuthorizedAlways = 3, AuthorizedWhenInUse = 4 };
enum LocationErrorCode : int64_t { LocationErrorLocationUnknown = 0, LocationErrorDenied = 1 };
inline constexpr double LocationAccuracyBest = -1.0;
inline constexpr double DistanceFilterNone = -1.0;

struct LocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
};

struct Location {
    LocationCoordinate2D coordinate;
    double horizontalAccuracy = 5.0;  // metres
    double timestamp = 0;             // plat::Clock time of the fix

    // Great-circle distance in metres.
    double distanceFromLocation(const Location& other) const;
};

// A beacon region: beacons of one proximity UUID (no major or minor value here).
struct BeaconRegion {
    std::string proximityUUID;
    std::string identifier;
    bool notifyEntryStateOnDisplay = false;
};
enum class RegionState { Unknown = 0, Inside = 1, Outside = 2 };

// All optional; called on the main thread.
class LocationManagerDelegate : public virtual ui::Object {
public:
    virtual void locationManagerDidUpdateToLocationFromLocation(LocationManager& manager, const Location& newLocation,
                                                                const std::optional<Location>& oldLocation) {}
    virtual void locationManagerDidChangeAuthorizationStatus(LocationManager& manager, AuthorizationStatus status) {}
    virtual void locationManagerDidFailWithError(LocationManager& manager, int64_t code) {}
    virtual void locationManagerDidStartMonitoringForRegion(LocationManager& manager, const BeaconRegion& region) {}
    virtual void locationManagerDidDetermineStateForRegion(LocationManager& manager, RegionState state,
                                                           const BeaconRegion& region) {}
    virtual void locationManagerDidRangeBeaconsInRegion(LocationManager& manager, size_t beacons,
                                                        const BeaconRegion& region) {}
};

// Location services. The device's position and the application's authorisation are process
// state that the driver and tests set; managers report them to their delegates on the main
// thread, always at a later turn of the main loop than the call that caused the report.
//
// - Asking for authorisation while undecided asks the person (setPromptAnswer; granted unless
//   told otherwise): always-authorisation becomes AuthorizedAlways, when-in-use becomes
//   AuthorizedWhenInUse, a refusal Denied. Every living manager is told of the change.
//   Once decided, asking again does nothing.
// - An updating manager gets a fix when it starts (if authorised and services are on), when the
//   authorisation is granted later, and whenever the position moves at least its distance
//   filter from the last fix it reported. Unauthorised or with services off it gets
//   LocationErrorDenied instead, and keeps waiting.
class LocationManager : public ui::Object {
public:
    LocationManager();
    ~LocationManager() override;
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    ui::Weak<LocationManagerDelegate> delegate;  // main thread
    double desiredAccuracy = LocationAccuracyBest;
    double distanceFilter = DistanceFilterNone;

    static bool locationServicesEnabled();
    static AuthorizationStatus authorizationStatus();

    void requestAlwaysAuthorization();
    void requestWhenInUseAuthorization();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return updating_; }
    std::optional<Location> location() const { return last_; }  // the last fix reported

    // Beacon regions. Monitoring reports the region's state when it starts and whenever the
    // phone enters or leaves the region (setInsideBeaconRegion), while authorised at all times
    // with services on; a state is told once until it changes. Ranging reports the beacons in
    // reach once a second.
    void startMonitoringForRegion(const BeaconRegion& region);
    void stopMonitoringForRegion(const BeaconRegion& region);
    void startRangingBeaconsInRegion(const BeaconRegion& region);
    void stopRangingBeaconsInRegion(const BeaconRegion& region);
    bool isMonitoring(const std::string& identifier) const;
    bool isRanging(const std::string& identifier) const;

    // --- the driver and tests (any thread)
    static void setLocationServicesEnabled(bool enabled);  // on unless set
    // Decides without asking (e.g. changed in the settings); managers are told.
    static void setAuthorizationStatus(AuthorizationStatus status);
    static void setPromptAnswer(bool grant);
    static int promptCount();
    // The device's position (central Oslo unless set).
    static void setCurrentCoordinate(LocationCoordinate2D coordinate);
    static LocationCoordinate2D currentCoordinate();
    // The phone comes within reach of a beacon of this proximity UUID, or leaves it.
    static void setInsideBeaconRegion(const std::string& proximityUUID, bool inside);
    static bool isInsideBeaconRegion(const std::string& proximityUUID);

private:
    void request(AuthorizationStatus granted);
    void report(bool failWhenDenied = true);  // main thread
    void authorizationChanged(AuthorizationStatus status);
    void reportRegionState(const BeaconRegion& region);  // at a later turn
    void rangeTick();
    bool updating_ = false;
    std::optional<Location> last_;
    std::vector<BeaconRegion> monitored_;
    std::vector<BeaconRegion> ranged_;
    std::vector<std::pair<std::string, RegionState>> reportedStates_;  // the last state told, by region
    std::shared_ptr<struct RangingTimer> rangingTimer_;
};

}  // namespace plat::devices
