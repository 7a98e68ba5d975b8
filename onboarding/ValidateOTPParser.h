#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"

namespace tovan {

// The answer of the SMS code check: its "errorCode" read as an integer directly, so a null
// code cannot be read (8787); 9000 success, 0 for text that is not JSON or no code.
class ValidateOTPParser : public BaseParser {
public:
    int64_t parseJSONResponse(const std::optional<std::string>& text);
    // The shared reading of answers whose code must not be null.
    static int64_t statusWithoutNullCode(const std::optional<std::string>& text);
};

}  // namespace tovan
