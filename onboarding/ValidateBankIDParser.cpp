/*
 * Returns the shared parse's status; its empty callback takes nothing from the answer.
 */
#include "onboarding/ValidateBankIDParser.h"

namespace tovan {

int64_t ValidateBankIDParser::parseJSONResponse(const std::string& text) {
    return parse(text, [](const plat::Json&) {});
}

}  // namespace tovan
