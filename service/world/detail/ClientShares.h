#pragma once
#include <algorithm>
#include <cstddef>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tovan::service::detail {

// What one kind of holding made without a login (a channel no login owns, a registration start,
// a card page) takes per client address and in all, so that time is not its only bound.
//
// Every local process shares the app's address (127.0.0.1), so neither cap may shut the app out:
// - past its share, an address lets go of its own least recently used entry among those idle
//   for kYoungSeconds or more: the app's channel, opened a moment ago and about to give its
//   token, outlives a flood from its own address. When every entry of the address is younger
//   than that, the newcomer is still taken, beyond the share: refusing it would hand each freed
//   place to whoever asks fastest (the flood, not the app), and letting the address's oldest
//   young entry go would let a flood of one share's worth within the app's own round undo it.
//   What the address holds beyond its share is what it made within those seconds, and the
//   total bounds it all the same;
// - past the total, the address that holds the most lets go of its least recently used entry:
//   never the newcomer, so a crowd of addresses cannot keep a newcomer out.
// Nothing is ever refused, and the entries never number more than the total. Each step is a
// lookup in an index, not a walk. Times come from a clock that does not go back. Not
// thread-safe: its owner's lock guards it.
class ClientShares {
public:
    struct Caps {
        size_t perClient = 0;
        size_t total = 0;
    };
    // How long an entry is spared from its own address's share after its last use.
    static constexpr double kYoungSeconds = 5;

    explicit ClientShares(Caps caps) { setCaps(caps); }
    // A share or a total of none would keep nothing: both are at least one. Entries held past
    // smaller caps go as new ones come.
    void setCaps(Caps caps) { caps_ = {std::max<size_t>(caps.perClient, 1), std::max<size_t>(caps.total, 1)}; }
    Caps caps() const { return caps_; }

    // Holds the key for the client, used now, as its newest (a key held already moves there and
    // to this client). Returns the keys let go to make room, which the caller lets go too; the
    // new key is never among them.
    std::vector<std::string> add(const std::string& key, const std::string& client, double now) {
        remove(key);
        std::vector<std::string> gone;
        auto own = byClient_.find(client);
        while (own != byClient_.end() && own->second.size() >= caps_.perClient &&
               now - own->second.front().first >= kYoungSeconds) {
            gone.push_back(own->second.front().second);
            own = letGo(own);
        }
        while (entries_.size() >= caps_.total) {
            auto biggest = byClient_.find(bySize_.rbegin()->second);
            gone.push_back(biggest->second.front().second);
            letGo(biggest);
        }
        auto& queue = byClient_[client];
        resized(client, queue.size(), queue.size() + 1);
        queue.emplace_back(now, key);
        entries_.emplace(key, Held{client, std::prev(queue.end())});
        return gone;
    }
    // A use of a key held: it moves to its client's newest, and counts as young again.
    void touch(const std::string& key, double now) {
        auto held = entries_.find(key);
        if (held == entries_.end()) return;
        auto& queue = byClient_.find(held->second.client)->second;
        queue.splice(queue.end(), queue, held->second.place);
        held->second.place->first = now;
    }
    void remove(const std::string& key) {
        auto held = entries_.find(key);
        if (held == entries_.end()) return;
        auto queue = byClient_.find(held->second.client);
        resized(queue->first, queue->second.size(), queue->second.size() - 1);
        queue->second.erase(held->second.place);
        if (queue->second.empty()) byClient_.erase(queue);
        entries_.erase(held);
    }
    bool holds(const std::string& key) const { return entries_.count(key) != 0; }
    size_t size() const { return entries_.size(); }
    size_t clients() const { return byClient_.size(); }
    size_t heldBy(const std::string& client) const {
        auto queue = byClient_.find(client);
        return queue == byClient_.end() ? 0 : queue->second.size();
    }

    // What the entries and their indexes take, about: for the tests that count what is held.
    size_t bytes() const {
        // A map node, a list node and a set node, each with its links and allocation.
        constexpr size_t kLinks = 8 * sizeof(void*);
        size_t total = 0;
        for (const auto& [key, held] : entries_)
            total += 2 * (key.capacity() + sizeof(std::string)) + held.client.capacity() + sizeof(Held) + sizeof(double) + 2 * kLinks;
        for (const auto& [client, queue] : byClient_)
            total += 2 * (client.capacity() + sizeof(std::string)) + sizeof(Queue) + sizeof(size_t) + 2 * kLinks;
        return total;
    }

private:
    using Queue = std::list<std::pair<double, std::string>>;  // last use and key, least recent first
    struct Held {
        std::string client;
        Queue::iterator place;
    };
    // Lets go of the client's least recently used key; the client's queue after it, or the end
    // once the client holds none.
    std::map<std::string, Queue>::iterator letGo(std::map<std::string, Queue>::iterator queue) {
        const std::string key = queue->second.front().second;
        const std::string client = queue->first;
        remove(key);
        return byClient_.find(client);
    }
    void resized(const std::string& client, size_t from, size_t to) {
        if (from) bySize_.erase({from, client});
        if (to) bySize_.emplace(to, client);
    }

    Caps caps_;
    std::map<std::string, Held> entries_;   // key -> its client and place
    std::map<std::string, Queue> byClient_;  // client -> its keys
    std::set<std::pair<size_t, std::string>> bySize_;  // (count, client): the biggest holder last
};

}  // namespace tovan::service::detail
