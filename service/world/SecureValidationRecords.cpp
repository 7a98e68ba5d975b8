/*
 * Keeps one record for each card-check page a payment waits on, from opening until its owner takes
 * it or its time runs out. The same pages are indexed three ways, by transaction, by order of
 * opening and by owner, and each page stores its iterators into both lists, so erasing one needs
 * no search. A page is opened with a fresh secret, completed by whoever brings that secret, then
 * taken by its owner, which erases it. Each call on a set of records locks its mutex and drops
 * expired pages before it looks anything up.
 */
#include "service/world/SecureValidationRecords.h"

#include <openssl/crypto.h>

#include "platform/base/RunLoop.h"
#include "service/world/detail/WorldCrypto.h"

namespace tovan::service {

namespace {

// The records of each service, held by its routes: an entry lives as long as the routes that
// share it, so a service made later at the same address starts with records of its own.
std::mutex registryMutex;
std::map<const LocalService*, std::weak_ptr<SecureValidationRecords>> registry;

// As hard to guess as a session token.
constexpr size_t kSecretBytes = 16;

}  // namespace

// The registry holds weak pointers, so the routes alone decide how long records live. Lookup and
// creation share one lock, so two routes asking at once get the same set.
std::shared_ptr<SecureValidationRecords> SecureValidationRecords::of(const LocalService& service) {
    std::lock_guard lock(registryMutex);
    if (auto it = registry.find(&service); it != registry.end())
        if (auto records = it->second.lock()) return records;
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    auto records = std::make_shared<SecureValidationRecords>();
    registry[&service] = records;
    return records;
}

std::string SecureValidationRecords::open(const std::string& transactionId, const std::string& owner,
                                          OperatorWorld::HeldCard card, std::string held) {
    std::lock_guard lock(mutex_);
    const double now = plat::Clock::now();
    dropExpiredLocked(now);
    // emplace below does not replace an existing key, so a page left here would keep its old
    // secret and card.
    if (auto earlier = pages_.find(transactionId); earlier != pages_.end()) eraseLocked(earlier);
    // The owner's list is looked up again on each turn because eraseLocked removes the entry once
    // its list is empty.
    for (auto full = byOwner_.find(owner); full != byOwner_.end() && full->second.size() >= kPagesPerPerson;
         full = byOwner_.find(owner))
        eraseLocked(pages_.find(full->second.front()));
    std::list<std::string>& mine = byOwner_[owner];
    Page page;
    page.owner = owner;
    page.until = now + kPageSeconds;
    page.secret = detail::randomHex(kSecretBytes);
    page.card = std::move(card);
    page.held = std::move(held);
    page.inOrder = order_.insert(order_.end(), transactionId);
    page.ofOwner = mine.insert(mine.end(), transactionId);
    const std::string secret = page.secret;
    pages_.emplace(transactionId, std::move(page));
    return secret;
}

bool SecureValidationRecords::complete(const std::string& transactionId, const std::string& secret) {
    std::lock_guard lock(mutex_);
    dropExpiredLocked(plat::Clock::now());
    auto it = pages_.find(transactionId);
    if (it == pages_.end() || it->second.completed) return false;
    const std::string& expected = it->second.secret;
    // The sizes are compared first because CRYPTO_memcmp reads the same length from both sides;
    // its time does not depend on where they differ.
    if (secret.size() != expected.size() || CRYPTO_memcmp(secret.data(), expected.data(), secret.size()) != 0)
        return false;
    it->second.completed = true;
    return true;
}

std::optional<SecureValidationRecords::Taken> SecureValidationRecords::take(const std::string& transactionId,
                                                                            const std::string& owner) {
    std::lock_guard lock(mutex_);
    dropExpiredLocked(plat::Clock::now());
    auto it = pages_.find(transactionId);
    // Another person's call leaves the page in place, so it cannot use up the owner's check.
    if (it == pages_.end() || it->second.owner != owner) return std::nullopt;
    Taken taken{it->second.completed, std::move(it->second.card), std::move(it->second.held)};
    eraseLocked(it);
    return taken;
}

bool SecureValidationRecords::holds(const std::string& transactionId) {
    std::lock_guard lock(mutex_);
    dropExpiredLocked(plat::Clock::now());
    return pages_.count(transactionId) != 0;
}

size_t SecureValidationRecords::held() {
    std::lock_guard lock(mutex_);
    dropExpiredLocked(plat::Clock::now());
    return pages_.size();
}

size_t SecureValidationRecords::heldBytes() {
    std::lock_guard lock(mutex_);
    dropExpiredLocked(plat::Clock::now());
    size_t bytes = 0;
    for (const auto& [id, page] : pages_) {
        const OperatorWorld::HeldCard& card = page.card;
        bytes += id.size() + page.owner.size() + page.secret.size() + page.held.size() + card.id.size() +
                 card.maskedNumber.size() + card.type.size() + card.provenNumber.size() + card.expiryMonth.size() +
                 card.expiryYear.size();
    }
    return bytes;
}

void SecureValidationRecords::dropExpiredLocked(double now) {
    // Each page gets the same lifetime, so the first one still in time ends the walk. A page
    // opened at 100 is gone from 400 on.
    while (!order_.empty()) {
        auto page = pages_.find(order_.front());
        if (page->second.until > now) break;
        eraseLocked(page);
    }
}

void SecureValidationRecords::eraseLocked(std::map<std::string, Page>::iterator page) {
    // The list entries go first, since their iterators are stored in the page that the last line
    // destroys.
    order_.erase(page->second.inOrder);
    auto mine = byOwner_.find(page->second.owner);
    mine->second.erase(page->second.ofOwner);
    if (mine->second.empty()) byOwner_.erase(mine);
    pages_.erase(page);
}

}  // namespace tovan::service
