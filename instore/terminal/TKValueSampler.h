#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace tovan {

// A reading and when it was made (plat::Clock seconds).
class TKValue {
public:
    explicit TKValue(double value);
    TKValue(double value, double timestamp) : value(value), timestamp(timestamp) {}
    double value;
    double timestamp;
};

// A window of the latest readings, newest first, at most sampleCount of them. The moving
// average first drops, for good, every reading that is validTimeMillis old or older; an empty
// window averages to NaN. The readings live in a ring of sampleCount places made once, so a
// reading in or out moves nothing; the forms that take a time let a caller that already read
// the clock pass it on. The tap detector adds a reading and averages at every advertisement,
// so those two are defined here, where its calls can be inlined.
class TKValueSampler {
public:
    TKValueSampler(size_t size, size_t valueValidTimeMillis);

    void addSample(double value);
    void addSample(double value, double now);
    double movingAverage();
    double movingAverage(double now);

    // The readings in the window, newest first.
    class Window {
    public:
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        // The i-th newest reading, 0 the newest.
        const TKValue& operator[](size_t i) const {
            return ring_[newest_ >= i ? newest_ - i : newest_ + ring_.size() - i];
        }
        const TKValue& front() const { return (*this)[0]; }
        const TKValue& back() const { return (*this)[count_ - 1]; }

    private:
        friend class TKValueSampler;
        std::vector<TKValue> ring_;
        size_t newest_ = 0;
        size_t count_ = 0;
    };

    Window samples;
    const size_t sampleCount;
    const size_t validTimeMillis;

private:
    // Whole numbers this small add up exactly in a double, in any order, for any window we
    // keep. (Within that range the integer conversion is exact, and cheaper than trunc.)
    static bool isSmallWhole(double value) {
        return std::fabs(value) <= 4294967296.0 && static_cast<double>(static_cast<int64_t>(value)) == value;
    }
    void dropOldest();
    double fractionalAverage() const;

    const double validSeconds_;
    // Signal strengths are whole numbers: while every reading in the window is one, their sum is
    // kept as readings come and go, exactly, and equals the sum taken reading by reading.
    double wholeSum_ = 0;
    size_t fractional_ = 0;  // readings in the window that are not small whole numbers
};

inline void TKValueSampler::addSample(double value, double now) {
    Window& window = samples;
    const size_t places = window.ring_.size();
    if (places == 0) return;  // a window of no readings keeps none
    // A full window lets its oldest reading go; its place takes the new one.
    if (window.count_ == places) dropOldest();
    if (window.count_ > 0 && ++window.newest_ == places) window.newest_ = 0;
    window.ring_[window.newest_] = TKValue(value, now);
    ++window.count_;
    if (isSmallWhole(value)) {
        wholeSum_ += value;
    } else {
        ++fractional_;
    }
}

inline void TKValueSampler::dropOldest() {
    const double value = samples.back().value;
    --samples.count_;
    if (isSmallWhole(value)) {
        wholeSum_ -= value;
    } else {
        --fractional_;
    }
}

inline double TKValueSampler::movingAverage(double now) {
    // Newest first, so the expired readings are the tail.
    while (!samples.empty() && !(now - samples.back().timestamp < validSeconds_)) dropOldest();
    if (samples.empty()) return std::numeric_limits<double>::quiet_NaN();
    if (fractional_ != 0) return fractionalAverage();
    return wholeSum_ / static_cast<double>(samples.size());
}

}  // namespace tovan
