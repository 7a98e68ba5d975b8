#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace plat::security {

// Error codes of a refused policy or a failed evaluation, as the platform reports them.
enum LAError : int64_t {
    LAErrorAuthenticationFailed = -1,
    LAErrorUserCancel = -2,
    LAErrorUserFallback = -3,
    LAErrorSystemCancel = -4,
    LAErrorPasscodeNotSet = -5,
    LAErrorTouchIDNotAvailable = -6,
    LAErrorTouchIDNotEnrolled = -7,
};

enum class LAPolicy { DeviceOwnerAuthenticationWithBiometrics, DeviceOwnerAuthentication };

// The fingerprint reader. One context per evaluation. Whether the phone can evaluate and
// how the next evaluation ends are scripted (by tests and the console); a reader that was
// told nothing fails closed: it cannot evaluate (not enrolled) and a started evaluation fails.
// The reply of an evaluation arrives on a worker thread, never on the main thread.
class LAContext {
public:
    // The title of the password button in the prompt; empty offers none.
    std::string localizedFallbackTitle = "Enter Password";

    // True when the policy can be evaluated; otherwise false and *error holds the reason.
    bool canEvaluatePolicyError(LAPolicy policy, int64_t* error) const;
    // Shows the prompt with the reason and answers (success, error code; 0 on success) on a
    // worker thread.
    void evaluatePolicyLocalizedReasonReply(LAPolicy policy, const std::string& localizedReason,
                                            std::function<void(bool success, int64_t error)> reply) const;

    // --- scripting (any thread)
    // available: the reader can evaluate; otherwise `error` is what canEvaluate reports.
    static void setAvailability(bool available, int64_t error = LAErrorTouchIDNotEnrolled);
    // How the next evaluations end: success, or failure with the error code.
    static void setNextOutcome(bool success, int64_t error = LAErrorAuthenticationFailed);
    // What the last prompt showed (reason and fallback title) and how many were started.
    static std::string lastReason();
    static std::string lastFallbackTitle();
    static int evaluationCount();
};

}  // namespace plat::security
