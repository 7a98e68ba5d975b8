/*
 * Returns the shared parse's status and takes no other field from the answer.
 */
#include "onboarding/UpdatePINParser.h"

namespace tovan {

int64_t UpdatePINParser::parseJSONResponse(const std::optional<std::string>& text) { return parse(text, nullptr); }

}  // namespace tovan
