/*
 * Keeps the BankID pages opened for sessions and lets each approved page be spent once. A page is
 * opened for a token and a number, is answered with an identity number and the code sent for it,
 * and once approved waits for a later call to take it. The indexes by id, token, end and number
 * describe the same pages and have to change together. The OperatorWorld methods lock the world's
 * mutex; BankIdPages does no locking itself and relies on its caller for that.
 */
#include "service/BankId.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <vector>

#include "platform/base/RunLoop.h"
#include "service/detail/OperatorWorldImpl.h"
#include "service/detail/Replies.h"

#include "service/detail/WorldCrypto.h"

namespace tovan::service {

// Takes the id by value because callers pass strings that live inside the indexes, such as
// byEnd_.begin()->second. A reference would dangle once that entry was erased, with byNumber_ and
// pages_ still to be cleaned.
void BankIdPages::erase(std::string id) {
    auto it = pages_.find(id);
    if (it == pages_.end()) return;
    auto token = byToken_.find(it->second.token);
    // The token's entry goes only if it still names this page, so another page's entry is left
    // alone.
    if (token != byToken_.end() && token->second == id) byToken_.erase(token);
    byEnd_.erase({it->second.until, id});
    byNumber_.erase({it->second.number, id});
    pages_.erase(it);
}

// byEnd_ sorts by end time, so the loop can stop at the first page still running. Ended pages may
// linger until this is called, which is why openPage, approval and takeOnPhone compare the end
// themselves.
void BankIdPages::dropEnded(double now) {
    while (!byEnd_.empty() && byEnd_.begin()->first <= now) erase(byEnd_.begin()->second);
}

std::string BankIdPages::open(const std::string& token, const std::string& number, BankIdStep step,
                              const std::string& code, const ProofAsker& asker, const std::string& device,
                              double now, double seconds) {
    // A token has at most one page: opening another drops the earlier one, even if that was
    // approved and not yet taken.
    if (auto earlier = byToken_.find(token); earlier != byToken_.end()) erase(earlier->second);
    dropEnded(now);
    std::string id;
    // Draws again while the id is in use; otherwise the assignment below would overwrite a kept
    // page and leave its index entries behind.
    do {
        id = detail::randomHex(16);
    } while (pages_.count(id));
    pages_[id] = {token, number, step, now + seconds, false, code, asker, device};
    byToken_[token] = id;
    byEnd_.insert({now + seconds, id});
    byNumber_.insert({number, id});
    return id;
}

// Drops the number's unapproved pages that this asker opened; approved pages and those of other
// askers stay.
void BankIdPages::voidOpenPages(const std::string& number, const std::string& askerKey) {
    // Collected first, because erase removes entries from byNumber_, the very index the loop
    // walks.
    std::vector<std::string> voided;
    // Pairs sort by number and then by id, so one number's pages are neighbours and the walk can
    // stop when the number changes.
    for (auto it = byNumber_.lower_bound({number, std::string()}); it != byNumber_.end() && it->first == number; ++it) {
        const Page& page = pages_.at(it->second);
        if (!page.approved && page.asker.key() == askerKey) voided.push_back(it->second);
    }
    for (const auto& id : voided) erase(id);
}

bool BankIdPages::takeOnPhone(const std::string& number, const std::string& device, BankIdStep step, double now) {
    // Without this, an empty device would match an approved page stored with no device.
    if (device.empty()) return false;
    for (auto it = byNumber_.lower_bound({number, std::string()}); it != byNumber_.end() && it->first == number; ++it) {
        const Page& page = pages_.at(it->second);
        if (page.approved && page.step == step && page.device == device && now < page.until) {
            // The erase removes the entry the iterator points to, so the walk has to end here.
            erase(it->second);
            return true;
        }
    }
    return false;
}

// A page can be answered while it is known, unapproved and before its end: one that ends at 400 is
// open at 399.9 and not at 400. The pointer leads into pages_ and is valid only until the page is
// erased.
BankIdPages::Page* BankIdPages::openPage(const std::string& id, double now) {
    auto it = pages_.find(id);
    if (it == pages_.end() || it->second.approved || now >= it->second.until) return nullptr;
    return &it->second;
}

void BankIdPages::approve(const std::string& id, double now, double seconds) {
    auto it = pages_.find(id);
    if (it == pages_.end()) return;
    // The end is part of the byEnd_ key, so the old entry has to go before until changes, or it
    // could no longer be found. The approval then gets a span of its own, counted from now.
    byEnd_.erase({it->second.until, id});
    it->second.approved = true;
    it->second.until = now + seconds;
    byEnd_.insert({it->second.until, id});
}

const BankIdPages::Page* BankIdPages::approval(const std::string& token, const std::string& number,
                                               double now) const {
    auto id = byToken_.find(token);
    if (id == byToken_.end()) return nullptr;
    // The at() relies on erase having removed the token entries of pages that are gone.
    const Page& page = pages_.at(id->second);
    return page.approved && page.number == number && now < page.until ? &page : nullptr;
}

bool BankIdPages::take(const std::string& token, const std::string& number, std::initializer_list<BankIdStep> steps,
                       double now) {
    const Page* page = approval(token, number, now);
    // A step outside the list leaves the approval in place for a call that accepts it; a match
    // erases the page, so it serves once.
    if (!page || std::find(steps.begin(), steps.end(), page->step) == steps.end()) return false;
    erase(byToken_.at(token));
    return true;
}

// The world's side of BankID: the pages of persons it knows, judged against what only the
// person holds, with the wrong answers that name her identity number counted on BankID's own
// count of the number.

std::string OperatorWorld::openBankIdPage(const std::string& token, const std::string& mobileNumber,
                                          BankIdStep step) {
    std::lock_guard lock(impl_->mutex);
    const double now = plat::Clock::now();
    const Asker asker = impl_->askerLocked(token, mobileNumber);
    // A code that could not be answered is not sent: the page says why instead.
    const bool answerable = !impl_->isFrozenLocked(mobileNumber, asker, ProofRoad::BankId) &&
                            !impl_->proofs.bankIdSpent(mobileNumber, asker, now);
    const std::string code = answerable ? detail::randomDigits(kBankIdCodeDigits) : std::string();
    // The page is opened even with an empty code, so that the caller has an id under which to ask
    // for the refusal.
    const std::string id = impl_->bankId.open(token, mobileNumber, step, code, asker, impl_->sessions.channelFor(token),
                                              now, kBankIdSeconds);
    if (answerable) {
        impl_->lastBankIdNumber = mobileNumber;
        impl_->lastBankIdCode = code;
        impl_->noteSentCodeLocked(true, mobileNumber, code);
    }
    return id;
}

std::optional<std::pair<std::string, std::string>> OperatorWorld::lastBankIdCode() const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->lastBankIdCode.empty()) return std::nullopt;
    return std::make_pair(impl_->lastBankIdNumber, impl_->lastBankIdCode);
}

std::optional<OperatorWorld::BankIdStep> OperatorWorld::openBankIdPageStep(const std::string& pageId) const {
    std::lock_guard lock(impl_->mutex);
    // The step is copied out under the lock, so no pointer into the pages leaves this method.
    const BankIdPages::Page* page = impl_->bankId.openPage(pageId, plat::Clock::now());
    if (!page) return std::nullopt;
    return page->step;
}

std::optional<OperatorWorld::BankIdAnswer> OperatorWorld::Impl::bankIdPageRefusalLocked(const std::string& pageId,
                                                                                       double now) {
    const BankIdPages::Page* page = bankId.openPage(pageId, now);
    if (!page) return BankIdAnswer::NotOpen;
    // Frozen and spent are tested before the empty code, so a page opened during a freeze answers
    // Frozen while that lasts. Afterwards, unless the answers are spent, it answers NotOpen.
    if (isFrozenLocked(page->number, page->asker, ProofRoad::BankId)) return BankIdAnswer::Frozen;
    // The day's wrong answers bound what guessing can reach in a year, however patient.
    if (proofs.bankIdSpent(page->number, page->asker, now)) return BankIdAnswer::Spent;
    // Opened while frozen or spent: no code went out, so nothing can be right.
    if (page->code.empty()) return BankIdAnswer::NotOpen;
    return std::nullopt;
}

std::optional<OperatorWorld::BankIdAnswer> OperatorWorld::bankIdPageRefusal(const std::string& pageId) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->bankIdPageRefusalLocked(pageId, plat::Clock::now());
}

OperatorWorld::BankIdAnswer OperatorWorld::approveBankIdPage(const std::string& pageId,
                                                             const std::string& identityNumber,
                                                             const std::string& code) {
    std::lock_guard lock(impl_->mutex);
    const double now = plat::Clock::now();
    if (const auto refusal = impl_->bankIdPageRefusalLocked(pageId, now)) return *refusal;
    // Not null: the refusal check has just found the page open at the same now and under the same
    // lock.
    const BankIdPages::Page* page = impl_->bankId.openPage(pageId, now);
    const std::string number = page->number;
    const Asker asker = page->asker;
    const User* person = impl_->personLocked(number);
    // An empty identity number is refused even if the one stored for the person is empty too.
    const bool rightIdentity = person && !identityNumber.empty() && identityNumber == person->socialSecurityNumber;
    // The sizes are compared first because CRYPTO_memcmp reads code.size() bytes from both texts.
    // The time it takes does not tell where they differ.
    const bool rightCode = code.size() == page->code.size() &&
                           CRYPTO_memcmp(code.data(), page->code.data(), code.size()) == 0;
    // An answer naming someone else's identity number guesses nothing of hers: it is wrong, and
    // counts nothing against her road.
    if (!rightIdentity) return BankIdAnswer::Wrong;
    // Only a wrong code given with the right identity number is counted. If that count brings a
    // freeze, this same answer already says Frozen.
    if (!rightCode) {
        impl_->touchAccountLocked(number);
        const bool froze = impl_->proofs.countWrongBankId(number, asker, now, impl_->freezeSeconds());
        return impl_->frozeLocked(number, asker, froze) ? BankIdAnswer::Frozen : BankIdAnswer::Wrong;
    }
    impl_->proofs.countRight(number, asker, now, ProofRoad::BankId);
    impl_->bankId.approve(pageId, now, kBankIdSeconds);
    return BankIdAnswer::Approved;
}

// Looks at the approval without using it up; takeBankIdApproval is the call that spends it.
bool OperatorWorld::hasBankIdApproval(const std::string& token, const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->bankId.approval(token, mobileNumber, plat::Clock::now()) != nullptr;
}

bool OperatorWorld::takeBankIdApproval(const std::string& token, const std::string& mobileNumber,
                                       std::initializer_list<BankIdStep> steps) {
    std::lock_guard lock(impl_->mutex);
    return impl_->bankId.take(token, mobileNumber, steps, plat::Clock::now());
}

bool OperatorWorld::raiseLimits(const std::string& token, const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    // Goes to the pages directly, since takeBankIdApproval would lock the mutex a second time.
    // Without a LimitRaise approval the set stays as it is.
    if (!impl_->bankId.take(token, mobileNumber, {BankIdStep::LimitRaise}, plat::Clock::now())) return false;
    impl_->raisedLimits.insert(mobileNumber);
    return true;
}

bool OperatorWorld::hasRaisedLimits(const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->raisedLimits.count(mobileNumber) > 0;
}

}  // namespace tovan::service
