#pragma once
#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace tovan::service::detail {

// What one kind of holding made without a login (a channel that gave no token, a registration
// start) takes per client address and in all, so that time is not its only bound. A client past
// its share lets go of its own oldest, so one client cannot shut others out; past the total,
// nothing new is taken (the share is well below it). Not thread-safe: its owner's lock guards it.
class ClientShares {
public:
    struct Caps {
        size_t perClient = 0;
        size_t total = 0;
    };
    explicit ClientShares(Caps caps) : caps_(caps) {}
    void setCaps(Caps caps) { caps_ = caps; }
    Caps caps() const { return caps_; }

    // Whether a new key of the client can be held: within the total, or in the place of the
    // client's own oldest.
    bool admits(const std::string& key, const std::string& client) const {
        if (clientOf_.count(key) || clientOf_.size() < caps_.total) return true;
        auto keys = byClient_.find(client);
        return keys != byClient_.end() && keys->second.size() >= caps_.perClient;
    }
    // Holds the key for the client, as its newest (a key held already moves there). The client's
    // oldest key past its share, which the caller lets go; none when within it.
    std::optional<std::string> add(const std::string& key, const std::string& client) {
        remove(key);
        auto& keys = byClient_[client];
        keys.push_back(key);
        clientOf_[key] = client;
        if (keys.size() <= caps_.perClient) return std::nullopt;
        std::string oldest = keys.front();
        remove(oldest);
        return oldest;
    }
    void remove(const std::string& key) {
        auto held = clientOf_.find(key);
        if (held == clientOf_.end()) return;
        auto keys = byClient_.find(held->second);
        keys->second.erase(std::find(keys->second.begin(), keys->second.end(), key));
        if (keys->second.empty()) byClient_.erase(keys);
        clientOf_.erase(held);
    }
    size_t size() const { return clientOf_.size(); }
    size_t clients() const { return byClient_.size(); }

private:
    Caps caps_;
    std::map<std::string, std::string> clientOf_;              // key -> client
    std::map<std::string, std::deque<std::string>> byClient_;  // client -> keys, oldest first
};

}  // namespace tovan::service::detail
