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

void dropUntil(std::vector<double>& times, double since) {
    times.erase(times.begin(), std::upper_bound(times.begin(), times.end(), since));
}

// How many of the times (oldest first) came after `since`.
size_t countAfter(const std::vector<double>& times, double since) {
    return static_cast<size_t>(times.end() - std::upper_bound(times.begin(), times.end(), since));
}

}  // namespace

double Proofs::strangersFreeze(int wrong, double freezeSeconds) {
    if (wrong < kWrongInARow) return 0;
    if (wrong == kWrongInARow) return freezeSeconds;
    // Doubling past the cap's exponent changes nothing: the cap holds from there.
    const int doublings = std::min(wrong - kWrongInARow, 40);
    return std::min(std::max(freezeSeconds, kShortestGrowingFreezeSeconds) * std::ldexp(1.0, doublings),
                    kLongestFreezeSeconds);
}

const Proofs::Counts* Proofs::counts(const std::string& number, const ProofAsker& asker) const {
    auto n = numbers_.find(number);
    if (n == numbers_.end()) return nullptr;
    if (asker.kind == Kind::OtherPhone) return &n->second.strangers;
    auto a = n->second.phones.find(asker.key());
    return a != n->second.phones.end() ? &a->second : nullptr;
}

Proofs::Counts& Proofs::counts(Number& number, const ProofAsker& asker) {
    return asker.kind == Kind::OtherPhone ? number.strangers : number.phones[asker.key()];
}

void Proofs::settle(Counts& strangers, double now) {
    if (strangers.wrong > 0 && now >= std::max(strangers.lastWrong, strangers.frozenUntil) + kQuietSeconds)
        strangers.wrong = 0;
}

bool Proofs::frozen(const std::string& number, const ProofAsker& asker, double now) const {
    const Counts* c = counts(number, asker);
    return c && now < c->frozenUntil;
}

bool Proofs::countWrong(const std::string& number, const ProofAsker& asker, double now, double freezeSeconds) {
    auto it = numbers_.try_emplace(number).first;
    Number& n = it->second;
    Counts& c = counts(n, asker);
    if (asker.kind != Kind::OtherPhone) {
        // Her own phones: a freeze of the configured length every third wrong proof in a row.
        c.lastWrong = now;
        if (++c.wrong < kWrongInARow) return false;
        c.wrong = 0;
        c.frozenUntil = now + freezeSeconds;
        return true;
    }
    settle(c, now);
    c.wrong = std::min(c.wrong + 1, 1 << 20);
    c.lastWrong = now;
    if (n.held) place(it->first, n, true);
    const double freeze = strangersFreeze(c.wrong, freezeSeconds);
    if (freeze <= 0) return false;
    c.frozenUntil = now + freeze;
    return true;
}

void Proofs::countRight(const std::string& number, const ProofAsker& asker, double) {
    auto n = numbers_.find(number);
    if (n == numbers_.end()) return;
    if (asker.kind == Kind::OtherPhone) {
        n->second.strangers.wrong = 0;
        if (n->second.held) place(n->first, n->second, true);
    } else if (auto a = n->second.phones.find(asker.key()); a != n->second.phones.end()) {
        a->second.wrong = 0;
    }
}

bool Proofs::mayIssueCode(const std::string& number, const ProofAsker& asker, double now) {
    Number& n = numbers_[number];
    Counts& c = counts(n, asker);
    dropUntil(n.codesSent, now - kDaySeconds);
    dropUntil(c.codesSent, now - kDaySeconds);
    const double hourAgo = now - kCodeWindowSeconds;
    if (n.codesSent.size() >= kNumberCodesPerDay || countAfter(n.codesSent, hourAgo) >= kNumberCodesPerHour)
        return false;
    if (countAfter(c.codesSent, hourAgo) >= kCodesPerHour) return false;
    if (asker.kind == Kind::OtherPhone && c.codesSent.size() >= kStrangersCodesPerDay) return false;
    n.codesSent.push_back(now);
    c.codesSent.push_back(now);
    return true;
}

void Proofs::countRightCode(const std::string& number, const ProofAsker& asker, double now) {
    countRight(number, asker, now);
    if (asker.kind == Kind::RegisteredPhone || asker.phone.empty()) return;
    numbers_[number].provedPhones[asker.phone] = now;
}

bool Proofs::provedPhone(const std::string& number, const std::string& phone, double now) const {
    auto n = numbers_.find(number);
    if (n == numbers_.end() || phone.empty()) return false;
    auto proved = n->second.provedPhones.find(phone);
    return proved != n->second.provedPhones.end() && now < proved->second + kDaySeconds;
}

bool Proofs::bankIdSpent(const std::string& number, const ProofAsker& asker, double now) const {
    const Counts* c = counts(number, asker);
    return c && countAfter(c->wrongBankIdAnswers, now - kDaySeconds) >= kBankIdWrongAnswersPerDay;
}

bool Proofs::countWrongBankId(const std::string& number, const ProofAsker& asker, double now, double freezeSeconds) {
    // An answer is judged only below the day's bound, so the day holds no more than it.
    std::vector<double>& day = counts(numbers_[number], asker).wrongBankIdAnswers;
    dropUntil(day, now - kDaySeconds);
    day.push_back(now);
    return countWrong(number, asker, now, freezeSeconds);
}

bool Proofs::prune(Number& n, double now) {
    auto spent = [&](Counts& c) {
        dropUntil(c.codesSent, now - kDaySeconds);
        dropUntil(c.wrongBankIdAnswers, now - kDaySeconds);
        return now >= c.frozenUntil && c.wrong == 0 && c.codesSent.empty() && c.wrongBankIdAnswers.empty();
    };
    // A phone's wrong proofs in a row count only towards a freeze while it is kept: a day.
    for (auto it = n.phones.begin(); it != n.phones.end();) {
        if (now >= it->second.lastWrong + kDaySeconds) it->second.wrong = 0;
        it = spent(it->second) ? n.phones.erase(it) : std::next(it);
    }
    settle(n.strangers, now);
    const bool strangersSpent = spent(n.strangers);
    dropUntil(n.codesSent, now - kDaySeconds);
    std::erase_if(n.provedPhones, [&](const auto& proved) { return now >= proved.second + kDaySeconds; });
    return !strangersSpent || !n.phones.empty() || !n.codesSent.empty() || !n.provedPhones.empty();
}

void Proofs::place(const std::string& number, Number& n, bool held) {
    if (n.held) heldOrder_.erase(n.heldKey);
    n.held = held;
    if (!held) return;
    n.heldKey = {n.strangers.wrong, ++touches_, number};
    heldOrder_.insert(n.heldKey);
}

void Proofs::forget(std::map<std::string, Number>::iterator it) {
    if (it->second.held) heldOrder_.erase(it->second.heldKey);
    numbers_.erase(it);
}

void Proofs::touch(const std::string& number, double now, double windowSeconds,
                   const std::function<bool(const std::string& number)>& isPerson) {
    times_.sweep(now, windowSeconds, [&](const std::string& idle) {
        auto it = numbers_.find(idle);
        if (it == numbers_.end()) return;
        if (prune(it->second, now)) times_.touch(idle, now);
        else forget(it);
    });
    times_.touch(number, now);
    auto it = numbers_.try_emplace(number).first;
    place(it->first, it->second, !isPerson(number));
    // The numbers of no person are held within a count: past it, the one whose strangers' count
    // guards least goes (never the one asking now), as guessing it starts from the least.
    while (heldOrder_.size() > kNumbersHeld) {
        auto least = heldOrder_.begin();
        if (std::get<2>(*least) == number) least = std::next(least);
        auto victim = numbers_.find(std::get<2>(*least));
        times_.forget(victim->first);
        forget(victim);
    }
}

// The world's side: the asker of a request, and the proofs counted under the world's lock.

void OperatorWorld::Impl::touchAccountLocked(const std::string& mobileNumber) {
    const double now = plat::Clock::now();
    const double window = std::max(Proofs::kCodeWindowSeconds, freezeSeconds());
    accountTimes.sweep(now, window, [&](const std::string& number) {
        auto it = accounts.find(number);
        if (it != accounts.end() && !personLocked(number) && it->second.device.empty()) accounts.erase(it);
    });
    accountTimes.touch(mobileNumber, now);
    proofs.touch(mobileNumber, now, window, [&](const std::string& number) { return personLocked(number) != nullptr; });
}

bool OperatorWorld::Impl::countWrongProofLocked(const std::string& mobileNumber, const Asker& asker) {
    touchAccountLocked(mobileNumber);
    return frozeLocked(mobileNumber, asker, proofs.countWrong(mobileNumber, asker, plat::Clock::now(), freezeSeconds()));
}

bool OperatorWorld::Impl::frozeLocked(const std::string& mobileNumber, const Asker& asker, bool froze) {
    // The codes the freeze guarded are spent: after it, a fresh page brings a fresh code.
    if (froze) bankId.voidOpenPages(mobileNumber, asker.key());
    return froze;
}

bool OperatorWorld::Impl::isFrozenLocked(const std::string& mobileNumber, const Asker& asker) const {
    return proofs.frozen(mobileNumber, asker, plat::Clock::now());
}

OperatorWorld::Asker OperatorWorld::Impl::askerLocked(const std::string& token, const std::string& mobileNumber) const {
    auto account = accounts.find(mobileNumber);
    const std::string registered = account != accounts.end() ? account->second.device : std::string();
    const std::string device = sessions.deviceFor(token);
    Asker asker;
    asker.phone = device.empty() ? "token:" + token : device;
    if (!registered.empty() && device == registered) asker.kind = Asker::Kind::RegisteredPhone;
    else if (proofs.provedPhone(mobileNumber, asker.phone, plat::Clock::now())) asker.kind = Asker::Kind::ProvedPhone;
    else asker.kind = Asker::Kind::OtherPhone;
    return asker;
}

void OperatorWorld::Impl::noteSentCodeLocked(bool bankId, const std::string& mobileNumber, const std::string& code) {
    sentCodes.push_back({bankId, mobileNumber, code});
    ++sentCodesEnd;
    if (sentCodes.size() > kSentCodesKept) sentCodes.pop_front();
}

OperatorWorld::Asker OperatorWorld::askerFor(const std::string& token, const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->askerLocked(token, mobileNumber);
}

bool OperatorWorld::isFrozen(const std::string& mobileNumber, const Asker& asker) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->isFrozenLocked(mobileNumber, asker);
}

bool OperatorWorld::countWrongProof(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    return impl_->countWrongProofLocked(mobileNumber, asker);
}

void OperatorWorld::countRightProof(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->proofs.countRight(mobileNumber, asker, plat::Clock::now());
}

bool OperatorWorld::countWrongCode(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->touchAccountLocked(mobileNumber);
    return impl_->frozeLocked(
        mobileNumber, asker,
        impl_->proofs.countWrong(mobileNumber, asker, plat::Clock::now(), impl_->freezeSeconds()));
}

void OperatorWorld::countRightCode(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->touchAccountLocked(mobileNumber);
    impl_->proofs.countRightCode(mobileNumber, asker, plat::Clock::now());
}

bool OperatorWorld::mayIssueCode(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->touchAccountLocked(mobileNumber);
    return impl_->proofs.mayIssueCode(mobileNumber, asker, plat::Clock::now());
}

void OperatorWorld::rememberSms(const std::string& mobileNumber, const std::string& code) {
    std::lock_guard lock(impl_->mutex);
    impl_->lastSmsNumber = mobileNumber;
    impl_->lastSmsCode = code;
    impl_->noteSentCodeLocked(false, mobileNumber, code);
}

std::vector<OperatorWorld::SentCode> OperatorWorld::codesSentSince(uint64_t& mark) const {
    std::lock_guard lock(impl_->mutex);
    const uint64_t first = impl_->sentCodesEnd - impl_->sentCodes.size();
    std::vector<SentCode> out;
    for (uint64_t n = std::max(mark, first); n < impl_->sentCodesEnd; ++n) out.push_back(impl_->sentCodes[n - first]);
    mark = impl_->sentCodesEnd;
    return out;
}

std::optional<std::pair<std::string, std::string>> OperatorWorld::lastSms() const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->lastSmsCode.empty()) return std::nullopt;
    return std::make_pair(impl_->lastSmsNumber, impl_->lastSmsCode);
}

}  // namespace tovan::service
