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

bool FrontBudget::Place::setStage(Stage stage) { return budget_ && budget_->setStage(client_, number_, stage); }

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
        if (!entry->second.idle()) {
            forgetIfEmpty(entry);
            return std::nullopt;
        }
        evict(entry, entry->second.oldestIdle(), evicted);
    } else if (connections_ >= limits_.totalConnections) {
        if (idle_.empty()) {
            forgetIfEmpty(entry);
            return std::nullopt;
        }
        // The oldest idle connection of the client that holds the most (of those with one idle).
        const auto most = idle_.rbegin()->second;
        evict(most, most->second.oldestIdle(), evicted);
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
    client.unidle(number);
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
        if (idleTls_.empty()) return false;
        // The oldest idle one of the client that holds the most.
        const auto most = idleTls_.rbegin()->second;
        evict(most, *most->second.tlsIdle.begin(), evicted);
        if (most != it) forgetIfEmpty(most);
    }
    unindex(it);
    it->second.tls.insert(number);
    if (it->second.waiting.count(number) || it->second.answered.count(number)) it->second.tlsIdle.insert(number);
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
    it->second.tlsIdle.erase(number);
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
    if (c.idle()) idle_.erase({c.connections, ~c.oldestIdle()});
    if (!c.tlsIdle.empty()) idleTls_.erase({c.tls.size(), ~*c.tlsIdle.begin()});
}

void FrontBudget::index(Clients::iterator client) {
    const Client& c = client->second;
    if (c.idle()) idle_.emplace(std::pair{c.connections, ~c.oldestIdle()}, client);
    if (!c.tlsIdle.empty()) idleTls_.emplace(std::pair{c.tls.size(), ~*c.tlsIdle.begin()}, client);
}

bool FrontBudget::setStage(const std::string& client, uint64_t number, Stage stage) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end() || evicted_.count(number)) return false;
    Client& c = it->second;
    unindex(it);
    c.unidle(number);
    if (stage == Stage::Waiting) c.waiting.insert(number);
    if (stage == Stage::Answered) c.answered.insert(number);
    if (stage != Stage::Busy && c.tls.count(number)) c.tlsIdle.insert(number);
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
