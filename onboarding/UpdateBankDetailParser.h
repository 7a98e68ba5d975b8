#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"

namespace tovan {

// The answer of ADD_ACCOUNT_NUMBER_URL: the status and the card acquirer's page address and
// transaction id for the first card.
class UpdateBankDetailParser : public BaseParser {
public:
    std::string strPspTransactUrlForPayment;
    std::string strPspTransactionId;

    int64_t parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
