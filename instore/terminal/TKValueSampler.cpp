/*
 * Gives the sampler its ring, made at full size once, and the forms without a time, which read the
 * clock and call the inline ones.
 */
#include "instore/terminal/TKValueSampler.h"

#include "platform/base/RunLoop.h"

namespace tovan {

TKValue::TKValue(double value) : value(value), timestamp(plat::Clock::now()) {}

TKValueSampler::TKValueSampler(size_t size, size_t valueValidTimeMillis)
    : sampleCount(size),
      validTimeMillis(valueValidTimeMillis),
      validSeconds_(static_cast<double>(valueValidTimeMillis) / 1000.0) {
    samples.ring_.assign(size, TKValue(0.0, 0.0));
}

void TKValueSampler::addSample(double value) { addSample(value, plat::Clock::now()); }

double TKValueSampler::movingAverage() { return movingAverage(plat::Clock::now()); }

// Sums reading by reading, since wholeSum_ leaves fractions out; movingAverage calls it only with
// a non-empty window.
double TKValueSampler::fractionalAverage() const {
    double sum = 0;
    for (size_t i = 0; i < samples.size(); ++i) sum += samples[i].value;
    return sum / static_cast<double>(samples.size());
}

}  // namespace tovan
