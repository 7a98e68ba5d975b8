/*
 * Stores the status and three text values of an answer in members; the getters return references,
 * so a later parse changes what they show.
 */
#include "onboarding/ValidateSSNANDMobileNumberParser.h"

namespace tovan {

void ValidateSSNANDMobileNumberParser::parseJSONResponse(const std::optional<std::string>& text) {
    statusCode_ = parse(text, [this](const plat::Json& answer) {
        firstName_ = textOf(answer, "firstName");
        lastName_ = textOf(answer, "lastName");
        profileId_ = textOf(answer, "profileId");
    });
}

}  // namespace tovan
