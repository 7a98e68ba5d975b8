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

void FrontBudget::Place::setStage(Stage stage) {
    if (budget_) budget_->setStage(client_, number_, stage);
}

std::optional<FrontBudget::Place> FrontBudget::admit(const std::string& client, std::vector<uint64_t>* evicted) {
    std::lock_guard lock(mutex_);
    auto entry = clients_.try_emplace(client).first;
    if (entry->second.connections >= limits_.clientConnections) {
        if (!entry->second.idle()) {
            forgetIfEmpty(entry);
            return std::nullopt;
        }
        evict(entry, evicted);
    } else if (connections_ >= limits_.totalConnections) {
        // The oldest idle connection of the client that holds the most (of those with one idle).
        auto most = clients_.end();
        for (auto it = clients_.begin(); it != clients_.end(); ++it) {
            if (!it->second.idle()) continue;
            if (most == clients_.end() || it->second.connections > most->second.connections ||
                (it->second.connections == most->second.connections &&
                 it->second.oldestIdle() < most->second.oldestIdle()))
                most = it;
        }
        if (most == clients_.end()) {
            forgetIfEmpty(entry);
            return std::nullopt;
        }
        evict(most, evicted);
        if (most != entry) forgetIfEmpty(most);
    }
    ++entry->second.connections;
    ++connections_;
    return Place(this, client, nextNumber_++);
}

void FrontBudget::evict(std::map<std::string, Client>::iterator client, std::vector<uint64_t>* evicted) {
    Client& c = client->second;
    const uint64_t number = c.oldestIdle();
    c.answered.erase(number);
    c.waiting.erase(number);
    --c.connections;
    --connections_;
    evicted_.insert(number);
    if (evicted) evicted->push_back(number);
}

void FrontBudget::forgetIfEmpty(std::map<std::string, Client>::iterator client) {
    if (client->second.connections == 0 && client->second.bytes == 0) clients_.erase(client);
}

void FrontBudget::setStage(const std::string& client, uint64_t number, Stage stage) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end() || evicted_.count(number)) return;
    it->second.waiting.erase(number);
    it->second.answered.erase(number);
    if (stage == Stage::Waiting) it->second.waiting.insert(number);
    if (stage == Stage::Answered) it->second.answered.insert(number);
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
        c.waiting.erase(number);
        c.answered.erase(number);
        if (c.connections > 0) --c.connections;
        if (connections_ > 0) --connections_;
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

}  // namespace tovan::service::detail
