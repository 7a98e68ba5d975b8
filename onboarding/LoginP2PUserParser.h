#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"

namespace tovan {

// The login answer. A flag sent as anything but text (a JSON boolean, an object) makes the
// whole answer unreadable: 8787, with the fields read before it kept.
class LoginP2PUserParser : public BaseParser {
public:
    std::string authorisedTokenID;  // "tokenID", null-safe
    bool isNewDevice = false;       // "isNewDevice": the text "true" in any case
    bool termsUpdated = false;      // "termsUpdated": read, not used by the login
    int64_t statusCode = 0;         // "errorCode"
    std::string infoCardId;         // null-safe
    std::string tovanAnonymousId;   // only when present
    std::string lockScreenToken;    // only when present; encrypted with the payload key
    std::string touchIdRefreshToken;  // never in the answer

    int64_t parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
