/*
 * Holds the settings of tap detection and tells observers when one changes. The setters go through
 * store, which compares, assigns and then posts, so changing three settings posts three times and
 * observers may see the states in between.
 */
#include "instore/terminal/TKConfig.h"

#include "platform/base/NotificationCenter.h"

namespace tovan {

// Two parameters differ in name from their fields: detectionDistanceThreshold becomes the initial
// distance and maxDistanceTimeDelay the delay.
TKConfig::TKConfig(std::shared_ptr<const TKVendorInfo> vendorInfo, bool shakeEnabled, double maxDetectionDistance,
                   double maxDistanceTimeDelay, double detectionDistanceThreshold, double deviceFactor)
    : vendorInfo_(std::move(vendorInfo)),
      shakeEnabled_(shakeEnabled),
      maxDetectionDistance_(maxDetectionDistance),
      maxDistanceDelay_(maxDistanceTimeDelay),
      initialDetectionDistance_(detectionDistanceThreshold),
      deviceFactor_(deviceFactor) {}

std::shared_ptr<TKConfig>
TKConfig::initWithVendorInfoShakeEnabledMaxDetectionDistanceMaxDistanceTimeDelayDetectionDistanceThresholdDeviceFactor(
    std::shared_ptr<const TKVendorInfo> vendorInfo, bool shakeEnabled, double maxDetectionDistance,
    double maxDistanceTimeDelay, double detectionDistanceThreshold, double deviceFactor) {
    return std::make_shared<TKConfig>(std::move(vendorInfo), shakeEnabled, maxDetectionDistance, maxDistanceTimeDelay,
                                      detectionDistanceThreshold, deviceFactor);
}

std::shared_ptr<TKConfig> TKConfig::configWithVendorInfo(std::shared_ptr<const TKVendorInfo> vendorInfo) {
    return std::make_shared<TKConfig>(std::move(vendorInfo), false, 0.875, 3.0, 0.2, defaultDeviceFactor());
}

// The field is assigned before the post, so an observer that reads the configuration gets the new
// value. Setting 0.875 over 0.875 stays silent, while 1.0 posts once.
template <class T>
void TKConfig::store(T& field, T value) {
    if (field == value) return;
    field = value;
    notifyConfigChanged();
}

void TKConfig::setShakeEnabled(bool value) { store(shakeEnabled_, value); }
void TKConfig::setMaxDetectionDistance(double value) { store(maxDetectionDistance_, value); }
void TKConfig::setMaxDistanceDelay(double value) { store(maxDistanceDelay_, value); }
void TKConfig::setInitialDetectionDistance(double value) { store(initialDetectionDistance_, value); }
void TKConfig::setDeviceFactor(double value) { store(deviceFactor_, value); }

void TKConfig::notifyConfigChanged() {
    // Passing this as the object lets an observer listen to one configuration alone, as TKFacade
    // does.
    plat::NotificationCenter::defaultCenter().post(kTKConfigDidChangeNotification, this);
}

}  // namespace tovan
