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

void OperatorWorld::Impl::touchAccountLocked(const std::string& mobileNumber) {
    const double now = plat::Clock::now();
    accountTimes.sweep(now, std::max(kCodeWindowSeconds, freezeSeconds()), [&](const std::string& number) {
        auto it = accounts.find(number);
        if (it != accounts.end() && !personLocked(number) && it->second.device.empty()) accounts.erase(it);
    });
    accountTimes.touch(mobileNumber, now);
}

bool OperatorWorld::Impl::countWrongProofLocked(const std::string& mobileNumber, Asker asker) {
    touchAccountLocked(mobileNumber);
    Proofs& proofs = accounts[mobileNumber].of(asker);
    if (++proofs.wrongProofs < kWrongProofLimit) return false;
    proofs.wrongProofs = 0;
    proofs.frozenUntil = plat::Clock::now() + freezeSeconds();
    // The codes the freeze guarded are spent: after it, a fresh page brings a fresh code.
    bankId.voidOpenPages(mobileNumber, asker == Asker::RegisteredPhone);
    return true;
}

bool OperatorWorld::Impl::isFrozenLocked(const std::string& mobileNumber, Asker asker) const {
    auto it = accounts.find(mobileNumber);
    return it != accounts.end() && plat::Clock::now() < it->second.of(asker).frozenUntil;
}

OperatorWorld::Asker OperatorWorld::Impl::askerLocked(const std::string& token, const std::string& mobileNumber) const {
    auto account = accounts.find(mobileNumber);
    const std::string registered = account != accounts.end() ? account->second.device : std::string();
    return !registered.empty() && sessions.deviceFor(token) == registered ? Asker::RegisteredPhone : Asker::OtherPhone;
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

bool OperatorWorld::isFrozen(const std::string& mobileNumber, Asker asker) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->isFrozenLocked(mobileNumber, asker);
}

bool OperatorWorld::countWrongProof(const std::string& mobileNumber, Asker asker) {
    std::lock_guard lock(impl_->mutex);
    return impl_->countWrongProofLocked(mobileNumber, asker);
}

void OperatorWorld::countRightProof(const std::string& mobileNumber, Asker asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->accounts[mobileNumber].of(asker).wrongProofs = 0;
}

bool OperatorWorld::mayIssueCode(const std::string& mobileNumber, Asker asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->touchAccountLocked(mobileNumber);
    auto& sent = impl_->accounts[mobileNumber].of(asker).codesSent;
    const double now = plat::Clock::now();
    while (!sent.empty() && sent.front() <= now - kCodeWindowSeconds) sent.pop_front();
    if (sent.size() >= size_t(kCodesPerHour)) return false;
    sent.push_back(now);
    return true;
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
