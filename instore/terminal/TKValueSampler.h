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

private:
    void dropOldest();

    // Signal strengths are whole numbers: while every reading in the window is one, their sum is
    // kept as readings come and go, exactly, and equals the sum taken reading by reading.
    double wholeSum_ = 0;
    size_t fractional_ = 0;  // readings in the window that are not small whole numbers
};

}  // namespace tovan
