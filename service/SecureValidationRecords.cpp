#include "service/SecureValidationRecords.h"

#include <iterator>

#include "platform/base/RunLoop.h"

namespace tovan::service {

namespace {

// The records of each service, held by its routes: an entry lives as long as the routes that
// share it, so a service made later at the same address starts with records of its own.
std::mutex registryMutex;
std::map<const LocalService*, std::weak_ptr<SecureValidationRecords>> registry;

}  // namespace

std::shared_ptr<SecureValidationRecords> SecureValidationRecords::of(const LocalService& service) {
    std::lock_guard lock(registryMutex);
    if (auto it = registry.find(&service); it != registry.end())
        if (auto records = it->second.lock()) return records;
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    auto records = std::make_shared<SecureValidationRecords>();
    registry[&service] = records;
    return records;
}

void SecureValidationRecords::open(const std::string& transactionId) {
    std::lock_guard lock(mutex_);
    const double now = plat::Clock::now();
    dropExpiredLocked(now);
    pages_[transactionId] = {now + kPageSeconds, false};
    byExpiry_.emplace(now + kPageSeconds, transactionId);
}

bool SecureValidationRecords::complete(const std::string& transactionId) {
    std::lock_guard lock(mutex_);
    dropExpiredLocked(plat::Clock::now());
    auto it = pages_.find(transactionId);
    if (it == pages_.end()) return false;
    it->second.completed = true;
    return true;
}

bool SecureValidationRecords::take(const std::string& transactionId) {
    std::lock_guard lock(mutex_);
    dropExpiredLocked(plat::Clock::now());
    auto it = pages_.find(transactionId);
    if (it == pages_.end()) return false;
    const bool completed = it->second.completed;
    pages_.erase(it);
    return completed;
}

size_t SecureValidationRecords::held() const {
    std::lock_guard lock(mutex_);
    return pages_.size();
}

void SecureValidationRecords::dropExpiredLocked(double now) {
    // An index entry may name a page opened again since or taken already: only a page whose
    // own time is up goes.
    while (!byExpiry_.empty() && byExpiry_.begin()->first <= now) {
        auto page = pages_.find(byExpiry_.begin()->second);
        if (page != pages_.end() && page->second.until <= now) pages_.erase(page);
        byExpiry_.erase(byExpiry_.begin());
    }
}

}  // namespace tovan::service
