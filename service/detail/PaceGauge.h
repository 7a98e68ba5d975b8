#pragma once
#include <chrono>
#include <cstddef>

namespace tovan::service::detail {

// Whether a connection's request is coming in at a pace that marks it as progressing, judged
// over its recent bytes: over windows of a second, a connection is progressing as soon as the
// window holds a second's worth at `bytesPerSecond`, and stays so while each window it is judged
// on brought that pace over its length; a window that brought less makes it slow again. Judged
// only when a window has passed (at a read or at its connection's timer), so that a pause of a
// moment costs nothing, and a pause of a window costs its standing. Bytes read as a window ends
// count for it: what came in time and waited unread is not held against the client.
class PaceGauge {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kWindow = std::chrono::seconds(1);

    explicit PaceGauge(double bytesPerSecond = 0) : bytesPerSecond_(bytesPerSecond) {}

    // A new window from now, slow until its bytes say otherwise.
    void start(Clock::time_point now) {
        windowStart_ = now;
        bytes_ = 0;
        progressing_ = false;
    }
    // Bytes came at `now`; whether the connection is progressing.
    bool took(size_t bytes, Clock::time_point now) {
        bytes_ += bytes;
        if (now - windowStart_ >= kWindow) return judge(now);
        if (static_cast<double>(bytes_) >= bytesPerSecond_ * std::chrono::duration<double>(kWindow).count())
            progressing_ = true;
        return progressing_;
    }
    // Once the window has passed, judges it and begins the next; whether progressing.
    bool judge(Clock::time_point now) {
        if (now - windowStart_ < kWindow) return progressing_;
        const double seconds = std::chrono::duration<double>(now - windowStart_).count();
        progressing_ = static_cast<double>(bytes_) >= bytesPerSecond_ * seconds;
        windowStart_ = now;
        bytes_ = 0;
        return progressing_;
    }
    bool progressing() const { return progressing_; }
    Clock::time_point windowEnd() const { return windowStart_ + kWindow; }

private:
    double bytesPerSecond_;
    Clock::time_point windowStart_{};
    size_t bytes_ = 0;
    bool progressing_ = false;
};

}  // namespace tovan::service::detail
