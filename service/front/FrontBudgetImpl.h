#pragma once
// The budget's members, for FrontBudget.cpp and for tests that rank by a policy of their own.
#include <algorithm>
#include <utility>

#include "service/front/FrontBudget.h"

namespace tovan::service::detail {

template <class R>
BasicFrontBudget<R>::Place::Place(Place&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), client_(std::move(other.client_)), number_(other.number_),
      held_(std::exchange(other.held_, 0)) {}

template <class R>
BasicFrontBudget<R>::Place::~Place() {
    if (budget_) budget_->leave(client_, number_, held_);
}

template <class R>
bool BasicFrontBudget<R>::Place::hold(size_t bytes, bool whollyIn, std::vector<uint64_t>* evicted, Clock::time_point now) {
    if (!budget_ || bytes == held_) return budget_ != nullptr;
    if (!budget_->change(client_, number_, held_, bytes, whollyIn, evicted, now)) return false;
    held_ = bytes;
    return true;
}

template <class R>
void BasicFrontBudget<R>::Place::took(size_t bytes, Clock::time_point now) {
    if (budget_ && bytes > 0) budget_->took(client_, number_, bytes, now);
}

template <class R>
bool BasicFrontBudget<R>::Place::reach(Progress progress, Clock::time_point now) {
    return budget_ && budget_->reach(client_, number_, progress, now);
}

template <class R>
bool BasicFrontBudget<R>::Place::firstByte(std::vector<uint64_t>* evicted, Clock::time_point now) {
    return budget_ && budget_->open(client_, number_, false, evicted, now);
}

template <class R>
bool BasicFrontBudget<R>::Place::openTls(std::vector<uint64_t>* evicted, Clock::time_point now) {
    return budget_ && budget_->open(client_, number_, true, evicted, now);
}

template <class R>
void BasicFrontBudget<R>::Place::closeTls() {
    if (budget_) budget_->closeTls(client_, number_);
}

template <class R>
void BasicFrontBudget<R>::unfile(Client& client, uint64_t number, const Entry& place) {
    for (int t = 0; t < kTotals; ++t)
        if (place.in(Total(t))) client.queue[t].erase(keyOf(place.rank, number));
}

template <class R>
void BasicFrontBudget<R>::refile(Client& client, uint64_t number, const Entry& place) {
    for (int t = 0; t < kTotals; ++t)
        if (place.in(Total(t))) client.queue[t].insert(keyOf(place.rank, number));
}

template <class R>
typename BasicFrontBudget<R>::Key BasicFrontBudget<R>::lowestOf(const Client& client, Total total) const {
    const Key& lowest = *client.queue[total].begin();
    return {R::weighed(lowest.first, client.held(total)), lowest.second};
}

template <class R>
void BasicFrontBudget<R>::unindex(typename Clients::iterator client) {
    for (int t = 0; t < kIndexed; ++t)
        if (!client->second.queue[t].empty()) index_[t].erase(lowestOf(client->second, Total(t)));
}

template <class R>
void BasicFrontBudget<R>::index(typename Clients::iterator client) {
    for (int t = 0; t < kIndexed; ++t)
        if (!client->second.queue[t].empty()) index_[t].emplace(lowestOf(client->second, Total(t)), client);
}

template <class R>
void BasicFrontBudget<R>::schedule(uint64_t number, const Entry& place) {
    if (place.standing == Standing::GivesWay) due_.emplace(place.since + R::kWindow * (place.windows + 1), number);
}

template <class R>
void BasicFrontBudget<R>::unschedule(uint64_t number, const Entry& place) {
    if (place.standing == Standing::GivesWay) due_.erase({place.since + R::kWindow * (place.windows + 1), number});
}

template <class R>
template <class Change>
void BasicFrontBudget<R>::rearrange(typename Clients::iterator client, uint64_t number, Entry& place, Change change) {
    unindex(client);
    unfile(client->second, number, place);
    unschedule(number, place);
    change(place);
    refile(client->second, number, place);
    schedule(number, place);
    index(client);
}

template <class R>
void BasicFrontBudget<R>::giveBack(Client& client, size_t bytes) {
    const size_t less = std::min(bytes, std::min(client.bytes, used_));
    client.bytes -= less;
    used_ -= less;
}

template <class R>
void BasicFrontBudget<R>::judge(typename Clients::iterator client, uint64_t number, Clock::time_point now) {
    const auto it = client->second.places.find(number);
    if (it == client->second.places.end()) return;
    Entry& place = it->second;
    if (now < place.since) return;
    const auto windows = static_cast<uint64_t>((now - place.since) / R::kWindow);
    if (windows <= place.windows) return;
    if (place.standing != Standing::GivesWay) {
        place.windows = windows;
        return;
    }
    rearrange(client, number, place, [&](Entry& e) {
        e.windows = windows;
        e.rank = 1 + R::worth(e.delivered, e.windows, e.progress);
    });
}

template <class R>
void BasicFrontBudget<R>::judgeDue(Clock::time_point now) {
    while (!due_.empty() && due_.begin()->first <= now) {
        const uint64_t number = due_.begin()->second;
        const auto whose = whose_.find(number);
        if (whose == whose_.end()) {
            due_.erase(due_.begin());
            continue;
        }
        const auto before = *due_.begin();
        judge(whose->second, number, now);
        // A place judged moves on to its next second; one that did not is not due again.
        if (!due_.empty() && *due_.begin() == before) due_.erase(due_.begin());
    }
}

template <class R>
std::optional<typename BasicFrontBudget<R>::Choice> BasicFrontBudget<R>::choose(Total total,
                                                                               typename Clients::iterator newcomer,
                                                                               uint64_t rank) const {
    std::optional<Key> best;
    typename Clients::iterator whose{};
    // Among an address's own places its weight changes nothing: their ranks decide.
    const auto& own = newcomer->second.queue[total];
    if (!own.empty() && mayGoFor(own.begin()->first, rank)) {
        best = lowestOf(newcomer->second, total);
        whose = newcomer;
    }
    // Another address's lowest is weighed by what that address holds there, and the newcomer as
    // a place of its own address is, by what its address holds there now. Of other addresses only
    // the lowest can go: any after it counts for more.
    auto other = index_[total].begin();
    if (other != index_[total].end() && other->second == newcomer) ++other;
    if (other != index_[total].end() && mayGoFor(other->first.first, R::weighed(rank, newcomer->second.held(total))) &&
        (!best || other->first < *best)) {
        best = other->first;
        whose = other->second;
    }
    if (!best) return std::nullopt;
    return Choice{whose, numberOf(*whose->second.queue[total].begin())};
}

template <class R>
std::optional<typename BasicFrontBudget<R>::Place> BasicFrontBudget<R>::admit(const std::string& client,
                                                                               std::vector<uint64_t>* evicted,
                                                                               Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto entry = clients_.try_emplace(client).first;
    // Past its share a newcomer waits beside its address's places until its first byte, when it
    // is judged with what it sent; those that have sent nothing are bounded by as many again.
    const bool atShare = entry->second.connections >= connectionsInAll();
    if (atShare || connections_ >= limits_.totalConnections) {
        judgeDue(now);
        const auto& queue = entry->second.queue[kAll];
        // The newcomer has sent nothing: it counts as a fresh place, its credit for its first
        // second, at a total weighed by its address's holding there.
        const uint64_t fresh = 1 + R::worth(0, 0, Progress::Silent);
        std::optional<Choice> chosen;
        if (!atShare) {
            chosen = choose(kAll, entry, fresh);
        } else if (!queue.empty() && mayGoFor(queue.begin()->first, fresh)) {
            chosen = Choice{entry, numberOf(*queue.begin())};
        }
        if (!chosen) {
            forgetIfEmpty(entry);
            return std::nullopt;
        }
        evict(chosen->whose, chosen->number, evicted);
        if (chosen->whose != entry) forgetIfEmpty(chosen->whose);
    }
    const uint64_t number = nextNumber_++;
    unindex(entry);
    ++entry->second.connections;
    Entry place;
    place.since = now;
    place.rank = 1 + R::worth(0, 0, Progress::Silent);
    entry->second.places.emplace(number, place);
    index(entry);
    whose_.emplace(number, entry);
    ++connections_;
    return Place(this, client, number);
}

template <class R>
void BasicFrontBudget<R>::evict(typename Clients::iterator client, uint64_t number, std::vector<uint64_t>* evicted) {
    Client& c = client->second;
    const auto place = c.places.find(number);
    if (place != c.places.end()) giveBack(c, place->second.held);
    unindex(client);
    uncount(c, number);
    index(client);
    evicted_.insert(number);
    if (evicted) evicted->push_back(number);
}

template <class R>
void BasicFrontBudget<R>::uncount(Client& client, uint64_t number) {
    const auto place = client.places.find(number);
    if (place == client.places.end()) return;
    unfile(client, number, place->second);
    unschedule(number, place->second);
    if (place->second.tls) {
        if (client.tls > 0) --client.tls;
        if (tls_ > 0) --tls_;
    }
    if (place->second.sent && client.sent > 0) --client.sent;
    client.places.erase(place);
    whose_.erase(number);
    if (client.connections > 0) --client.connections;
    if (connections_ > 0) --connections_;
}

template <class R>
bool BasicFrontBudget<R>::open(const std::string& client, uint64_t number, bool tls, std::vector<uint64_t>* evicted,
                               Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end() || evicted_.count(number)) return false;
    if (it->second.places.find(number) == it->second.places.end()) return false;
    judge(it, number, now);
    Client& c = it->second;
    Entry& place = c.places.find(number)->second;
    if (place.tls || (place.sent && !tls)) return true;
    const bool atShare = !place.sent && c.sent >= limits_.clientConnections;
    const bool atTls = tls && tls_ >= limits_.tlsConnections;
    if (atShare || atTls) judgeDue(now);
    // This one counts as it is ranked now, with what its client has sent already (a whole
    // ClientHello), and a connection silent for seconds before its first byte has earned less
    // than a newcomer. It is never chosen itself: it is not yet counted where it is judged.
    const uint64_t rank = R::kFirstByteAtItsWorth ? place.rank : 1 + R::worth(0, 0, Progress::Silent);
    // At its address's share, its address's lowest past its first byte goes, if it counts for no
    // more than this one; of places ranked alike, the one that held its place longest.
    std::optional<uint64_t> atItsShare;
    if (atShare) {
        const auto& queue = c.queue[kSent];
        if (queue.empty() || !mayGoFor(queue.begin()->first, rank)) return false;
        atItsShare = numberOf(*queue.begin());
    }
    // At the total of those with TLS state, unless the one going at the share held TLS state.
    std::optional<Choice> atTotal;
    if (atTls && !(atItsShare && c.places.at(*atItsShare).tls)) {
        atTotal = choose(kTls, it, rank);
        if (!atTotal) return false;
    }
    if (atItsShare) evict(it, *atItsShare, evicted);
    if (atTotal) {
        evict(atTotal->whose, atTotal->number, evicted);
        if (atTotal->whose != it) forgetIfEmpty(atTotal->whose);
    }
    rearrange(it, number, place, [&](Entry& e) {
        if (tls) {
            e.tls = true;
            ++c.tls;
        }
        if (!e.sent) {
            e.sent = true;
            ++c.sent;
        }
    });
    if (tls) ++tls_;
    return true;
}

template <class R>
void BasicFrontBudget<R>::closeTls(const std::string& client, uint64_t number) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end()) return;
    const auto place = it->second.places.find(number);
    if (place == it->second.places.end() || !place->second.tls) return;
    rearrange(it, number, place->second, [&](Entry& e) {
        e.tls = false;
        if (it->second.tls > 0) --it->second.tls;
    });
    if (tls_ > 0) --tls_;
}

template <class R>
void BasicFrontBudget<R>::forgetIfEmpty(typename Clients::iterator client) {
    if (client->second.connections == 0 && client->second.bytes == 0) {
        unindex(client);
        clients_.erase(client);
    }
}

template <class R>
void BasicFrontBudget<R>::took(const std::string& client, uint64_t number, size_t bytes, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end()) return;
    // The seconds that ended before these bytes are judged first; the bytes count at once, so
    // that a client sending more than a newcomer's hello ranks above it from its first second.
    judge(it, number, now);
    const auto place = it->second.places.find(number);
    if (place == it->second.places.end()) return;
    Entry& entry = place->second;
    if (entry.standing != Standing::GivesWay) {
        entry.delivered += bytes;
        return;
    }
    rearrange(it, number, entry, [&](Entry& e) {
        e.delivered += bytes;
        e.rank = 1 + R::worth(e.delivered, e.windows, e.progress);
    });
}

template <class R>
bool BasicFrontBudget<R>::reach(const std::string& client, uint64_t number, Progress progress, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end() || evicted_.count(number)) return false;
    Client& c = it->second;
    if (c.places.find(number) == c.places.end()) return false;
    judge(it, number, now);
    rearrange(it, number, c.places.find(number)->second, [&](Entry& e) {
        e.progress = progress;
        e.standing = R::standingOf(progress);
        if (e.standing == Standing::GivesWayFirst) {
            e.rank = 0;
        } else if (e.standing == Standing::GivesWay) {
            e.rank = 1 + R::worth(e.delivered, e.windows, progress);
        }
    });
    return true;
}

template <class R>
bool BasicFrontBudget<R>::change(const std::string& client, uint64_t number, size_t from, size_t to, bool whollyIn,
                                 std::vector<uint64_t>* evicted, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    // A place given to a newcomer gave its bytes with it: it takes no more, and gives back none.
    if (it == clients_.end() || evicted_.count(number)) return to < from;
    Client& entry = it->second;
    const auto place = entry.places.find(number);
    if (to < from) {
        giveBack(entry, from - to);
    } else {
        const size_t more = to - from;
        if (!makeRoom(it, number, more, whollyIn, whollyIn && to <= limits_.smallRequestBytes, evicted, now)) return false;
        entry.bytes += more;
        used_ += more;
    }
    if (place != entry.places.end()) rearrange(it, number, place->second, [&](Entry& e) { e.held = to; });
    return true;
}

template <class R>
bool BasicFrontBudget<R>::makeRoom(typename Clients::iterator it, uint64_t number, size_t more, bool whollyIn,
                                   bool mayUseKept, std::vector<uint64_t>* evicted, Clock::time_point now) {
    Client& entry = it->second;
    const size_t limit = mayUseKept ? limits_.totalBytes : limits_.totalBytes - std::min(limits_.keptBytes, limits_.totalBytes);
    size_t freedShare = 0, freedTotal = 0;
    const auto fitsShare = [&] {
        const size_t held = entry.bytes - freedShare;
        return held <= limits_.clientBytes && more <= limits_.clientBytes - held;
    };
    const auto fitsTotal = [&] {
        const size_t held = used_ - freedTotal;
        return held <= limit && more <= limit - held;
    };
    if (fitsShare() && fitsTotal()) return true;
    const auto self = entry.places.find(number);
    if (!R::kBytesGiveWay || self == entry.places.end()) return false;
    judgeDue(now);
    judge(it, number, now);
    // Those ranked below this one give their bytes, as far as that makes room: at its address's
    // share its own, then at the total the lowest of any address, as their holdings weigh them. A
    // request wholly in (its last bytes this hold's, before its connection says so) ranks above
    // every place that gives way.
    const bool keeps = whollyIn || self->second.standing == Standing::Keeps;
    const uint64_t rank = self->second.rank;
    const uint64_t weighed = R::weighed(rank, entry.connections);
    const auto below = [&](uint64_t otherRank, uint64_t otherWeighed, bool sameAddress) {
        return keeps || (sameAddress ? otherRank < rank : otherWeighed < weighed);
    };
    std::vector<std::pair<typename Clients::iterator, uint64_t>> giving;
    std::set<uint64_t> chosen;
    for (auto next = entry.queue[kBytes].begin(); !fitsShare(); ++next) {
        if (next == entry.queue[kBytes].end() || !below(next->first, 0, true)) return false;
        const uint64_t n = numberOf(*next);
        if (n == number) continue;
        const size_t held = entry.places.at(n).held;
        giving.emplace_back(it, n);
        chosen.insert(n);
        freedShare += held;
        freedTotal += held;
    }
    // The places holding bytes in the order they give way: the addresses' own queues merged, each
    // address entering once its lowest place is the lowest left.
    struct Cursor {
        Key key;
        typename Clients::iterator whose;
        typename std::set<Key>::const_iterator at;
    };
    const auto later = [](const Cursor& a, const Cursor& b) { return b.key < a.key; };
    std::vector<Cursor> heap;
    auto nextAddress = index_[kBytes].begin();
    const auto enterNext = [&] {
        if (nextAddress == index_[kBytes].end()) return;
        heap.push_back({nextAddress->first, nextAddress->second, nextAddress->second->second.queue[kBytes].begin()});
        std::push_heap(heap.begin(), heap.end(), later);
        ++nextAddress;
    };
    enterNext();
    while (!fitsTotal()) {
        if (heap.empty()) return false;
        std::pop_heap(heap.begin(), heap.end(), later);
        const Cursor cursor = heap.back();
        heap.pop_back();
        const Client& whose = cursor.whose->second;
        if (cursor.at == whose.queue[kBytes].begin()) enterNext();
        if (const auto after = std::next(cursor.at); after != whose.queue[kBytes].end()) {
            heap.push_back({Key{R::weighed(after->first, whose.connections), after->second}, cursor.whose, after});
            std::push_heap(heap.begin(), heap.end(), later);
        }
        if (!below(cursor.at->first, cursor.key.first, cursor.whose == it)) return false;
        const uint64_t n = numberOf(*cursor.at);
        if (n == number || chosen.count(n)) continue;
        giving.emplace_back(cursor.whose, n);
        chosen.insert(n);
        freedTotal += whose.places.at(n).held;
        if (cursor.whose == it) freedShare += whose.places.at(n).held;
    }
    for (const auto& [whose, n] : giving) {
        evict(whose, n, evicted);
        if (whose != it) forgetIfEmpty(whose);
    }
    return true;
}

template <class R>
void BasicFrontBudget<R>::leave(const std::string& client, uint64_t number, size_t held) {
    std::lock_guard lock(mutex_);
    const bool wasEvicted = evicted_.erase(number) != 0;
    const auto it = clients_.find(client);
    if (it == clients_.end()) return;
    Client& c = it->second;
    if (!wasEvicted) {
        giveBack(c, held);
        unindex(it);
        uncount(c, number);
        index(it);
    }
    forgetIfEmpty(it);
}

template <class R>
size_t BasicFrontBudget<R>::used() const {
    std::lock_guard lock(mutex_);
    return used_;
}

template <class R>
size_t BasicFrontBudget<R>::clientsHeld() const {
    std::lock_guard lock(mutex_);
    size_t held = 0;
    for (const auto& [name, client] : clients_)
        if (client.connections > 0) ++held;
    return held;
}

template <class R>
size_t BasicFrontBudget<R>::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

template <class R>
size_t BasicFrontBudget<R>::tlsConnections() const {
    std::lock_guard lock(mutex_);
    return tls_;
}

}  // namespace tovan::service::detail
