/*
 * Keeps BankID pages in one map with three indexes beside it, by token, end time and number, which
 * open fills and erase clears together. A page starts in openBankIdPage, which stores it whether
 * or not the counts let a code go out; approveBankIdPage judges the answers and turns the page
 * into an approval; a take then spends that approval. The OperatorWorld methods hold impl_->mutex
 * for their whole run, while the page methods take no lock and are given the time. Ended pages are
 * dropped only when another is opened, so the lookups for an open page or an approval compare
 * times themselves.
 */
#include "service/world/BankId.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <vector>

#include "platform/base/RunLoop.h"
#include "service/world/detail/OperatorWorldImpl.h"
#include "service/routes/Replies.h"

#include "service/world/detail/WorldCrypto.h"

namespace tovan::service {

// The index entries are rebuilt from the page's own token, until and number, so these must still
// hold the values they were indexed under, and the page itself has to go last. The token's entry
// is removed only while it names this page.
void BankIdPages::erase(std::string id) {
    auto it = pages_.find(id);
    if (it == pages_.end()) return;
    auto token = byToken_.find(it->second.token);
    if (token != byToken_.end() && token->second == id) byToken_.erase(token);
    byEnd_.erase({it->second.until, id});
    byNumber_.erase({it->second.number, id});
    pages_.erase(it);
}

// byEnd_ sorts by end time, so the walk stops at the first page still in time. A page ending
// exactly at now is already over.
void BankIdPages::dropEnded(double now) {
    while (!byEnd_.empty() && byEnd_.begin()->first <= now) erase(byEnd_.begin()->second);
}

std::string BankIdPages::open(const std::string& token, const std::string& number, BankIdStep step,
                              const std::string& code, const ProofAsker& asker, const std::string& channel,
                              double now, double seconds, BankIdCounts::PageVerdict capped) {
    dropEnded(now);
    // The phone's earlier pages of the number (a few: the number's pages are capped) say whether
    // it was sent a code for it, before the token's earlier page goes.
    double codeSentAt = code.empty() ? 0 : now;
    // The empty string sorts before any id, so lower_bound lands on the number's first page. For
    // example, a code sent at 100 and a capped page opened at 160 under the same token give the
    // new page codeSentAt 100, and bankIdPageCap can then tell that a code went out. An empty
    // channel matches no phone.
    for (auto it = byNumber_.lower_bound({number, std::string()}); it != byNumber_.end() && it->first == number; ++it) {
        const Page& page = pages_.at(it->second);
        if (page.token == token || (!channel.empty() && page.channel == channel))
            codeSentAt = std::max(codeSentAt, page.codeSentAt);
    }
    if (auto earlier = byToken_.find(token); earlier != byToken_.end()) erase(earlier->second);
    std::string id;
    do {
        id = detail::randomHex(16);
    } while (pages_.count(id));
    // The values follow the order of Page's fields. The page's end and the code's end start out
    // equal; approve later moves only the first.
    pages_[id] = {token, number, step, now + seconds, false, code, now + seconds, asker, channel, 0, capped, codeSentAt};
    byToken_[token] = id;
    byEnd_.insert({now + seconds, id});
    byNumber_.insert({number, id});
    return id;
}

// Ids are gathered first because erase removes entries from the very index being walked. Approved
// pages stay, as do those of another asker.
void BankIdPages::voidOpenPages(const std::string& number, const std::string& askerKey) {
    std::vector<std::string> voided;
    for (auto it = byNumber_.lower_bound({number, std::string()}); it != byNumber_.end() && it->first == number; ++it) {
        const Page& page = pages_.at(it->second);
        if (!page.approved && page.asker.key() == askerKey) voided.push_back(it->second);
    }
    for (const auto& id : voided) erase(id);
}

bool BankIdPages::takeOnPhone(const std::string& number, const std::string& channel, BankIdStep step, double now) {
    // Pages opened without a known channel all hold an empty one, so an empty channel here would
    // match another phone's approval.
    if (channel.empty()) return false;
    for (auto it = byNumber_.lower_bound({number, std::string()}); it != byNumber_.end() && it->first == number; ++it) {
        const Page& page = pages_.at(it->second);
        if (page.approved && page.step == step && page.channel == channel && now < page.until) {
            // The erase invalidates both the iterator and the page reference, so the loop has to
            // end here.
            erase(it->second);
            return true;
        }
    }
    return false;
}

// Unknown, approved and ended pages all give null, and the exact end time counts as ended. The
// pointer leads into pages_ and holds until that page is erased.
BankIdPages::Page* BankIdPages::openPage(const std::string& id, double now) {
    auto it = pages_.find(id);
    if (it == pages_.end() || it->second.approved || now >= it->second.until || now >= it->second.codeUntil)
        return nullptr;
    return &it->second;
}

void BankIdPages::approve(const std::string& id, double now, double seconds) {
    auto it = pages_.find(id);
    if (it == pages_.end()) return;
    // The end time is part of the key in byEnd_, so the old pair is removed before until changes
    // and the new one added after. A page opened at 100 for 300 seconds sits at 400; approved at
    // 250 for another 300, it moves to 550. Left under 400, it would be dropped early and erase
    // would miss its entry.
    byEnd_.erase({it->second.until, id});
    it->second.approved = true;
    it->second.until = now + seconds;
    byEnd_.insert({it->second.until, id});
}

const BankIdPages::Page* BankIdPages::approval(const std::string& token, const std::string& number,
                                               double now) const {
    auto id = byToken_.find(token);
    if (id == byToken_.end()) return nullptr;
    // at() cannot throw here: erase removes a page and its token's entry together.
    const Page& page = pages_.at(id->second);
    return page.approved && page.number == number && now < page.until ? &page : nullptr;
}

bool BankIdPages::take(const std::string& token, const std::string& number, std::initializer_list<BankIdStep> steps,
                       double now) {
    const Page* page = approval(token, number, now);
    // An approval made for a step outside the list is left in place for the caller it belongs to.
    if (!page || std::find(steps.begin(), steps.end(), page->step) == steps.end()) return false;
    erase(byToken_.at(token));
    return true;
}

// The world's side of BankID: the pages of persons it knows, judged against what only the
// person holds, with every wrong answer counted for the identity number it names (BankIdCounts),
// alike whoever's that is.

std::string OperatorWorld::openBankIdPage(const std::string& token, const std::string& mobileNumber,
                                          BankIdStep step, const std::string& client) {
    std::lock_guard lock(impl_->mutex);
    const double now = plat::Clock::now();
    const Asker asker = impl_->askerLocked(token, mobileNumber);
    // Past a cap on pages no code is sent: the page says which and when to try again instead.
    const auto verdict = impl_->bankIdCounts.mayOpenPage(mobileNumber, asker, client, now, now + kBankIdSeconds);
    // A capped page is stored with an empty code, the mark by which later calls know that it
    // cannot be answered. The last code noted for the world stays the one sent before it.
    const bool sent = verdict.sent();
    const std::string code = sent ? detail::randomDigits(kBankIdCodeDigits) : std::string();
    const std::string id = impl_->bankId.open(token, mobileNumber, step, code, asker,
                                              impl_->sessions.channelFor(token), now, kBankIdSeconds, verdict);
    if (sent) {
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
    const BankIdPages::Page* page = impl_->bankId.openPage(pageId, plat::Clock::now());
    if (!page || page->code.empty()) return std::nullopt;
    return page->step;
}

// Expects the caller to hold the lock, so that approveBankIdPage can check the page and then judge
// it with no change in between.
std::optional<OperatorWorld::BankIdAnswer> OperatorWorld::Impl::bankIdPageRefusalLocked(const std::string& pageId,
                                                                                       double now) {
    const BankIdPages::Page* page = bankId.openPage(pageId, now);
    if (!page) return BankIdAnswer::NotOpen;
    // Opened past a cap on pages: no code went out, so nothing can be right.
    if (page->code.empty()) return BankIdAnswer::Capped;
    return std::nullopt;
}

std::optional<OperatorWorld::BankIdCap> OperatorWorld::bankIdPageCap(const std::string& pageId) const {
    std::lock_guard lock(impl_->mutex);
    const double now = plat::Clock::now();
    const BankIdPages::Page* page = impl_->bankId.openPage(pageId, now);
    if (!page || page->capped.sent()) return std::nullopt;
    // The wait is clamped at zero: with retryAt 130 it is 30 seconds at 100 and 0 at 140, though
    // the page itself still takes no answer.
    return BankIdCap{{page->capped.cap, std::max(0.0, page->capped.retryAt - now)},
                     page->asker.kind == Asker::Kind::OtherPhone,
                     page->codeSentAt > 0};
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
    BankIdPages::Page* page = impl_->bankId.openPage(pageId, now);
    // Number and asker are copied because voidOpenPages may erase this page while they are still
    // in use.
    const std::string number = page->number;
    const Asker asker = page->asker;
    // Counted before the judgement, so an answer met by Frozen or Spent uses up one of the page's
    // answers too. Were the limit 3, the third answer would make this true.
    const bool lastAnswer = ++page->answers >= BankIdCounts::kAnswersPerPage;
    // Whoever's identity number the answer names, it is judged, counted and answered alike until
    // the code is right: only the count of her identity number guards her road, and nothing tells
    // a stranger which identity number is hers.
    BankIdAnswer answer = BankIdAnswer::Wrong;
    switch (impl_->bankIdCounts.refusal(number, identityNumber, asker, now)) {
        case BankIdCounts::Refusal::Frozen: answer = BankIdAnswer::Frozen; break;
        case BankIdCounts::Refusal::Spent: answer = BankIdAnswer::Spent; break;
        case BankIdCounts::Refusal::None: {
            const User* person = impl_->personLocked(number);
            // A number with no known person simply fails here and goes on to be counted as wrong.
            // The lengths are compared first because CRYPTO_memcmp reads the same count of bytes
            // from both sides; its time does not tell where they differ. An empty identity number
            // never matches, even if the person's record holds none.
            const bool rightIdentity = person && !identityNumber.empty() &&
                                       identityNumber.size() == person->socialSecurityNumber.size() &&
                                       CRYPTO_memcmp(identityNumber.data(), person->socialSecurityNumber.data(),
                                                     identityNumber.size()) == 0;
            // The page's code is not empty at this point, as the refusal above has already turned
            // capped pages away, so an empty answer cannot match.
            const bool rightCode = code.size() == page->code.size() &&
                                   CRYPTO_memcmp(code.data(), page->code.data(), code.size()) == 0;
            if (rightIdentity && rightCode) {
                impl_->bankIdCounts.countRight(number, identityNumber, asker, now);
                impl_->bankId.approve(pageId, now, kBankIdSeconds);
                // Returns before the last-answer check below, which would otherwise close the page
                // and lose an approval won on the final try.
                return BankIdAnswer::Approved;
            }
            // True when this wrong answer brings on the freeze. The page being answered is among
            // those voided, since it has the same number and asker and is not approved, so nothing
            // is left to close.
            if (impl_->bankIdCounts.countWrong(number, identityNumber, asker, now, impl_->freezeSeconds())) {
                // The codes the freeze guarded are spent: after it, a fresh page brings a fresh code.
                impl_->bankId.voidOpenPages(number, asker.key());
                return BankIdAnswer::Frozen;
            }
            break;
        }
    }
    // The page's last answer ends it: one page is not a stream of guesses.
    if (lastAnswer) impl_->bankId.close(pageId);
    return answer;
}

// Spent is a separate refusal and gives false here.
bool OperatorWorld::isBankIdFrozen(const std::string& mobileNumber, const std::string& identityNumber,
                                   const ProofAsker& asker) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->bankIdCounts.refusal(mobileNumber, identityNumber, asker, plat::Clock::now()) ==
           BankIdCounts::Refusal::Frozen;
}

// The page count is of pages held, which may include ended ones until the next open drops them.
OperatorWorld::BankIdHoldings OperatorWorld::bankIdHoldings() const {
    std::lock_guard lock(impl_->mutex);
    const double now = plat::Clock::now();
    return {impl_->bankId.size(), impl_->bankIdCounts.counts(now), impl_->bankIdCounts.numbers(now),
            impl_->bankIdCounts.bytes(now)};
}

// Only looks: the approval stays, and its step is not checked, so a true here does not promise
// that a take for a given step succeeds.
bool OperatorWorld::hasBankIdApproval(const std::string& token, const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->bankId.approval(token, mobileNumber, plat::Clock::now()) != nullptr;
}

bool OperatorWorld::takeBankIdApproval(const std::string& token, const std::string& mobileNumber,
                                       std::initializer_list<BankIdStep> steps) {
    // Check and removal happen under one lock, so two requests at once cannot both spend the same
    // approval.
    std::lock_guard lock(impl_->mutex);
    return impl_->bankId.take(token, mobileNumber, steps, plat::Clock::now());
}

bool OperatorWorld::raiseLimits(const std::string& token, const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    // The approval is spent before the raise is recorded, and one made for another step neither
    // raises the limits nor is used up.
    if (!impl_->bankId.take(token, mobileNumber, {BankIdStep::LimitRaise}, plat::Clock::now())) return false;
    impl_->raisedLimits.insert(mobileNumber);
    return true;
}

bool OperatorWorld::hasRaisedLimits(const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->raisedLimits.count(mobileNumber) > 0;
}

}  // namespace tovan::service
