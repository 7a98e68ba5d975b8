/*
 * Hands the body to the shared parse without a member reader, so only the result code comes back.
 */
#include "onboarding/GenerateOTPParser.h"

namespace tovan {

int64_t GenerateOTPParser::parseJSONResponse(const std::optional<std::string>& text) { return parse(text, nullptr); }

}  // namespace tovan
