#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"

namespace tovan {

// The answer of a request for a new SMS code: its "errorCode" (9000 success, 8787 unreadable,
// 0 for text that is not JSON or an answer without a code; a null code reads as 0).
class GenerateOTPParser : public BaseParser {
public:
    int64_t parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
