#pragma once
#include <string>
#include <vector>

namespace tovan {

// Ends payment requests handed over by other applications. Only what the PIN login calls is
// here until the in-application payment flow is built: each call is recorded and the pending
// payment is left to that flow.
class InterAppCommunicationManager {
public:
    static InterAppCommunicationManager& sharedManager();

    // The PIN attempts are used up (status 303 for the calling application).
    void handleMaxLoginAttempsReached();
    // The service answered 7000 (status 451).
    void fordMessage();
    void openFallbackUrlWithStatusIsSuccessAndMessageWithInAppErrorCode(bool success, const std::string& message,
                                                                      const std::string& inAppErrorCode);

    // What was called, in order: "maxLoginAttempts", "fordMessage", "fallback:<code>".
    std::vector<std::string> calls;
};

}  // namespace tovan
