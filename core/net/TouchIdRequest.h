#pragma once
#include <optional>
#include <string>

#include "core/net/iSerializableProtocol.h"

namespace tovan {

// The body of both fingerprint requests: only the members that are set, in this order.
class TouchIdRequest : public iSerializableProtocol {
public:
    std::optional<std::string> touchToken;   // "touchToken"
    std::optional<std::string> clientNonce;  // "clientNonce"
    std::optional<std::string> deviceId;     // "deviceId"
    std::optional<std::string> tokenId;      // "tokenID"

    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json&, const plat::Json&) override {}
};

}  // namespace tovan
