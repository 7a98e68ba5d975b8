#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"
#include "platform/base/Types.h"

namespace tovan {

// An answer carrying the terms: the four members are kept as they arrive (any JSON value;
// none when the member is missing), and "errorCode" is the result (9000 success, 8787
// unreadable).
class GetTermsAndConditionParser : public BaseParser {
public:
    std::optional<plat::Json> terms;
    std::optional<plat::Json> privacy;
    std::optional<plat::Json> versionNumber;
    std::optional<plat::Json> releaseDate;

    int64_t parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
