#include "service/detail/FrontBudget.h"

#include <algorithm>
#include <utility>

namespace tovan::service::detail {

FrontBudget::Place::Place(Place&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), client_(std::move(other.client_)),
      held_(std::exchange(other.held_, 0)) {}

FrontBudget::Place::~Place() {
    if (budget_) budget_->leave(client_, held_);
}

bool FrontBudget::Place::hold(size_t bytes, bool whollyIn) {
    if (!budget_ || bytes == held_) return budget_ != nullptr;
    if (!budget_->change(client_, held_, bytes, whollyIn)) return false;
    held_ = bytes;
    return true;
}

std::optional<FrontBudget::Place> FrontBudget::admit(const std::string& client) {
    std::lock_guard lock(mutex_);
    Client& entry = clients_[client];
    if (entry.connections >= limits_.clientConnections) {
        if (entry.connections == 0) clients_.erase(client);
        return std::nullopt;
    }
    ++entry.connections;
    return Place(this, client);
}

bool FrontBudget::change(const std::string& client, size_t from, size_t to, bool whollyIn) {
    std::lock_guard lock(mutex_);
    Client& entry = clients_[client];
    if (to < from) {
        const size_t less = std::min(from - to, std::min(entry.bytes, used_));
        entry.bytes -= less;
        used_ -= less;
        return true;
    }
    const size_t more = to - from;
    const bool mayUseKept = whollyIn && to <= limits_.smallRequestBytes;
    const size_t limit = mayUseKept ? limits_.totalBytes : limits_.totalBytes - std::min(limits_.keptBytes, limits_.totalBytes);
    if (used_ > limit || more > limit - used_) return false;
    if (entry.bytes > limits_.clientBytes || more > limits_.clientBytes - entry.bytes) return false;
    entry.bytes += more;
    used_ += more;
    return true;
}

void FrontBudget::leave(const std::string& client, size_t held) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end()) return;
    const size_t less = std::min(held, std::min(it->second.bytes, used_));
    it->second.bytes -= less;
    used_ -= less;
    if (it->second.connections > 0) --it->second.connections;
    if (it->second.connections == 0) clients_.erase(it);
}

size_t FrontBudget::used() const {
    std::lock_guard lock(mutex_);
    return used_;
}

size_t FrontBudget::clientsHeld() const {
    std::lock_guard lock(mutex_);
    return clients_.size();
}

}  // namespace tovan::service::detail
