/*
 * Runs the shared parse and copies two text values of the answer into public fields, which the
 * caller reads after the status.
 */
#include "onboarding/UpdateBankDetailParser.h"

namespace tovan {

int64_t UpdateBankDetailParser::parseJSONResponse(const std::optional<std::string>& text) {
    return parse(text, [this](const plat::Json& answer) {
        strPspTransactUrlForPayment = textOf(answer, "terminalURL");
        strPspTransactionId = textOf(answer, "pspTransactionId");
    });
}

}  // namespace tovan
