/*
 * Hands the text to the shared parse with an empty callback and returns its status.
 */
#include "onboarding/ValidateCardParser.h"

namespace tovan {

int64_t ValidateCardParser::parseJSONResponse(const std::optional<std::string>& text) {
    return parse(text, [](const plat::Json&) {});
}

}  // namespace tovan
