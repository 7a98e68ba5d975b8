#pragma once
#include <deque>
#include <map>
#include <string>
#include <utility>

namespace tovan::service::detail {

// When things were last used, so that what has been idle too long can be let go without a
// walk over all of them: each key is queued once, at its first use; a sweep looks only at the
// front of the queue, lets go of the keys idle past the limit and queues the others again at
// their last use. Every key idle past the limit is gone within twice the limit.
class IdleTimes {
public:
    void touch(const std::string& key, double now) {
        auto [it, added] = lastUse_.try_emplace(key, now);
        if (added) order_.emplace_back(now, key);
        else it->second = now;
    }
    // Whether the key is unknown or idle past the limit.
    bool idle(const std::string& key, double now, double limit) const {
        auto it = lastUse_.find(key);
        return it == lastUse_.end() || now - it->second >= limit;
    }
    // Calls drop(key) for each key let go.
    template <class Drop>
    void sweep(double now, double limit, Drop drop) {
        while (!order_.empty() && now - order_.front().first >= limit) {
            std::string key = std::move(order_.front().second);
            order_.pop_front();
            auto it = lastUse_.find(key);
            if (it == lastUse_.end()) continue;
            if (now - it->second >= limit) {
                lastUse_.erase(it);
                drop(key);
            } else {
                order_.emplace_back(it->second, std::move(key));
            }
        }
    }
    // Lets go of the key now (its queued place is skipped when the sweep reaches it).
    void forget(const std::string& key) { lastUse_.erase(key); }
    size_t size() const { return lastUse_.size(); }

private:
    std::map<std::string, double> lastUse_;
    std::deque<std::pair<double, std::string>> order_;
};

}  // namespace tovan::service::detail
