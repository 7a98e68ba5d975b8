#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/iSerializableProtocol.h"

namespace tovan {

// A merchant's logo as the services describe it: the logo id (0: no logo), its update time
// as received, and the picture-cache key made of both.
class P2PImage : public iSerializableProtocol {
public:
    int64_t logoId = 0;
    std::optional<std::string> updatedOn;
    // "<logo id>/<update time without blanks, ':', '-' and '.'>"; a missing time reads "(null)".
    std::string logoUrl;

    void setLogoId(int64_t id) { logoId = id; }
    void setUpdatedOn(std::optional<std::string> time) { updatedOn = std::move(time); }
    void updateLogoUrlPath();

    plat::Json readObject(const plat::Json& params) override;
    // Reads "logoId" and "updatedOn" where present and not null, then recomputes the key.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;
};

}  // namespace tovan
