#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/Response.h"
#include "core/net/iSerializableProtocol.h"

namespace tovan {

// Fingerprint login: the phone's fingerprint reader and the two fingerprint requests of the
// service. One shared instance evaluates; enabling and disabling are class operations.
class TouchId : public iSerializableProtocol {
public:
    using ResponseBlock = std::function<void(std::shared_ptr<Response>)>;

    // The token of an enable answer as it arrives (encrypted with the payload key).
    std::string touchIdToken;

    static std::shared_ptr<TouchId> shareInstance();

    // Evaluates a fingerprint. When the reader cannot evaluate at all, the stored token is
    // cleared, the service is to be told later ("TOUCHID_TOKEN_KEY_DELETE_REQUIRED_FROM_SERVER")
    // and the block is never called. Otherwise the block gets the outcome on the reader's
    // reply thread, not on the main thread: callers move to main themselves. Alerts and stored
    // state change on the main queue.
    void validateForTouchIdWithCompletionHandler(std::function<void(bool success)> completion);
    // "ERROR_TEXT" / message / "OK_BUTTON_TEXT", no delegate, as the application-wide alert.
    void showTouchidAutheticationError(const std::string& message);
    bool canAuthenticateByTouchId() const;

    // Enables fingerprint login with a proof of the PIN (clear text in, never sent as such):
    // a fresh client nonce and an HMAC of the encrypted PIN keyed by that nonce. The block
    // gets the answer on the main thread; storing the token is the caller's business.
    static void authenticateTouchIdWithPINWithCompletionHandler(const std::string& pin, ResponseBlock completion);
    // Sends the disable request with the vendor identifier and the request token; the block
    // gets the answer on the main thread.
    static void disableTouchIdWithCompletionHandler(ResponseBlock completion);

    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;
};

}  // namespace tovan
