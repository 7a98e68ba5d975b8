#pragma once
#include <cstdint>

namespace tovan {

// Signal strength to distance. r = rssi / txPower * deviceFactor: below 1 the distance is
// r^10, otherwise 0.89976 * r^7.7095 + 0.111; an rssi of exactly 0 (no reading) is as far as
// a double goes.
class TKDistanceCalculator {
public:
    static double distanceFromSourceWithTxPowerRssiDeviceFactor(int64_t txPower, double rssi, double deviceFactor);
};

}  // namespace tovan
