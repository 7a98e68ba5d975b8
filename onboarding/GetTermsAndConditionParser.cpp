/*
 * Copies four members as raw JSON through the shared parse and returns its code. Each is assigned
 * even when missing, so a reader that runs again clears what the new answer lacks.
 */
#include "onboarding/GetTermsAndConditionParser.h"

namespace tovan {

namespace {

// Keeps missing and null apart: {"terms":null} gives an optional holding JSON null, {} gives
// nullopt.
std::optional<plat::Json> memberAsItStands(const plat::Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return *it;
}

}  // namespace

int64_t GetTermsAndConditionParser::parseJSONResponse(const std::optional<std::string>& text) {
    return parse(text, [this](const plat::Json& json) {
        terms = memberAsItStands(json, "terms");
        privacy = memberAsItStands(json, "privacy");
        versionNumber = memberAsItStands(json, "versionNumber");
        releaseDate = memberAsItStands(json, "releaseDate");
    });
}

}  // namespace tovan
