#include "instore/terminal/TKValueSampler.h"

#include <cmath>
#include <limits>

#include "platform/base/RunLoop.h"

namespace tovan {

TKValue::TKValue(double value) : value(value), timestamp(plat::Clock::now()) {}

namespace {

// Whole numbers this small add up exactly in a double, in any order, for any window we keep.
bool isSmallWhole(double value) { return std::fabs(value) <= 4294967296.0 && std::trunc(value) == value; }

}  // namespace

void TKValueSampler::addSample(double value) {
    samples.emplace_front(value);
    if (isSmallWhole(value)) {
        wholeSum_ += value;
    } else {
        ++fractional_;
    }
    if (samples.size() > sampleCount) dropOldest();
}

void TKValueSampler::dropOldest() {
    const double value = samples.back().value;
    samples.pop_back();
    if (isSmallWhole(value)) {
        wholeSum_ -= value;
    } else {
        --fractional_;
    }
}

double TKValueSampler::movingAverage() {
    const double now = plat::Clock::now();
    const double valid = static_cast<double>(validTimeMillis) / 1000.0;
    // Newest first, so the expired readings are the tail.
    while (!samples.empty() && !(now - samples.back().timestamp < valid)) dropOldest();
    if (samples.empty()) return std::numeric_limits<double>::quiet_NaN();
    if (fractional_ == 0) return wholeSum_ / static_cast<double>(samples.size());
    double sum = 0;
    for (const TKValue& sample : samples) sum += sample.value;
    return sum / static_cast<double>(samples.size());
}

}  // namespace tovan
