#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"
#include "onboarding/BankNameBO.h"

namespace tovan {

// The answer of GET_BANK_NAME. The result is made when the answer's object is first read, so
// it is absent for a body that is not a JSON object and filled as far as reading got when a
// later member cannot be read. statusCode 9000 success, 8787 unreadable.
class GetBankNameForAccountNumberParser : public BaseParser {
public:
    int64_t statusCode = 0;
    std::shared_ptr<BankNameBO> objBankName;

    std::shared_ptr<BankNameBO> parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
