#pragma once
#include <cstddef>
#include <deque>

namespace tovan {

// A reading and when it was made (plat::Clock seconds).
class TKValue {
public:
    explicit TKValue(double value);
    double value;
    double timestamp;
};

// A window of the latest readings, newest first, at most sampleCount of them. The moving
// average first drops, for good, every reading that is validTimeMillis old or older; an empty
// window averages to NaN.
class TKValueSampler {
public:
    TKValueSampler(size_t size, size_t valueValidTimeMillis) : sampleCount(size), validTimeMillis(valueValidTimeMillis) {}

    void addSample(double value);
    double movingAverage();

    std::deque<TKValue> samples;
    size_t sampleCount;
    size_t validTimeMillis;
};

}  // namespace tovan
