#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "instore/terminal/TKTerminalAdvertisementData.h"
#include "instore/terminal/TKTerminalObservation.h"
#include "instore/terminal/TKTerminalTapDetector.h"
#include "instore/terminal/TKValueSampler.h"
#include "platform/devices/CentralManager.h"
#include "platform/devices/MotionManager.h"

namespace tovan {

// Tap detection from the terminals' advertisements. Each terminal's signal strength is smoothed
// over 20 readings valid 2 s and turned into a distance. Shake off: a terminal not connected
// elsewhere that comes within initialDetectionDistance is reported at once. Shake on: only a
// motion trigger (pitch average not below -1.2 and more than 0.3 of the readings with |x|
// acceleration above 0.8) reports the closest terminal within a threshold that widens from
// initialDetectionDistance towards maxDetectionDistance as failed triggers accumulate within
// maxDistanceDelay seconds.
// The terminal last reported is not reported again while the phone stays at it (a phone left
// lying at the counter after its payment must not start the next one): it counts again once
// the phone hears it beyond maxDetectionDistance, has listened for it 10 s without hearing it,
// or has been moved (motion readings that meet the shake rule, watched for this even with
// shake off).
class TKBleTerminalDetector : public TKTerminalTapDetector, public plat::devices::CentralManagerDelegate {
public:
    static constexpr const char* kRestoreIdentifier = "restoreId_Detector";

    TKBleTerminalDetector(double initialDetectionDistance, double maxDetectionDistance, double maxDistanceDelay,
                          bool shakeEnabled, uint64_t providerBitmask, double deviceFactor,
                          TKTerminalTapDetectorDelegate* delegate);
    ~TKBleTerminalDetector() override;

    void startDetection() override;
    void stopDetection() override;
    void releaseHeldTerminal() override;

    double initialDetectionDistance;
    double maxDetectionDistance;
    double maxDistanceDelay;
    uint64_t providerBitmask;
    double deviceFactor;
    bool shakeEnabled() const { return shakeEnabled_; }
    void setShakeEnabled(bool enabled);

    double currentDynamicDistanceThreshold();
    // The connection id of the terminal that does not count until the phone has left it or been moved.
    std::optional<uint64_t> heldTerminalId() const;

    void centralManagerDidUpdateState(plat::devices::CentralManager& central) override;
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
        plat::devices::CentralManager& central, const std::shared_ptr<plat::devices::Peripheral>& peripheral,
        const plat::devices::AdvertisementData& advertisementData, std::optional<int> rssi) override;

    // What the detector holds of each peripheral, by identifier: its parsed advertisement (a
    // cache for the detector's whole life), and since the last reset its signal window, its
    // latest observation and the peripheral itself. A central reports a device through the same
    // peripheral object every time, so a track is found again from that object, without
    // hashing the identifier at every advertisement.
    struct PeripheralTrack {
        TKValueSampler rssiWindow{20, 2000};
        std::optional<TKTerminalObservation> observation;
        std::weak_ptr<plat::devices::Peripheral> peripheral;
        const TKTerminalAdvertisementData* data = nullptr;  // into the cache
    };
    std::unordered_map<std::string, TKTerminalAdvertisementData> peripheralUUIDToDataDict;
    std::unordered_map<std::string, PeripheralTrack> peripheralTracks;
    size_t observationCount() const;
    std::unique_ptr<TKValueSampler> pitchSampler;
    std::unique_ptr<TKValueSampler> accelerationSampler;
    std::deque<double> connectionAttemptsOutOfRangeDates;  // seconds since 1970, oldest first
    std::shared_ptr<plat::devices::CentralManager> centralManager;
    std::unique_ptr<plat::devices::MotionManager> motionManager;

private:
    void resetMeasurements();
    void startMotionSensing();
    void stopMotionSensing();
    void handleMotion(const plat::devices::DeviceMotion& motion);
    void findRecentAttemptsAfterShakes();
    std::optional<TKTerminalAdvertisementData> findClosestAdvertisedTerminalInRangeWithDistanceThreshold(double threshold);
    PeripheralTrack* trackForPeripheral(const std::shared_ptr<plat::devices::Peripheral>& peripheral);
    const TKTerminalAdvertisementData* terminalAdvertisementDataForPeripheral(
        const plat::devices::Peripheral& peripheral, const plat::devices::AdvertisementData& advertisementData);
    static std::shared_ptr<TKTerminal> createTerminalFromTerminalAdvertismentData(const TKTerminalAdvertisementData& data);
    void holdTerminal(uint64_t connectionId);
    bool releasesHeldTerminal(double distance, double at);
    bool shakeEnabled_;
    // Whether the running motion updates trigger taps (shake on at the start) or only tell that
    // the phone was moved.
    bool motionTriggersTaps_ = false;
    // The terminal last reported and when the phone last heard it (or began listening for it).
    struct HeldTerminal {
        uint64_t connectionId;
        double heardAt;
    };
    std::optional<HeldTerminal> heldTerminal_;
    // Tracks by the peripheral object that last reported them (checked against the track's own
    // hold on it, so an address reused by another object is never taken for it), and the track
    // of the latest advertisement.
    std::unordered_map<const plat::devices::Peripheral*, PeripheralTrack*> tracksByPeripheral_;
    PeripheralTrack* lastTrack_ = nullptr;
};

}  // namespace tovan
