/*
 * Fills the transaction's texts through the shared parse and keeps the code it returns in
 * statusCode, which callers read afterwards because nothing is returned.
 */
#include "onboarding/InitializePSPParser.h"

namespace tovan {

void InitializePSPParser::parseJSONResponse(const std::optional<std::string>& text) {
    statusCode = parse(text, [this](const plat::Json& answer) {
        profileId = textOf(answer, "profileId");
        strPspTransactionId = textOf(answer, "pspTransactionId");
        strTerminalURL = textOf(answer, "terminalURL");
    });
}

}  // namespace tovan
