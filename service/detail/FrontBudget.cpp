#include "service/detail/FrontBudget.h"

#include <algorithm>
#include <utility>

namespace tovan::service::detail {

FrontBudget::Place::Place(Place&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), client_(std::move(other.client_)), number_(other.number_),
      held_(std::exchange(other.held_, 0)) {}

FrontBudget::Place::~Place() {
    if (budget_) budget_->leave(client_, number_, held_);
}

bool FrontBudget::Place::hold(size_t bytes, bool whollyIn) {
    if (!budget_ || bytes == held_) return budget_ != nullptr;
    if (!budget_->change(client_, number_, held_, bytes, whollyIn)) return false;
    held_ = bytes;
    return true;
}

bool FrontBudget::Place::reach(Progress progress, Pace pace) {
    return budget_ && budget_->reach(client_, number_, progress, pace);
}

bool FrontBudget::Place::openTls(std::vector<uint64_t>* evicted) {
    return budget_ && budget_->openTls(client_, number_, evicted);
}

void FrontBudget::Place::closeTls() {
    if (budget_) budget_->closeTls(client_, number_);
}

void FrontBudget::Client::unfile(uint64_t number, const Entry& place) {
    if (place.kind == Kind::Keeps) return;
    all.of(place.kind).erase({place.age, number});
    if (place.tls) withTls.of(place.kind).erase({place.age, number});
}

void FrontBudget::Client::refile(uint64_t number, const Entry& place) {
    if (place.kind == Kind::Keeps) return;
    all.of(place.kind).insert({place.age, number});
    if (place.tls) withTls.of(place.kind).insert({place.age, number});
}

std::optional<FrontBudget::Place> FrontBudget::admit(const std::string& client, std::vector<uint64_t>* evicted) {
    std::lock_guard lock(mutex_);
    auto entry = clients_.try_emplace(client).first;
    if (entry->second.connections >= limits_.clientConnections) {
        if (!entry->second.all.yields()) {
            forgetIfEmpty(entry);
            return std::nullopt;
        }
        evict(entry, entry->second.all.next().second, evicted);
    } else if (connections_ >= limits_.totalConnections) {
        const auto chosen = chooseAtTotal(false);
        if (!chosen) {
            forgetIfEmpty(entry);
            return std::nullopt;
        }
        evict(chosen->first, chosen->second, evicted);
        if (chosen->first != entry) forgetIfEmpty(chosen->first);
    }
    const uint64_t number = nextNumber_++;
    unindex(entry);
    ++entry->second.connections;
    entry->second.places.emplace(number, Entry{number});
    index(entry);
    ++connections_;
    return Place(this, client, number);
}

std::optional<std::pair<FrontBudget::Clients::iterator, uint64_t>> FrontBudget::chooseAtTotal(bool tls) const {
    const Index& slow = tls ? slowTls_ : slow_;
    const Index& fast = tls ? fastTls_ : fast_;
    if (!slow.empty()) {
        const auto client = slow.rbegin()->second;
        return std::pair{client, (tls ? client->second.withTls : client->second.all).nextSlow().second};
    }
    if (!fast.empty()) {
        const auto client = fast.rbegin()->second;
        return std::pair{client, (tls ? client->second.withTls : client->second.all).nextFast().second};
    }
    return std::nullopt;
}

void FrontBudget::evict(Clients::iterator client, uint64_t number, std::vector<uint64_t>* evicted) {
    unindex(client);
    uncount(client->second, number);
    index(client);
    evicted_.insert(number);
    if (evicted) evicted->push_back(number);
}

void FrontBudget::uncount(Client& client, uint64_t number) {
    const auto place = client.places.find(number);
    if (place == client.places.end()) return;
    client.unfile(number, place->second);
    if (place->second.tls) {
        if (client.tls > 0) --client.tls;
        if (tls_ > 0) --tls_;
    }
    client.places.erase(place);
    if (client.connections > 0) --client.connections;
    if (connections_ > 0) --connections_;
}

bool FrontBudget::openTls(const std::string& client, uint64_t number, std::vector<uint64_t>* evicted) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end() || evicted_.count(number)) return false;
    const auto place = it->second.places.find(number);
    if (place == it->second.places.end()) return false;
    if (place->second.tls) return true;
    if (tls_ >= limits_.tlsConnections) {
        // Only places with TLS state are chosen: never this one.
        const auto chosen = chooseAtTotal(true);
        if (!chosen) return false;
        evict(chosen->first, chosen->second, evicted);
        if (chosen->first != it) forgetIfEmpty(chosen->first);
    }
    unindex(it);
    it->second.unfile(number, place->second);
    place->second.tls = true;
    it->second.refile(number, place->second);
    ++it->second.tls;
    index(it);
    ++tls_;
    return true;
}

void FrontBudget::closeTls(const std::string& client, uint64_t number) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end()) return;
    const auto place = it->second.places.find(number);
    if (place == it->second.places.end() || !place->second.tls) return;
    unindex(it);
    it->second.unfile(number, place->second);
    place->second.tls = false;
    it->second.refile(number, place->second);
    if (it->second.tls > 0) --it->second.tls;
    index(it);
    if (tls_ > 0) --tls_;
}

void FrontBudget::forgetIfEmpty(Clients::iterator client) {
    if (client->second.connections == 0 && client->second.bytes == 0) {
        unindex(client);
        clients_.erase(client);
    }
}

void FrontBudget::unindex(Clients::iterator client) {
    const Client& c = client->second;
    if (c.all.yieldsSlow()) slow_.erase({ranked(c.connections), tieOrder(c.all.nextSlow().first)});
    if (c.all.yieldsFast()) fast_.erase({ranked(c.connections), tieOrder(c.all.nextFast().first)});
    if (c.withTls.yieldsSlow()) slowTls_.erase({ranked(c.tls), tieOrder(c.withTls.nextSlow().first)});
    if (c.withTls.yieldsFast()) fastTls_.erase({ranked(c.tls), tieOrder(c.withTls.nextFast().first)});
}

void FrontBudget::index(Clients::iterator client) {
    const Client& c = client->second;
    if (c.all.yieldsSlow()) slow_.emplace(std::pair{ranked(c.connections), tieOrder(c.all.nextSlow().first)}, client);
    if (c.all.yieldsFast()) fast_.emplace(std::pair{ranked(c.connections), tieOrder(c.all.nextFast().first)}, client);
    if (c.withTls.yieldsSlow()) slowTls_.emplace(std::pair{ranked(c.tls), tieOrder(c.withTls.nextSlow().first)}, client);
    if (c.withTls.yieldsFast()) fastTls_.emplace(std::pair{ranked(c.tls), tieOrder(c.withTls.nextFast().first)}, client);
}

FrontBudget::Standing FrontBudget::standingOf(Progress progress) const {
    switch (progress) {
        case Progress::WhollyIn:
            return Standing::Keeps;
        case Progress::Answered:
            return Standing::GivesWayFirst;
        case Progress::Silent:
        case Progress::Handshake:
        case Progress::Head:
        case Progress::Body:
            break;
    }
    return Standing::GivesWay;
}

bool FrontBudget::reach(const std::string& client, uint64_t number, Progress progress, Pace pace) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end() || evicted_.count(number)) return false;
    Client& c = it->second;
    const auto place = c.places.find(number);
    if (place == c.places.end()) return false;
    const Standing standing = standingOf(progress);
    const Kind kind = standing == Standing::Keeps           ? Kind::Keeps
                      : standing == Standing::GivesWayFirst ? Kind::First
                      : paceOf(progress, pace) == Pace::Progressing ? Kind::Fast
                                                                      : Kind::Slow;
    unindex(it);
    c.unfile(number, place->second);
    // Into its class or out of it, its age there begins now.
    if ((place->second.kind == Kind::Fast) != (kind == Kind::Fast)) place->second.age = nextNumber_++;
    place->second.kind = kind;
    c.refile(number, place->second);
    index(it);
    return true;
}

bool FrontBudget::change(const std::string& client, uint64_t number, size_t from, size_t to, bool whollyIn) {
    std::lock_guard lock(mutex_);
    // A place given to a newcomer takes no more: its connection is being cut.
    const auto it = clients_.find(client);
    if (it == clients_.end()) return to < from;
    Client& entry = it->second;
    if (to < from) {
        const size_t less = std::min(from - to, std::min(entry.bytes, used_));
        entry.bytes -= less;
        used_ -= less;
        return true;
    }
    if (evicted_.count(number)) return false;
    const size_t more = to - from;
    const bool mayUseKept = whollyIn && to <= limits_.smallRequestBytes;
    const size_t limit = mayUseKept ? limits_.totalBytes : limits_.totalBytes - std::min(limits_.keptBytes, limits_.totalBytes);
    if (used_ > limit || more > limit - used_) return false;
    if (entry.bytes > limits_.clientBytes || more > limits_.clientBytes - entry.bytes) return false;
    entry.bytes += more;
    used_ += more;
    return true;
}

void FrontBudget::leave(const std::string& client, uint64_t number, size_t held) {
    std::lock_guard lock(mutex_);
    const bool wasEvicted = evicted_.erase(number) != 0;
    const auto it = clients_.find(client);
    if (it == clients_.end()) return;
    Client& c = it->second;
    const size_t less = std::min(held, std::min(c.bytes, used_));
    c.bytes -= less;
    used_ -= less;
    if (!wasEvicted) {
        unindex(it);
        uncount(c, number);
        index(it);
    }
    forgetIfEmpty(it);
}

size_t FrontBudget::used() const {
    std::lock_guard lock(mutex_);
    return used_;
}

size_t FrontBudget::clientsHeld() const {
    std::lock_guard lock(mutex_);
    size_t held = 0;
    for (const auto& [name, client] : clients_)
        if (client.connections > 0) ++held;
    return held;
}

size_t FrontBudget::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

size_t FrontBudget::tlsConnections() const {
    std::lock_guard lock(mutex_);
    return tls_;
}

}  // namespace tovan::service::detail
