#pragma once
#include <optional>
#include <string>

#include "core/net/BaseParser.h"

namespace tovan {

// The answer of GET_BANK_NAME_URL and of the bank-account change. Each member stays absent
// until it is read, so an answer that cannot be read keeps what came before the failure.
// Callers take the integer value of statusCode.
class GetBankNameParser : public BaseParser {
public:
    std::optional<std::string> bankName;
    std::optional<std::string> statusCode;
    std::optional<std::string> _bankAccountNumber;

    void parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
