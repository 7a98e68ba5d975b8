/*
 * Passes the body on unchanged to ValidateOTPParser's status routine and returns that result.
 */
#include "onboarding/ReactiveProfileParser.h"

#include "onboarding/ValidateOTPParser.h"

namespace tovan {

int64_t ReactiveProfileParser::parseJSONResponse(const std::optional<std::string>& text) {
    return ValidateOTPParser::statusWithoutNullCode(text);
}

}  // namespace tovan
