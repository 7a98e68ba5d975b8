#include "service/Proofs.h"

#include "service/OperatorWorld.h"

#include <algorithm>
#include <deque>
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

void dropUntil(std::deque<double>& times, double since) {
    while (!times.empty() && times.front() <= since) times.pop_front();
}

// How many of the times (oldest first) came after `since`.
size_t countAfter(const std::deque<double>& times, double since) {
    return static_cast<size_t>(times.end() - std::upper_bound(times.begin(), times.end(), since));
}

}  // namespace

const Proofs::Counts* Proofs::counts(const std::string& number, const ProofAsker& asker) const {
    auto n = numbers_.find(number);
    if (n == numbers_.end()) return nullptr;
    auto a = n->second.askers.find(asker.key());
    return a != n->second.askers.end() ? &a->second : nullptr;
}

bool Proofs::frozen(const std::string& number, const ProofAsker& asker, double now) const {
    const Counts* c = counts(number, asker);
    return c && now < c->frozenUntil;
}

bool Proofs::countWrong(const std::string& number, const ProofAsker& asker, double now, double freezeSeconds) {
    Counts& c = numbers_[number].askers[asker.key()];
    if (++c.wrongInARow < kWrongInARow) return false;
    c.wrongInARow = 0;
    c.frozenUntil = now + freezeSeconds;
    return true;
}

void Proofs::countRight(const std::string& number, const ProofAsker& asker, double) {
    auto n = numbers_.find(number);
    if (n == numbers_.end()) return;
    if (auto a = n->second.askers.find(asker.key()); a != n->second.askers.end()) a->second.wrongInARow = 0;
}

bool Proofs::mayIssueCode(const std::string& number, const ProofAsker& asker, double now) {
    std::deque<double>& sent = numbers_[number].askers[asker.key()].codesSent;
    dropUntil(sent, now - kCodeWindowSeconds);
    if (sent.size() >= kCodesPerHour) return false;
    sent.push_back(now);
    return true;
}

bool Proofs::countWrongCode(const std::string& number, const ProofAsker& asker, double now, double freezeSeconds) {
    if (asker.kind != ProofAsker::Kind::RegisteredPhone) {
        // Only whether the day holds more than the bound matters: the newest beyond it do.
        std::deque<double>& wrong = numbers_[number].wrongCodes;
        wrong.push_back(now);
        if (wrong.size() > kWrongCodesBeforeProofsShare + 1) wrong.pop_front();
    }
    return countWrong(number, asker, now, freezeSeconds);
}

void Proofs::countRightCode(const std::string& number, const ProofAsker& asker, double now) {
    countRight(number, asker, now);
    if (asker.kind == ProofAsker::Kind::RegisteredPhone || asker.phone.empty()) return;
    Number& n = numbers_[number];
    // Past the bound, a right code may be one guess among many: its phone proves nothing more.
    if (countAfter(n.wrongCodes, now - kDaySeconds) > kWrongCodesBeforeProofsShare) return;
    n.provedPhones[asker.phone] = now;
}

bool Proofs::provedPhone(const std::string& number, const std::string& phone, double now) const {
    auto n = numbers_.find(number);
    if (n == numbers_.end() || phone.empty()) return false;
    auto proved = n->second.provedPhones.find(phone);
    return proved != n->second.provedPhones.end() && now < proved->second + kDaySeconds;
}

bool Proofs::bankIdSpent(const std::string& number, const ProofAsker& asker, double now) const {
    auto n = numbers_.find(number);
    if (n == numbers_.end()) return false;
    const double since = now - kDaySeconds;
    if (const Counts* c = counts(number, asker); c && countAfter(c->wrongBankIdAnswers, since) >= kBankIdWrongAnswersPerDay)
        return true;
    return asker.kind == ProofAsker::Kind::OtherPhone &&
           countAfter(n->second.strangersBankIdAnswers, since) >= kBankIdWrongAnswersPerDay;
}

bool Proofs::countWrongBankId(const std::string& number, const ProofAsker& asker, bool rightIdentityNumber,
                              double now, double freezeSeconds) {
    Number& n = numbers_[number];
    const double since = now - kDaySeconds;
    // An answer is judged only below both bounds, so neither day holds more than its bound.
    std::deque<double>& own = n.askers[asker.key()].wrongBankIdAnswers;
    dropUntil(own, since);
    own.push_back(now);
    if (rightIdentityNumber && asker.kind == ProofAsker::Kind::OtherPhone) {
        dropUntil(n.strangersBankIdAnswers, since);
        n.strangersBankIdAnswers.push_back(now);
    }
    return countWrong(number, asker, now, freezeSeconds);
}

bool Proofs::prune(Number& n, double now) {
    for (auto it = n.askers.begin(); it != n.askers.end();) {
        Counts& c = it->second;
        dropUntil(c.codesSent, now - kCodeWindowSeconds);
        dropUntil(c.wrongBankIdAnswers, now - kDaySeconds);
        if (now >= c.frozenUntil && c.codesSent.empty() && c.wrongBankIdAnswers.empty()) it = n.askers.erase(it);
        else ++it;
    }
    dropUntil(n.strangersBankIdAnswers, now - kDaySeconds);
    dropUntil(n.wrongCodes, now - kDaySeconds);
    std::erase_if(n.provedPhones, [&](const auto& proved) { return now >= proved.second + kDaySeconds; });
    n.pruneAt = std::max<size_t>(kPruneFloor, 2 * n.askers.size());
    return !n.askers.empty() || !n.strangersBankIdAnswers.empty() || !n.wrongCodes.empty() || !n.provedPhones.empty();
}

void Proofs::touch(const std::string& number, double now, double windowSeconds,
                   const std::function<bool(const std::string& number)>& isPerson) {
    times_.sweep(now, windowSeconds, [&](const std::string& idle) {
        auto it = numbers_.find(idle);
        if (it == numbers_.end()) return;
        // A person's counts last their own times (a day at most); another number's only the
        // window of its codes.
        if (isPerson(idle) && prune(it->second, now)) times_.touch(idle, now);
        else numbers_.erase(it);
    });
    times_.touch(number, now);
    // Many phones asking for one number: what no longer counts goes as the phones add up.
    auto n = numbers_.find(number);
    if (n != numbers_.end() && n->second.askers.size() >= n->second.pruneAt) prune(n->second, now);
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
        impl_->proofs.countWrongCode(mobileNumber, asker, plat::Clock::now(), impl_->freezeSeconds()));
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
