/*
 * Copies three members as texts, in a fixed order, through the shared parse. The code parse
 * returns is dropped, so callers depend on the statusCode text.
 */
#include "onboarding/GetBankNameParser.h"

namespace tovan {

void GetBankNameParser::parseJSONResponse(const std::optional<std::string>& text) {
    parse(text, [this](const plat::Json& answer) {
        // A member the answer lacks stays absent.
        auto read = [&answer](const char* key, std::optional<std::string>& into) {
            // Without this check a missing member would overwrite the absent state or an earlier
            // call's value.
            if (answer.contains(key)) into = textOf(answer, key);
        };
        read("bankName", bankName);
        read("errorCode", statusCode);
        read("bankAccountNumber", _bankAccountNumber);
    });
}

}  // namespace tovan
