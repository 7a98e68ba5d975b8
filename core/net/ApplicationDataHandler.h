#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/net/BaseDataHandler.h"

namespace tovan {

// The data handler for requests of the application as a whole: the invoice setting, the
// unread counts, an information card, the lock-screen payment switch and the unauthenticated
// token. Each operation posts one JSON body (every value a text) and answers its block with
// one envelope whose result object is the owner (bmoObject); with no owner the block gets
// none. No operation encrypts anything itself. Blocks run on the main thread.
class ApplicationDataHandler : public BaseDataHandler {
public:
    // The fingerprint answers are read into the login subsystem's TouchId, whose maker that
    // subsystem registers at start-up; without it their envelope has no result. Program
    // wiring: it outlives ProcessState resets.
    using AnswerMaker = std::function<std::shared_ptr<iSerializableProtocol>()>;
    static void registerTouchIdAnswerMaker(AnswerMaker maker);

    void updateReceiveInvoiceStatusWithcompletionHandler(bool receive, ResponseCompletion completion);
    // Switches fingerprint login on for this phone with the PIN proof and the encrypted client
    // nonce; the envelope's result is a new TouchId holding the issued token.
    void authenticateTouchIdFromServerWithPinClientNonceWithCompletionHandler(const std::string& touchToken,
                                                                            const std::string& clientNonce,
                                                                            ResponseCompletion completion);
    // Switches fingerprint login off for this phone; the envelope's result is a new TouchId.
    void disableTouchIdFromServerWithCompletionHandler(ResponseCompletion completion);
    void fetchAllTabUnreadCountwithcompletionHandler(ResponseCompletion completion);
    void fetchInfoCardDetailsForInfoCardIDWithCompletionHandler(const std::string& infoCardId,
                                                               ResponseCompletion completion);
    // On the person-to-business service; the token goes in the "Authorization" header only.
    void usePinInLockScreenPaymentAndLockscreenPinStausWithcompletionHandler(const std::string& token, bool enabled,
                                                                            ResponseCompletion completion);
    // encryptedKey arrives wrapped; the owner receives the reply with {"UnAuthToken": "UnAuthToken"}.
    void getUnauthTokenAndEncreptedkeyAndApplicationVersionAndApplicationPlatformWithcompletionHandler(
        const std::string& deviceID, const std::string& encryptedKey, const std::string& applicationVersion,
        const std::string& platform, ResponseCompletion completion);

private:
    void post(const std::string& url, const HeaderDictionary& headers, const plat::Json& body,
              const plat::Json& params, ResponseCompletion completion);
    // With a result object of its own, which the request keeps alive; otherwise the owner.
    void postForResult(const std::string& url, const HeaderDictionary& headers, const plat::Json& body,
                       const plat::Json& params, std::shared_ptr<iSerializableProtocol> result,
                       ResponseCompletion completion);
};

}  // namespace tovan
