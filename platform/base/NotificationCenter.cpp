#include "platform/base/NotificationCenter.h"

#include <algorithm>

#include "platform/base/ProcessState.h"

namespace plat {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Kept for the whole process so that references stay valid; a reset drops the observers.
    static NotificationCenter* center = new NotificationCenter();
    static std::mutex registration;
    static bool registered = false;
    std::lock_guard lock(registration);
    if (!registered) {
        registered = true;
        ProcessState::registerReset([] {
            std::vector<Entry> dropped;
            {
                std::lock_guard l(center->mutex_);
                dropped.swap(center->entries_);
            }
            std::lock_guard r(registration);
            registered = false;
        });
    }
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* owner, const std::string& name, Handler handler,
                                                          const void* sender) {
    std::lock_guard lock(mutex_);
    const Token token = next_++;
    entries_.push_back(Entry{token, owner, name, sender, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::removeWhere(const std::function<bool(const Entry&)>& matches) {
    // Declared before the lock: the removed handlers (and what they captured) die after it is released.
    std::vector<Entry> dropped;
    std::lock_guard lock(mutex_);
    auto it = std::stable_partition(entries_.begin(), entries_.end(), [&](const Entry& e) { return !matches(e); });
    dropped.assign(std::make_move_iterator(it), std::make_move_iterator(entries_.end()));
    entries_.erase(it, entries_.end());
}

void NotificationCenter::removeObserver(Token token) { removeWhere([&](const Entry& e) { return e.token == token; }); }

void NotificationCenter::removeObserver(const void* owner) {
    removeWhere([&](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    removeWhere([&](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::post(const std::string& name, const void* object, Json userInfo) {
    post(Notification{name, object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::pair<Token, std::shared_ptr<Handler>>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_) {
            if (!e.name.empty() && e.name != notification.name) continue;
            if (e.sender != nullptr && e.sender != notification.object) continue;
            targets.emplace_back(e.token, e.handler);
        }
    }
    for (auto& target : targets) {
        // Not a structured binding: clang 14 refuses to capture one in a lambda.
        const Token token = target.first;
        {
            std::lock_guard lock(mutex_);
            const bool stillThere = std::any_of(entries_.begin(), entries_.end(),
                                                [&](const Entry& e) { return e.token == token; });
            if (!stillThere) continue;
        }
        (*target.second)(notification);
    }
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }));
}

}  // namespace plat
