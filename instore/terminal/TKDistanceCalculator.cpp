/*
 * Turns a smoothed signal strength into the distance that tap detection compares with its
 * thresholds.
 */
#include "instore/terminal/TKDistanceCalculator.h"

#include <cmath>
#include <limits>

namespace tovan {

double TKDistanceCalculator::distanceFromSourceWithTxPowerRssiDeviceFactor(int64_t txPower, double rssi,
                                                                           double deviceFactor) {
    if (rssi == 0) return std::numeric_limits<double>::max();
    // With rssi and txPower both -59 and a factor of 1, r is 1 and the result 0.89976 + 0.111 =
    // 1.01076.
    const double r = rssi / static_cast<double>(txPower) * deviceFactor;
    if (r < 1.0) return std::pow(r, 10);
    return 0.89976 * std::pow(r, 7.7095) + 0.111;
}

}  // namespace tovan
