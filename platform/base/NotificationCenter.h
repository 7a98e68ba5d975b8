#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace plat {

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, compared by identity only
    Json userInfo;                 // null when there is none
    // User information that is no JSON value (an event object, a record), by key; read with
    // std::any_cast to the type the poster documents.
    std::map<std::string, std::any> objects = {};
};

// The in-process notification centre. Observers run synchronously on the posting thread,
// in the order they were added. Removing an observer while a post runs takes effect for the
// rest of that post.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = uint64_t;

    static NotificationCenter& defaultCenter();

    // owner groups observers for removeObserver(owner); sender, when set, filters by object.
    Token addObserver(const void* owner, const std::string& name, Handler handler,
                      const void* sender = nullptr);
    void removeObserver(Token token);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);

    void post(const std::string& name, const void* object = nullptr, Json userInfo = nullptr);
    void post(const Notification& notification);

    size_t observerCount(const std::string& name) const;

private:
    struct Entry {
        Token token;
        const void* owner;
        std::string name;
        const void* sender;
        std::shared_ptr<Handler> handler;
    };
    void removeWhere(const std::function<bool(const Entry&)>& matches);
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    Token next_ = 1;
};

}  // namespace plat
