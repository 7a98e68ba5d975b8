#include "platform/security/LocalAuthentication.h"

#include <mutex>

#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"

namespace plat::security {

namespace {

struct Script {
    bool available = false;
    int64_t unavailableError = LAErrorTouchIDNotEnrolled;
    bool succeeds = false;
    int64_t failure = LAErrorAuthenticationFailed;
    std::string lastReason;
    std::string lastFallbackTitle;
    int evaluations = 0;
};

ProcessLocal<Script> gScript;

template <class F>
auto withScript(F f) {
    std::lock_guard lock(gScript.mutex());
    return f(gScript.get());
}

}  // namespace

bool LAContext::canEvaluatePolicyError(LAPolicy, int64_t* error) const {
    return withScript([error](Script& s) {
        if (!s.available && error) *error = s.unavailableError;
        return s.available;
    });
}

void LAContext::evaluatePolicyLocalizedReasonReply(LAPolicy, const std::string& localizedReason,
                                                   std::function<void(bool, int64_t)> reply) const {
    const auto [success, error] = withScript([&](Script& s) {
        s.lastReason = localizedReason;
        s.lastFallbackTitle = localizedFallbackTitle;
        ++s.evaluations;
        if (!s.available) return std::pair<bool, int64_t>{false, s.unavailableError};
        return s.succeeds ? std::pair<bool, int64_t>{true, 0} : std::pair<bool, int64_t>{false, s.failure};
    });
    // Copied out of the binding: clang 14 cannot capture a structured binding.
    dispatchGlobal([reply = std::move(reply), ok = success, code = error] {
        if (reply) reply(ok, code);
    });
}

void LAContext::setAvailability(bool available, int64_t error) {
    withScript([&](Script& s) {
        s.available = available;
        s.unavailableError = error;
        return 0;
    });
}

void LAContext::setNextOutcome(bool success, int64_t error) {
    withScript([&](Script& s) {
        s.succeeds = success;
        s.failure = error;
        return 0;
    });
}

std::string LAContext::lastReason() {
    return withScript([](Script& s) { return s.lastReason; });
}

std::string LAContext::lastFallbackTitle() {
    return withScript([](Script& s) { return s.lastFallbackTitle; });
}

int LAContext::evaluationCount() {
    return withScript([](Script& s) { return s.evaluations; });
}

}  // namespace plat::security
