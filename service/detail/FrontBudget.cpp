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

bool FrontBudget::Place::reach(Progress progress) { return budget_ && budget_->reach(client_, number_, progress); }

bool FrontBudget::Place::openTls(std::vector<uint64_t>* evicted) {
    return budget_ && budget_->openTls(client_, number_, evicted);
}

void FrontBudget::Place::closeTls() {
    if (budget_) budget_->closeTls(client_, number_);
}

std::optional<FrontBudget::Place> FrontBudget::admit(const std::string& client, std::vector<uint64_t>* evicted) {
    std::lock_guard lock(mutex_);
    auto entry = clients_.try_emplace(client).first;
    if (entry->second.connections >= limits_.clientConnections) {
        if (!entry->second.yields()) {
            forgetIfEmpty(entry);
            return std::nullopt;
        }
        evict(entry, entry->second.next(), evicted);
    } else if (connections_ >= limits_.totalConnections) {
        if (yielding_.empty()) {
            forgetIfEmpty(entry);
            return std::nullopt;
        }
        // The oldest connection that gives way of the client that holds the most (of those with
        // one that does).
        const auto most = yielding_.rbegin()->second;
        evict(most, most->second.next(), evicted);
        if (most != entry) forgetIfEmpty(most);
    }
    unindex(entry);
    ++entry->second.connections;
    index(entry);
    ++connections_;
    return Place(this, client, nextNumber_++);
}

void FrontBudget::evict(Clients::iterator client, uint64_t number, std::vector<uint64_t>* evicted) {
    unindex(client);
    uncount(client->second, number);
    index(client);
    evicted_.insert(number);
    if (evicted) evicted->push_back(number);
}

void FrontBudget::uncount(Client& client, uint64_t number) {
    client.keep(number);
    if (client.tls.erase(number) != 0 && tls_ > 0) --tls_;
    if (client.connections > 0) --client.connections;
    if (connections_ > 0) --connections_;
}

bool FrontBudget::openTls(const std::string& client, uint64_t number, std::vector<uint64_t>* evicted) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end() || evicted_.count(number)) return false;
    if (it->second.tls.count(number)) return true;
    if (tls_ >= limits_.tlsConnections) {
        if (yieldingTls_.empty()) return false;
        // The oldest one that gives way of the client that holds the most.
        const auto most = yieldingTls_.rbegin()->second;
        evict(most, most->second.nextTls(), evicted);
        if (most != it) forgetIfEmpty(most);
    }
    unindex(it);
    Client& c = it->second;
    c.tls.insert(number);
    if (c.givingWay.count(number)) c.tlsGivingWay.insert(number);
    if (c.givingWayFirst.count(number)) c.tlsGivingWayFirst.insert(number);
    index(it);
    ++tls_;
    return true;
}

void FrontBudget::closeTls(const std::string& client, uint64_t number) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end() || !it->second.tls.count(number)) return;
    unindex(it);
    it->second.tls.erase(number);
    it->second.tlsGivingWay.erase(number);
    it->second.tlsGivingWayFirst.erase(number);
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
    if (c.yields()) yielding_.erase({c.connections, ~c.next()});
    if (c.yieldsTls()) yieldingTls_.erase({c.tls.size(), ~c.nextTls()});
}

void FrontBudget::index(Clients::iterator client) {
    const Client& c = client->second;
    if (c.yields()) yielding_.emplace(std::pair{c.connections, ~c.next()}, client);
    if (c.yieldsTls()) yieldingTls_.emplace(std::pair{c.tls.size(), ~c.nextTls()}, client);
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

bool FrontBudget::reach(const std::string& client, uint64_t number, Progress progress) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end() || evicted_.count(number)) return false;
    const Standing standing = standingOf(progress);
    Client& c = it->second;
    unindex(it);
    c.keep(number);
    const bool tls = c.tls.count(number) != 0;
    if (standing == Standing::GivesWay) {
        c.givingWay.insert(number);
        if (tls) c.tlsGivingWay.insert(number);
    } else if (standing == Standing::GivesWayFirst) {
        c.givingWayFirst.insert(number);
        if (tls) c.tlsGivingWayFirst.insert(number);
    }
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
