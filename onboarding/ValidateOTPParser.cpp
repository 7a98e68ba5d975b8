/*
 * Adds one check to the shared parse: an errorCode that is present but null throws inside the
 * callback, while an absent one passes. The check is static, so it can be used without a parser
 * object.
 */
#include "onboarding/ValidateOTPParser.h"

#include <stdexcept>

namespace tovan {

int64_t ValidateOTPParser::statusWithoutNullCode(const std::optional<std::string>& text) {
    return parse(text, [](const plat::Json& answer) {
        auto code = answer.find("errorCode");
        if (code != answer.end() && code->is_null()) throw std::runtime_error("errorCode is null");
    });
}

int64_t ValidateOTPParser::parseJSONResponse(const std::optional<std::string>& text) {
    return statusWithoutNullCode(text);
}

}  // namespace tovan
