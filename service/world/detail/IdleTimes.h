#pragma once
#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <utility>

namespace tovan::service::detail {

// When things were last used (or when a time of their own began, as a forced-out login's day),
// so that what has been idle too long can be let go without a walk over all of them: the keys stand in one queue ordered by their last use, each key once
// however often it is touched, forgotten and touched again (a use moves it to the back); a sweep
// looks only at the front and lets go of the keys idle past the limit. Times come from a clock
// that does not go back.
class IdleTimes {
public:
    void touch(const std::string& key, double now) {
        auto [it, added] = lastUse_.try_emplace(key);
        if (added) {
            it->second.place = order_.insert(order_.end(), {now, &it->first});
        } else {
            order_.splice(order_.end(), order_, it->second.place);
            it->second.place->first = now;
        }
    }
    // Whether the key is unknown or idle past the limit.
    bool idle(const std::string& key, double now, double limit) const {
        auto it = lastUse_.find(key);
        return it == lastUse_.end() || now - it->second.place->first >= limit;
    }
    // Calls drop(key) for each key let go.
    template <class Drop>
    void sweep(double now, double limit, Drop drop) {
        while (!order_.empty() && now - order_.front().first >= limit) {
            auto it = lastUse_.find(*order_.front().second);
            std::string key = it->first;
            order_.pop_front();
            lastUse_.erase(it);
            drop(key);
        }
    }
    // Lets go of the key now.
    void forget(const std::string& key) {
        auto it = lastUse_.find(key);
        if (it == lastUse_.end()) return;
        order_.erase(it->second.place);
        lastUse_.erase(it);
    }
    bool has(const std::string& key) const { return lastUse_.count(key) != 0; }
    size_t size() const { return lastUse_.size(); }
    // The queue's length: the keys' count, each queued once.
    size_t queued() const { return order_.size(); }
    // What the keys and their places take, about: for the tests that count what is held.
    size_t bytes() const {
        size_t total = 0;
        for (const auto& [key, entry] : lastUse_) total += key.capacity() + kEntryBytes;
        return total;
    }

private:
    using Order = std::list<std::pair<double, const std::string*>>;
    struct Entry {
        Order::iterator place;
    };
    // A map node and a list node, each with its links and allocation.
    static constexpr size_t kEntryBytes = sizeof(std::string) + sizeof(Entry) + sizeof(Order::value_type) + 8 * sizeof(void*);
    std::map<std::string, Entry> lastUse_;
    Order order_;
};

}  // namespace tovan::service::detail
