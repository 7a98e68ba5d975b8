#pragma once
#include <cstdint>
#include <string>

#include "core/net/BaseParser.h"

namespace tovan {

// Reads the BankID validation answer: the integer value of "errorCode"; 8787 when the
// answer cannot be read; 0 for a body that is no JSON object.
class ValidateBankIDParser : public BaseParser {
public:
    int64_t parseJSONResponse(const std::string& text);
};

}  // namespace tovan
