/*
 * Returns the shared parse's status; the null callback means no further field is read.
 */
#include "onboarding/UpdateEmailAddressParser.h"

namespace tovan {

int64_t UpdateEmailAddressParser::parseJSONResponse(const std::optional<std::string>& text) {
    return parse(text, nullptr);
}

}  // namespace tovan
