#include "instore/terminal/TKValueSampler.h"

#include <limits>

#include "platform/base/RunLoop.h"

namespace tovan {

TKValue::TKValue(double value) : value(value), timestamp(plat::Clock::now()) {}

void TKValueSampler::addSample(double value) {
    samples.emplace_front(value);
    if (samples.size() > sampleCount) samples.pop_back();
}

double TKValueSampler::movingAverage() {
    const double now = plat::Clock::now();
    const double valid = static_cast<double>(validTimeMillis) / 1000.0;
    // Newest first, so the expired readings are the tail.
    while (!samples.empty() && !(now - samples.back().timestamp < valid)) samples.pop_back();
    if (samples.empty()) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    for (const TKValue& sample : samples) sum += sample.value;
    return sum / static_cast<double>(samples.size());
}

}  // namespace tovan
