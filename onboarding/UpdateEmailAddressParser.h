#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"

namespace tovan {

// The answer of the profile activation: its "errorCode" (9000 success, 8787 unreadable).
class UpdateEmailAddressParser : public BaseParser {
public:
    int64_t parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
