/*
 * Passes the body to the shared parse without a member reader and returns just the result code.
 */
#include "onboarding/GetAccountCheckParser.h"

namespace tovan {

int64_t GetAccountCheckParser::parseJSONResponse(const std::optional<std::string>& text) { return parse(text, nullptr); }

}  // namespace tovan
