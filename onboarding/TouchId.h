#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/net/Response.h"
#include "core/net/iSerializableProtocol.h"

namespace tovan {

// Fingerprint login at the server. Only switching it off is here until the login flow is
// built.
class TouchId : public iSerializableProtocol {
public:
    std::string touchIdToken;

    // Sends the disable request with the vendor identifier and the request token; the block
    // gets the answer on the main thread.
    static void disableTouchIdWithCompletionHandler(std::function<void(std::shared_ptr<Response>)> completion);

    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;
};

}  // namespace tovan
