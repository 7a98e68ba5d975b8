#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"

namespace tovan {

// The answer of "psp/initializePSP", which opens a card transaction at the card acquirer:
// the page's address and the transaction id. statusCode 9000 success, 8787 unreadable.
class InitializePSPParser : public BaseParser {
public:
    int64_t statusCode = 0;
    std::string profileId;
    std::string strPspTransactionId;
    std::string strTerminalURL;

    void parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
