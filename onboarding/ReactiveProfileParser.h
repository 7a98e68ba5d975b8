#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"

namespace tovan {

// The answer of a profile re-activation by card or by BankID: its "errorCode" as an integer
// (9000 success); a top level that is not an object, no body or a null code give 8787.
class ReactiveProfileParser : public BaseParser {
public:
    int64_t parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
