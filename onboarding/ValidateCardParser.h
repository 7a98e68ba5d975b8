#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"

namespace tovan {

// The answer of the card check of a forgotten PIN: the integer value of "errorCode" (9000
// success); 8787 when the answer cannot be read, 0 for a body that is not JSON.
class ValidateCardParser : public BaseParser {
public:
    int64_t parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
