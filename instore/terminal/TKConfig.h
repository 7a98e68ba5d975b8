#pragma once
#include <memory>

#include "instore/terminal/TKVendorInfo.h"

namespace tovan {

inline constexpr const char* kTKConfigDidChangeNotification = "TKConfigDidChangeNotification";

// The terminal link's configuration. Every setter that changes a value (exact comparison)
// posts "TKConfigDidChangeNotification" with the configuration as object; an equal value
// posts nothing. The vendor information is fixed at creation. Main thread only.
class TKConfig {
public:
    TKConfig(std::shared_ptr<const TKVendorInfo> vendorInfo, bool shakeEnabled, double maxDetectionDistance,
             double maxDistanceTimeDelay, double detectionDistanceThreshold, double deviceFactor);
    static std::shared_ptr<TKConfig> initWithVendorInfoShakeEnabledMaxDetectionDistanceMaxDistanceTimeDelayDetectionDistanceThresholdDeviceFactor(
        std::shared_ptr<const TKVendorInfo> vendorInfo, bool shakeEnabled, double maxDetectionDistance,
        double maxDistanceTimeDelay, double detectionDistanceThreshold, double deviceFactor);
    // Shake off, 0.875, 3.0 s, 0.2 and the default device factor.
    static std::shared_ptr<TKConfig> configWithVendorInfo(std::shared_ptr<const TKVendorInfo> vendorInfo);
    static double defaultDeviceFactor() { return 1.0; }

    bool shakeEnabled() const { return shakeEnabled_; }
    double maxDetectionDistance() const { return maxDetectionDistance_; }
    double maxDistanceDelay() const { return maxDistanceDelay_; }
    double initialDetectionDistance() const { return initialDetectionDistance_; }
    double deviceFactor() const { return deviceFactor_; }
    const std::shared_ptr<const TKVendorInfo>& vendorInfo() const { return vendorInfo_; }

    void setShakeEnabled(bool value);
    void setMaxDetectionDistance(double value);
    void setMaxDistanceDelay(double value);
    void setInitialDetectionDistance(double value);
    void setDeviceFactor(double value);

private:
    template <class T>
    void store(T& field, T value);
    void notifyConfigChanged();

    std::shared_ptr<const TKVendorInfo> vendorInfo_;
    bool shakeEnabled_;
    double maxDetectionDistance_;
    double maxDistanceDelay_;
    double initialDetectionDistance_;
    double deviceFactor_;
};

}  // namespace tovan
