/*
 * Turns Bluetooth advertisements and motion readings into reports of the terminal the phone was
 * brought to. An advertisement is parsed, or found already parsed, checked against the accepted
 * providers, smoothed and stored as its track's latest observation with a distance. With shake off
 * the same call may report the terminal; with shake on the observation waits until handleMotion
 * sees a trigger and picks the closest one. Both paths share the held terminal, which is set just
 * before a report and outlives a stop and restart of the detection.
 */
#include "instore/terminal/TKBleTerminalDetector.h"

#include <algorithm>
#include <cmath>

#include "instore/terminal/TKBleTerminalConnection.h"
#include "instore/terminal/TKDistanceCalculator.h"
#include "instore/terminal/TKError.h"
#include "instore/terminal/TKProviderSupportCheck.h"
#include "instore/terminal/TKTerminalAdvertisementDataParser.h"
#include "platform/base/RunLoop.h"

namespace tovan {

using namespace plat::devices;

namespace {
// The two windows count readings and kValidMillis is in milliseconds, while the age below is in
// seconds, like the clock.
constexpr size_t kPitchWindow = 25;
constexpr size_t kAccelerationWindow = 20;
constexpr size_t kValidMillis = 2000;
// Serves twice: an older observation is left out when the closest terminal is chosen, and a held
// terminal unheard for longer is released.
constexpr double kObservationMaxAge = 10.0;
constexpr double kMinimumPitch = -1.2;
constexpr double kShakeAcceleration = 0.8;
// Readings are stored as 1 or 0, so their average is the share of strong ones: in a full window of
// 20, 7 give 0.35 and pass, 6 give 0.3 and do not.
constexpr double kShakeShare = 0.3;
constexpr int kUnknownRssi = 127;

// Ages are measured on the platform clock, which keeps counting while the device sleeps.
double now() { return plat::Clock::now(); }
}  // namespace

TKBleTerminalDetector::TKBleTerminalDetector(double initialDetectionDistance, double maxDetectionDistance,
                                             double maxDistanceDelay, bool shakeEnabled, uint64_t providerBitmask,
                                             double deviceFactor, TKTerminalTapDetectorDelegate* delegate)
    : TKTerminalTapDetector(delegate),
      initialDetectionDistance(initialDetectionDistance),
      maxDetectionDistance(maxDetectionDistance),
      maxDistanceDelay(maxDistanceDelay),
      providerBitmask(providerBitmask),
      deviceFactor(deviceFactor),
      shakeEnabled_(shakeEnabled) {
    // Creates the samplers, which handleMotion needs before it can take a reading.
    resetMeasurements();
}

TKBleTerminalDetector::~TKBleTerminalDetector() = default;

// The two pointer lookups go together with peripheralTracks, since they point into it and would
// dangle. The parsed advertisements and the held terminal are kept on purpose: neither is a
// measurement.
void TKBleTerminalDetector::resetMeasurements() {
    lastTrack_ = nullptr;
    tracksByPeripheral_.clear();
    peripheralTracks.clear();
    connectionAttemptsOutOfRangeDates.clear();
    pitchSampler = std::make_unique<TKValueSampler>(kPitchWindow, kValidMillis);
    accelerationSampler = std::make_unique<TKValueSampler>(kAccelerationWindow, kValidMillis);
}

void TKBleTerminalDetector::startDetection() {
    detecting = true;
    resetMeasurements();
    // On a restart the existing manager stays and its scan goes on. A new one scans once it
    // reports that Bluetooth is powered on.
    if (!centralManager) centralManager = std::make_shared<CentralManager>(this, true, kRestoreIdentifier);
    // The time the phone was not listening does not count as the held terminal gone quiet.
    if (heldTerminal_) heldTerminal_->heardAt = now();
    motionTriggersTaps_ = shakeEnabled_;
    // With shake off, motion matters only if a terminal is already held, to notice that the phone
    // was moved.
    if (shakeEnabled_ || heldTerminal_) startMotionSensing();
    else stopMotionSensing();
}

void TKBleTerminalDetector::stopDetection() {
    detecting = false;
    resetMeasurements();
    stopMotionSensing();
    if (centralManager) centralManager->stopScan();
    // Dropped so that the next start creates a new manager, whose powered-on state starts the scan
    // again.
    centralManager.reset();
}

// Switching on during detection restarts it, which clears the measurements and lets motion trigger
// taps. Switching off changes just the flag: motionTriggersTaps_ keeps its value until the next
// start.
void TKBleTerminalDetector::setShakeEnabled(bool enabled) {
    const bool switchedOn = enabled && !shakeEnabled_;
    shakeEnabled_ = enabled;
    if (switchedOn && detecting) startDetection();
}

void TKBleTerminalDetector::startMotionSensing() {
    if (!motionManager) motionManager = std::make_unique<MotionManager>();
    // The handler holds the detector weakly, as a reading may still be delivered after the
    // detector is gone.
    plat::ui::Weak<TKBleTerminalDetector> self(this);
    motionManager->startDeviceMotionUpdatesToMainQueueWithHandler([self](const DeviceMotion* motion, plat::ErrorPtr error) {
        if (!self || error || !motion) return;
        self->handleMotion(*motion);
    });
}

void TKBleTerminalDetector::stopMotionSensing() {
    if (motionManager) motionManager->stopDeviceMotionUpdates();
}

void TKBleTerminalDetector::centralManagerDidUpdateState(CentralManager& central) {
    switch (central.state()) {
        case ManagerState::PoweredOn:
            // The one place where scanning begins, so a start yields no advertisements before this
            // state arrives.
            central.scanForPeripheralsWithServicesOptions({tkgatt::kService}, true);
            break;
        case ManagerState::Unsupported:
        case ManagerState::Unauthorized:
        case ManagerState::PoweredOff:
            // The delegate hears of the failure while the detector still counts as detecting.
            // Stopping comes last because it drops the manager, and central is not used after it.
            notifyDelegateDetectionFailedWithError(
                TKError::terminalErrorWithCodeUnderlyingError(TKError::kBluetoothUnavailable, nullptr));
            stopDetection();
            break;
        default:
            break;
    }
}

// Returned pointers stay valid while the cache grows, since an unordered_map does not move its
// elements when it rehashes. Tracks rely on this, so an entry must not be erased while a track
// points to it.
const TKTerminalAdvertisementData* TKBleTerminalDetector::terminalAdvertisementDataForPeripheral(
    const Peripheral& peripheral, const AdvertisementData& advertisementData) {
    const auto cached = peripheralUUIDToDataDict.find(peripheral.identifier());
    if (cached != peripheralUUIDToDataDict.end()) return &cached->second;
    auto parsed = TKTerminalAdvertisementDataParser::parseData(
        advertisementData.manufacturerData ? &*advertisementData.manufacturerData : nullptr);
    if (!parsed) return nullptr;  // not cached: read again next time
    return &peripheralUUIDToDataDict.emplace(peripheral.identifier(), std::move(*parsed)).first->second;
}

namespace {

// The same object: the weak hold keeps its control block alive, so no other object can share it.
bool isHeldPeripheral(const std::weak_ptr<Peripheral>& held, const std::shared_ptr<Peripheral>& peripheral) {
    // Neither ordering before the other means both share one control block; this needs no lock()
    // on the weak pointer.
    return !held.owner_before(peripheral) && !peripheral.owner_before(held);
}

}  // namespace

// Tries the cheapest match first: the track of the latest advertisement, then the object's
// address, then the identifier. A track whose peripheral object is gone adopts the new one, so
// that later lookups by address succeed again. Returns null for a peripheral without a track,
// which the caller then creates.
TKBleTerminalDetector::PeripheralTrack* TKBleTerminalDetector::trackForPeripheral(
    const std::shared_ptr<Peripheral>& peripheral) {
    if (lastTrack_ && isHeldPeripheral(lastTrack_->peripheral, peripheral)) return lastTrack_;
    const auto known = tracksByPeripheral_.find(peripheral.get());
    if (known != tracksByPeripheral_.end() && isHeldPeripheral(known->second->peripheral, peripheral)) return known->second;
    const auto found = peripheralTracks.find(peripheral->identifier());
    if (found == peripheralTracks.end()) return nullptr;
    PeripheralTrack& track = found->second;
    if (track.peripheral.expired()) track.peripheral = peripheral;
    tracksByPeripheral_[peripheral.get()] = &track;
    return &track;
}

void TKBleTerminalDetector::centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
    CentralManager&, const std::shared_ptr<Peripheral>& peripheral, const AdvertisementData& advertisementData,
    std::optional<int> rssi) {
    if (!detecting || !peripheral) return;
    // The track points into the parsed-data cache.
    PeripheralTrack* track = trackForPeripheral(peripheral);
    const TKTerminalAdvertisementData* data = track ? track->data : terminalAdvertisementDataForPeripheral(*peripheral, advertisementData);
    // A reading of 127 must not enter the window: among values near -60 it would pull the average
    // far off.
    if (!data || !rssi || *rssi == kUnknownRssi) return;
    // Comes before a track is made, so unsupported terminals get none, and is repeated for known
    // tracks because providerBitmask can change.
    if (!TKProviderSupportCheck::isProviderSupportedByBitmask(data->supportedPaymentProvidersBitmask, providerBitmask))
        return;
    if (!track) {
        track = &peripheralTracks.try_emplace(peripheral->identifier()).first->second;
        track->data = data;
        track->peripheral = peripheral;
        tracksByPeripheral_[peripheral.get()] = track;
    }
    lastTrack_ = track;
    // One reading of the clock serves the window and the observation.
    const double at = now();
    track->rssiWindow.addSample(*rssi, at);
    const double average = track->rssiWindow.movingAverage(at);
    const double distance = TKDistanceCalculator::distanceFromSourceWithTxPowerRssiDeviceFactor(data->txPower, average, deviceFactor);
    // A track's parsed data is fixed when the track is made, so a later advertisement changes just
    // the distance and the time.
    if (track->observation) {
        track->observation->distance = distance;
        track->observation->timeStamp = at;
    } else {
        track->observation.emplace(*data, distance, at);
    }
    // The check also updates the hold: it either renews heardAt or releases the terminal. After a
    // release for silence the same advertisement may report the terminal again below; after one
    // for distance it cannot, as the reach is at least initialDetectionDistance.
    if (heldTerminal_ && heldTerminal_->connectionId == data->bleConnectionId && !releasesHeldTerminal(distance, at))
        return;
    // With shake on the stored observation is enough; handleMotion decides when to use it.
    if (shakeEnabled_) return;
    // The distance first: the peripheral's state is read under its lock.
    if (distance <= initialDetectionDistance && peripheral->state() == PeripheralState::Disconnected) {
        // Held before the delegate is told, so that whatever the delegate does in the call, such
        // as releasing the hold, is not overwritten afterwards. The track is not used after the
        // call either, as stopping the detection would clear it.
        holdTerminal(data->bleConnectionId);
        notifyDelegateTerminalDetected(createTerminalFromTerminalAdvertismentData(*data));
    }
}

void TKBleTerminalDetector::releaseHeldTerminal() {
    heldTerminal_.reset();
    // Motion was watched only to tell a held terminal's release.
    if (!shakeEnabled_) stopMotionSensing();
}

// There is one hold at a time: holding another terminal lets the previous one count again.
void TKBleTerminalDetector::holdTerminal(uint64_t connectionId) { heldTerminal_ = HeldTerminal{connectionId, now()}; }

std::optional<uint64_t> TKBleTerminalDetector::heldTerminalId() const {
    return heldTerminal_ ? std::optional<uint64_t>(heldTerminal_->connectionId) : std::nullopt;
}

// The held terminal heard again: beyond the farthest distance a tap is ever accepted at, or
// after it went unheard for as long as an observation stays valid, the phone has left it.
bool TKBleTerminalDetector::releasesHeldTerminal(double distance, double at) {
    // The initial distance may be configured above the maximum, so the larger of the two is the
    // reach.
    const double reach = std::max(maxDetectionDistance, initialDetectionDistance);
    // Runs when an advertisement arrives, not on a timer: last heard at 100 s and heard again at
    // 111 s, the terminal is released, at 109 s it stays held.
    if (distance > reach || at - heldTerminal_->heardAt > kObservationMaxAge) {
        heldTerminal_.reset();
        return true;
    }
    heldTerminal_->heardAt = at;
    return false;
}

void TKBleTerminalDetector::handleMotion(const DeviceMotion& motion) {
    if (!pitchSampler || !accelerationSampler) return;
    pitchSampler->addSample(motion.pitch);
    accelerationSampler->addSample(std::fabs(motion.userAcceleration.x) > kShakeAcceleration ? 1.0 : 0.0);
    const double pitch = pitchSampler->movingAverage();
    const double shaken = accelerationSampler->movingAverage();
    // Computed before this reading can add an attempt, so a failed trigger widens the reach for
    // later readings, not for itself.
    const double threshold = currentDynamicDistanceThreshold();
    if (!(pitch >= kMinimumPitch && shaken > kShakeShare)) return;
    // The phone was moved: the terminal it was left at counts again.
    heldTerminal_.reset();
    if (!motionTriggersTaps_) return;
    if (auto found = findClosestAdvertisedTerminalInRangeWithDistanceThreshold(threshold)) {
        holdTerminal(found->bleConnectionId);
        notifyDelegateTerminalDetected(createTerminalFromTerminalAdvertismentData(*found));
        return;
    }
    // Counts when some terminal was heard but none was near enough; with none around, shaking does
    // not widen the reach. Each reading that meets the rule adds an entry, so a shake kept up
    // widens it further.
    if (observationCount() > 0) connectionAttemptsOutOfRangeDates.push_back(now());
}

// Returns a copy, so the result stays valid if the delegate stops the detection and the tracks are
// cleared. Observations that are too old are removed on the way, which keeps them out of the count
// handleMotion takes afterwards.
std::optional<TKTerminalAdvertisementData>
TKBleTerminalDetector::findClosestAdvertisedTerminalInRangeWithDistanceThreshold(double threshold) {
    const double at = now();
    const TKTerminalObservation* closest = nullptr;
    std::vector<PeripheralTrack*> expired;
    for (auto& [id, track] : peripheralTracks) {
        if (!track.observation) continue;
        const TKTerminalObservation& observation = *track.observation;
        if (at - observation.timeStamp > kObservationMaxAge) {
            expired.push_back(&track);
            continue;
        }
        // A peripheral object that no longer exists cannot be connected, so its observation still
        // takes part.
        const auto peripheral = track.peripheral.lock();
        if (peripheral && peripheral->state() != PeripheralState::Disconnected) continue;
        if (!closest || observation.distance < closest->distance) closest = &observation;
    }
    std::optional<TKTerminalAdvertisementData> chosen;
    // Testing the closest is enough: if it lies beyond the threshold, so do the others.
    if (closest && closest->distance <= threshold) chosen = closest->advertisementData;
    for (auto* track : expired) track->observation.reset();
    return chosen;
}

size_t TKBleTerminalDetector::observationCount() const {
    size_t count = 0;
    for (const auto& [id, track] : peripheralTracks) count += track.observation.has_value();
    return count;
}

// Entries are in time order, so dropping from the front suffices: with a delay of 3 s, at 10.0 an
// attempt from 6.9 goes and one from 7.5 stays.
void TKBleTerminalDetector::findRecentAttemptsAfterShakes() {
    const double at = now();
    while (!connectionAttemptsOutOfRangeDates.empty() && at - connectionAttemptsOutOfRangeDates.front() > maxDistanceDelay)
        connectionAttemptsOutOfRangeDates.pop_front();
}

// Widens with the time between the oldest and newest remaining attempts. With 0.2, 0.875 and a
// delay of 3 s, attempts 1.5 s apart give 0.2 + 0.5 * 0.675 = 0.5375. Fewer than two attempts give
// the initial distance.
double TKBleTerminalDetector::currentDynamicDistanceThreshold() {
    findRecentAttemptsAfterShakes();
    const double span = connectionAttemptsOutOfRangeDates.size() < 2
                            ? 0.0
                            : connectionAttemptsOutOfRangeDates.back() - connectionAttemptsOutOfRangeDates.front();
    const double top = std::max(maxDetectionDistance, initialDetectionDistance);
    double t = initialDetectionDistance + (span / maxDistanceDelay) * (top - initialDetectionDistance);
    // A delay of 0 with no span divides 0 by 0; the clamp below would let the NaN through.
    if (std::isnan(t)) t = initialDetectionDistance;
    return std::min(std::max(t, initialDetectionDistance), top);
}

// The terminal's internal identifier is the same connection id by which the hold recognises it.
std::shared_ptr<TKTerminal> TKBleTerminalDetector::createTerminalFromTerminalAdvertismentData(
    const TKTerminalAdvertisementData& data) {
    return TKTerminal::initWithInternalIdentifierMerchantIdSupportsMultiplePaymentProviders(
        data.bleConnectionId, data.merchantId,
        TKProviderSupportCheck::supportsMultipleProviders(data.supportedPaymentProvidersBitmask));
}

}  // namespace tovan
