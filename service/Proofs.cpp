/*
 * Counts proofs, SMS codes and BankID answers per mobile number, and decides when an asker is
 * frozen or a code is refused. A number's record keeps counts apart by road (SMS, BankID), and on
 * each road one shared count for strangers beside one for each registered or proved phone. The
 * world's methods take its lock, and those that count a wrong proof or issue a code first touch
 * the number, which also sweeps idle records. Numbers of no person also stand in an order by when
 * their counts stop binding, so a change to a record has to end in place().
 */
#include "service/Proofs.h"

#include "service/OperatorWorld.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/RunLoop.h"
#include "service/detail/OperatorWorldImpl.h"
#include "service/detail/Replies.h"

namespace tovan::service {

using namespace detail;

namespace {

using Kind = ProofAsker::Kind;

// The binary search needs the times oldest first, which holds because each is appended as it
// happens. A time equal to `since` goes too.
void dropUntil(std::vector<double>& times, double since) {
    times.erase(times.begin(), std::upper_bound(times.begin(), times.end(), since));
}

// How many of the times (oldest first) came after `since`.
size_t countAfter(const std::vector<double>& times, double since) {
    return static_cast<size_t>(times.end() - std::upper_bound(times.begin(), times.end(), since));
}

}  // namespace

// With a configured freeze of 30 seconds, the third wrong proof freezes for 30, the fourth for
// max(30, 120) * 2 = 240, the fifth for 480. At the sixteenth 120 * 2^13 = 983040 passes the
// seven-day cap of 604800, which holds from then on.
double Proofs::strangersFreeze(int wrong, double freezeSeconds) {
    if (wrong < kWrongInARow) return 0;
    if (wrong == kWrongInARow) return freezeSeconds;
    // Doubling past the cap's exponent changes nothing: the cap holds from there.
    const int doublings = std::min(wrong - kWrongInARow, 40);
    return std::min(std::max(freezeSeconds, kShortestGrowingFreezeSeconds) * std::ldexp(1.0, doublings),
                    kLongestFreezeSeconds);
}

// Only looks, and so may return null: for a number without a record, or for a phone that has no
// counts on this road. Strangers have counts as soon as the number has a record.
const Proofs::Counts* Proofs::counts(const std::string& number, const ProofAsker& asker, ProofRoad road) const {
    auto n = numbers_.find(number);
    if (n == numbers_.end()) return nullptr;
    const Road& r = n->second.road(road);
    if (asker.kind == Kind::OtherPhone) return &r.strangers;
    auto a = r.phones.find(asker.key());
    return a != r.phones.end() ? &a->second : nullptr;
}

// Unlike the const lookup this creates a phone's counts on first use, so it is for callers about
// to write.
Proofs::Counts& Proofs::counts(Number& number, const ProofAsker& asker, ProofRoad road) {
    Road& r = number.road(road);
    return asker.kind == Kind::OtherPhone ? r.strangers : r.phones[asker.key()];
}

// Opens a record by itself only for a person's number. Null means no person holds the number and
// nothing is kept for it; such a record is opened by mayIssueCode alone, after admitNewNumber has
// found room.
Proofs::Number* Proofs::find(const std::string& number, double now) {
    auto it = numbers_.find(number);
    if (it != numbers_.end()) return &it->second;
    if (!isPerson || !isPerson(number)) return nullptr;
    times_.touch(number, now);
    return &numbers_[number];
}

void Proofs::settle(Counts& strangers, double now) {
    // The quiet time runs from the later of the last wrong proof and the end of the freeze, so a
    // long freeze does not use up the 90 days.
    if (strangers.wrong > 0 && now >= std::max(strangers.lastWrong, strangers.frozenUntil) + kQuietSeconds)
        strangers.wrong = 0;
}

bool Proofs::frozen(const std::string& number, const ProofAsker& asker, double now, ProofRoad road) const {
    const Counts* c = counts(number, asker, road);
    // The freeze is over at the very second frozenUntil names.
    return c && now < c->frozenUntil;
}

bool Proofs::countWrong(const std::string& number, const ProofAsker& asker, double now, double freezeSeconds,
                        ProofRoad road) {
    Number* n = find(number, now);
    // A wrong proof of a number without a record that no person holds is not counted, so guesses
    // at made-up numbers take no memory.
    if (!n) return false;
    Counts& c = counts(*n, asker, road);
    bool froze = false;
    if (asker.kind != Kind::OtherPhone) {
        // Her own phones: a freeze of the configured length every third wrong proof in a row.
        c.lastWrong = now;
        if (++c.wrong >= kWrongInARow) {
            // The count starts again with the freeze, so this phone has three more tries after it.
            // The strangers' count below keeps growing instead, which is what lengthens their
            // freezes.
            c.wrong = 0;
            c.frozenUntil = now + freezeSeconds;
            froze = true;
        }
    } else {
        // Settles before counting: a wrong proof after the quiet time must count as the first of a
        // new run, not as the next doubling.
        settle(c, now);
        // The bound keeps the count from overflowing; the freeze has long reached its cap by then.
        c.wrong = std::min(c.wrong + 1, 1 << 20);
        c.lastWrong = now;
        const double freeze = strangersFreeze(c.wrong, freezeSeconds);
        if (freeze > 0) {
            c.frozenUntil = now + freeze;
            froze = true;
        }
    }
    place(number, *n);
    return froze;
}

// Clears only the count. A freeze that is already running keeps its end, and a number or phone
// without counts gets none here.
void Proofs::countRight(const std::string& number, const ProofAsker& asker, double, ProofRoad road) {
    auto n = numbers_.find(number);
    if (n == numbers_.end()) return;
    Road& r = n->second.road(road);
    if (asker.kind == Kind::OtherPhone) {
        r.strangers.wrong = 0;
    } else if (auto a = r.phones.find(asker.key()); a != r.phones.end()) {
        a->second.wrong = 0;
    }
    // With the count at zero the number may bind for a shorter time, so its place in the order
    // moves.
    place(n->first, n->second);
}

// Decides whether a number of no person may get a record, by three bounds: places per client in
// the window, places for all clients together, and numbers held. A refusal is not recorded, so it
// costs the client nothing.
bool Proofs::admitNewNumber(const std::string& client, double now) {
    while (!newNumbers_.empty() && now - newNumbers_.front().first >= kCodeWindowSeconds) {
        // The queue and the per-client tally must shrink together; a client goes from the tally at
        // zero so that the map holds only clients of the current window.
        auto spent = newNumbersByClient_.find(newNumbers_.front().second);
        if (spent != newNumbersByClient_.end() && --spent->second == 0) newNumbersByClient_.erase(spent);
        newNumbers_.pop_front();
    }
    auto spent = newNumbersByClient_.find(client);
    const size_t taken = spent != newNumbersByClient_.end() ? spent->second : 0;
    // The min keeps the unsigned subtraction from wrapping below zero. With 3 places left, a
    // client that took 3 is refused and one that took 2 is let in; with none left even a client
    // that took 0 is refused.
    const size_t left = kNewNumbersPerHour - std::min(newNumbers_.size(), kNewNumbersPerHour);
    // Once fewer places are left than an address took, it takes no more: the address that took
    // most stops first, and the last places go to those that asked least.
    if (taken >= kNewNumbersPerClientPerHour || taken >= left) return false;
    // Past the numbers held, only one whose counts no longer bind makes room.
    while (heldOrder_.size() >= kNumbersHeld && heldOrder_.begin()->first <= now) {
        // The first in the order is the one whose counts end soonest. Its time is forgotten first,
        // since the key is read from the record that forget() erases, and forget() also takes it
        // out of heldOrder_, which moves the loop on.
        auto it = numbers_.find(heldOrder_.begin()->second);
        times_.forget(it->first);
        forget(it);
    }
    if (heldOrder_.size() >= kNumbersHeld) return false;
    newNumbers_.emplace_back(now, client);
    ++newNumbersByClient_[client];
    return true;
}

Proofs::CodeVerdict Proofs::mayIssueCode(const std::string& number, const ProofAsker& asker, double now,
                                         const std::string& client) {
    // A record that exists, or a person's number, skips the admission; only a new number of no
    // person has to win a place.
    Number* n = find(number, now);
    if (!n) {
        if (!admitNewNumber(client, now)) return CodeVerdict::NoPlace;
        n = &numbers_[number];
        times_.touch(number, now);
    }
    Counts& c = counts(*n, asker, ProofRoad::Sms);
    // Both lists are cut to the last day first, so their sizes below are the day's counts and only
    // the hour needs countAfter.
    dropUntil(n->codesSent, now - kDaySeconds);
    dropUntil(c.codesSent, now - kDaySeconds);
    const double hourAgo = now - kCodeWindowSeconds;
    CodeVerdict verdict = CodeVerdict::Sent;
    // The number's own bounds hold whoever asks; the asker's hourly bound comes on top, and the
    // daily one for strangers only. A capped request is not added to the lists, so asking again
    // does not prolong the wait.
    if (n->codesSent.size() >= kNumberCodesPerDay || countAfter(n->codesSent, hourAgo) >= kNumberCodesPerHour ||
        countAfter(c.codesSent, hourAgo) >= kCodesPerHour ||
        (asker.kind == Kind::OtherPhone && c.codesSent.size() >= kStrangersCodesPerDay)) {
        verdict = CodeVerdict::Capped;
    } else {
        n->codesSent.push_back(now);
        c.codesSent.push_back(now);
    }
    place(number, *n);
    return verdict;
}

void Proofs::countRightCode(const std::string& number, const ProofAsker& asker, double now) {
    countRight(number, asker, now);
    // The registered phone needs no such mark, and a phone without a name could not be told from
    // another.
    if (asker.kind == Kind::RegisteredPhone || asker.phone.empty()) return;
    auto n = numbers_.find(number);
    if (n == numbers_.end()) return;
    // A repeated proof overwrites the time, so the day starts again.
    n->second.provedPhones[asker.phone] = now;
    place(n->first, n->second);
}

// Compares the time itself rather than trusting that old entries were pruned, since pruning only
// happens when an idle number is swept.
bool Proofs::provedPhone(const std::string& number, const std::string& phone, double now) const {
    auto n = numbers_.find(number);
    if (n == numbers_.end() || phone.empty()) return false;
    auto proved = n->second.provedPhones.find(phone);
    return proved != n->second.provedPhones.end() && now < proved->second + kDaySeconds;
}

bool Proofs::bankIdSpent(const std::string& number, const ProofAsker& asker, double now) const {
    const Counts* c = counts(number, asker, ProofRoad::BankId);
    // Nothing is dropped in a const method, so the day is counted from the times.
    return c && countAfter(c->wrongBankIdAnswers, now - kDaySeconds) >= kBankIdWrongAnswersPerDay;
}

bool Proofs::countWrongBankId(const std::string& number, const ProofAsker& asker, double now, double freezeSeconds) {
    Number* n = find(number, now);
    if (!n) return false;
    // An answer is judged only below the day's bound, so the day holds no more than it.
    std::vector<double>& day = counts(*n, asker, ProofRoad::BankId).wrongBankIdAnswers;
    dropUntil(day, now - kDaySeconds);
    day.push_back(now);
    // countWrong also places the number, so the answer added above is in its order without a call
    // here.
    return countWrong(number, asker, now, freezeSeconds, ProofRoad::BankId);
}

// The latest moment at which anything in the record still matters, or 0 when nothing was counted.
// One wrong proof of a stranger at time t binds until t + 90 days, one of a proved phone until t +
// 1 day.
double Proofs::bindsUntil(const Number& n) {
    double until = 0;
    auto last = [&](const std::vector<double>& times) {
        // The newest time is at the back, and the list binds until that one leaves the day.
        if (!times.empty()) until = std::max(until, times.back() + kDaySeconds);
    };
    for (const Road* road : {&n.sms, &n.bankId}) {
        const Counts& s = road->strangers;
        until = std::max(until, s.frozenUntil);
        if (s.wrong > 0) until = std::max(until, std::max(s.lastWrong, s.frozenUntil) + kQuietSeconds);
        last(s.codesSent);
        last(s.wrongBankIdAnswers);
        for (const auto& [key, c] : road->phones) {
            until = std::max(until, c.frozenUntil);
            if (c.wrong > 0) until = std::max(until, c.lastWrong + kDaySeconds);
            last(c.codesSent);
            last(c.wrongBankIdAnswers);
        }
    }
    last(n.codesSent);
    for (const auto& [phone, when] : n.provedPhones) until = std::max(until, when + kDaySeconds);
    return until;
}

// Drops what has run out and tells whether anything still binds. The caller must then place or
// forget the number, since its stored bindsUntil is not updated here.
bool Proofs::prune(Number& n, double now) {
    auto spent = [&](Counts& c) {
        dropUntil(c.codesSent, now - kDaySeconds);
        dropUntil(c.wrongBankIdAnswers, now - kDaySeconds);
        return now >= c.frozenUntil && c.wrong == 0 && c.codesSent.empty() && c.wrongBankIdAnswers.empty();
    };
    for (Road* road : {&n.sms, &n.bankId}) {
        // A phone's wrong proofs in a row count only towards a freeze while it is kept: a day.
        for (auto it = road->phones.begin(); it != road->phones.end();) {
            // Has to come before spent(), which keeps any phone whose count is not zero.
            if (now >= it->second.lastWrong + kDaySeconds) it->second.wrong = 0;
            it = spent(it->second) ? road->phones.erase(it) : std::next(it);
        }
        settle(road->strangers, now);
        // Called for the lists it trims; the strangers' counts are part of the road and are never
        // erased.
        spent(road->strangers);
    }
    dropUntil(n.codesSent, now - kDaySeconds);
    std::erase_if(n.provedPhones, [&](const auto& proved) { return now >= proved.second + kDaySeconds; });
    return now < bindsUntil(n);
}

void Proofs::place(const std::string& number, Number& n) {
    // The old entry is found by the stored bindsUntil, so it must go before that value is computed
    // anew; otherwise a stale entry would stay in the order.
    if (n.held) heldOrder_.erase({n.bindsUntil, number});
    // A person's number stays out of the order, so admitNewNumber cannot push it out to make room.
    n.held = !isPerson || !isPerson(number);
    if (!n.held) return;
    n.bindsUntil = bindsUntil(n);
    heldOrder_.insert({n.bindsUntil, number});
}

void Proofs::forget(std::map<std::string, Number>::iterator it) {
    // The order's entry is built from the record, so it goes before the record does.
    if (it->second.held) heldOrder_.erase({it->second.bindsUntil, it->first});
    numbers_.erase(it);
}

void Proofs::touch(const std::string& number, double now, double windowSeconds) {
    times_.sweep(now, windowSeconds, [&](const std::string& idle) {
        auto it = numbers_.find(idle);
        if (it == numbers_.end()) return;
        if (prune(it->second, now)) {
            // Something still binds, so the number gets another window before it is looked at
            // again.
            times_.touch(idle, now);
            place(it->first, it->second);
        } else {
            forget(it);
        }
    });
    // Touching never opens a record.
    auto it = numbers_.find(number);
    if (it == numbers_.end()) return;
    times_.touch(number, now);
    // Whether it is a person's may have changed (a registration, a deletion).
    place(it->first, it->second);
}

// An estimate: it counts the capacity of lists and keys, not their size, and rounds node costs
// with fixed allowances.
size_t Proofs::bytes() const {
    // A map's node, about: its links and allocation beside the key and value.
    constexpr size_t kNode = 64;
    auto of = [](const Counts& c) { return (c.codesSent.capacity() + c.wrongBankIdAnswers.capacity()) * sizeof(double); };
    size_t total = times_.bytes() + newNumbers_.size() * (sizeof(newNumbers_.front()) + 16) +
                   newNumbersByClient_.size() * (kNode + 32);
    for (const auto& [number, n] : numbers_) {
        total += kNode + sizeof(number) + sizeof(n) + n.codesSent.capacity() * sizeof(double) +
                 n.provedPhones.size() * (kNode + 64) + (n.held ? kNode + sizeof(number) : 0);
        for (const Road* road : {&n.sms, &n.bankId}) {
            total += of(road->strangers);
            for (const auto& [key, c] : road->phones) total += kNode + sizeof(key) + key.capacity() + sizeof(c) + of(c);
        }
    }
    return total;
}

// The world's side: the asker of a request, and the proofs counted under the world's lock.

void OperatorWorld::Impl::touchAccountLocked(const std::string& mobileNumber) {
    const double now = plat::Clock::now();
    // The window is at least an hour, and longer when the configured freeze is.
    const double window = std::max(Proofs::kCodeWindowSeconds, freezeSeconds());
    accountTimes.sweep(now, window, [&](const std::string& number) {
        auto it = accounts.find(number);
        // An account goes only when it is no person's and has no registered phone; otherwise it
        // stays however idle.
        if (it != accounts.end() && !personLocked(number) && it->second.phone.empty()) accounts.erase(it);
    });
    accountTimes.touch(mobileNumber, now);
    proofs.touch(mobileNumber, now, window);
}

// Hands `froze` back unchanged, so a caller can wrap a count in it and return the result.
bool OperatorWorld::Impl::frozeLocked(const std::string& mobileNumber, const Asker& asker, bool froze) {
    // The BankID codes the freeze guarded are spent: after it, a fresh page brings a fresh code.
    if (froze) bankId.voidOpenPages(mobileNumber, asker.key());
    return froze;
}

bool OperatorWorld::Impl::isFrozenLocked(const std::string& mobileNumber, const Asker& asker, ProofRoad road) const {
    return proofs.frozen(mobileNumber, asker, plat::Clock::now(), road);
}

OperatorWorld::Asker OperatorWorld::Impl::askerLocked(const std::string& token, const std::string& mobileNumber) const {
    // The phone is the token's channel, whatever device id it named.
    auto account = accounts.find(mobileNumber);
    const std::string registered = account != accounts.end() ? account->second.phone : std::string();
    const std::string phone = sessions.channelFor(token);
    Asker asker;
    // A token without a channel stands for itself, so that two such tokens are not taken for one
    // phone.
    asker.phone = phone.empty() ? "token:" + token : phone;
    // Compares the channel, not the token fallback, and needs a registered phone, so an empty
    // channel never matches an empty registration.
    if (!registered.empty() && phone == registered) asker.kind = Asker::Kind::RegisteredPhone;
    else if (proofs.provedPhone(mobileNumber, asker.phone, plat::Clock::now())) asker.kind = Asker::Kind::ProvedPhone;
    else asker.kind = Asker::Kind::OtherPhone;
    return asker;
}

void OperatorWorld::Impl::noteSentCodeLocked(bool bankId, const std::string& mobileNumber, const std::string& code) {
    sentCodes.push_back({bankId, mobileNumber, code});
    // Counts every code ever noted, also those dropped from the front, so that a reader's mark
    // keeps its meaning.
    ++sentCodesEnd;
    if (sentCodes.size() > kSentCodesKept) sentCodes.pop_front();
}

OperatorWorld::Asker OperatorWorld::askerFor(const std::string& token, const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->askerLocked(token, mobileNumber);
}

bool OperatorWorld::isFrozen(const std::string& mobileNumber, const Asker& asker, ProofRoad road) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->isFrozenLocked(mobileNumber, asker, road);
}

bool OperatorWorld::countWrongProof(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    // Sweeps and touches under the same lock as the count, so no other request comes between them.
    impl_->touchAccountLocked(mobileNumber);
    return impl_->proofs.countWrong(mobileNumber, asker, plat::Clock::now(), impl_->freezeSeconds());
}

void OperatorWorld::countRightProof(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->proofs.countRight(mobileNumber, asker, plat::Clock::now());
}

bool OperatorWorld::countWrongCode(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->touchAccountLocked(mobileNumber);
    return impl_->proofs.countWrong(mobileNumber, asker, plat::Clock::now(), impl_->freezeSeconds());
}

void OperatorWorld::countRightCode(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->touchAccountLocked(mobileNumber);
    impl_->proofs.countRightCode(mobileNumber, asker, plat::Clock::now());
}

OperatorWorld::CodeVerdict OperatorWorld::mayIssueCode(const std::string& mobileNumber, const Asker& asker,
                                                       const std::string& client) {
    std::lock_guard lock(impl_->mutex);
    impl_->touchAccountLocked(mobileNumber);
    return impl_->proofs.mayIssueCode(mobileNumber, asker, plat::Clock::now(), client);
}

// The last SMS and the list of sent codes change under one lock, so readers see both or neither.
void OperatorWorld::rememberSms(const std::string& mobileNumber, const std::string& code) {
    std::lock_guard lock(impl_->mutex);
    impl_->lastSmsNumber = mobileNumber;
    impl_->lastSmsCode = code;
    impl_->noteSentCodeLocked(false, mobileNumber, code);
}

std::vector<OperatorWorld::SentCode> OperatorWorld::codesSentSince(uint64_t& mark) const {
    std::lock_guard lock(impl_->mutex);
    // The running number of the oldest code kept. With 10 noted and 4 kept it is 6, so a mark of 3
    // starts at 6 and the codes dropped before that are skipped.
    const uint64_t first = impl_->sentCodesEnd - impl_->sentCodes.size();
    std::vector<SentCode> out;
    for (uint64_t n = std::max(mark, first); n < impl_->sentCodesEnd; ++n) out.push_back(impl_->sentCodes[n - first]);
    mark = impl_->sentCodesEnd;
    return out;
}

std::optional<std::pair<std::string, std::string>> OperatorWorld::lastSms() const {
    std::lock_guard lock(impl_->mutex);
    // An empty code means that none was remembered yet.
    if (impl_->lastSmsCode.empty()) return std::nullopt;
    return std::make_pair(impl_->lastSmsNumber, impl_->lastSmsCode);
}

}  // namespace tovan::service
