/*
 * Fills the login fields straight from the answer, in order, through the shared parse, and both
 * stores and returns its code. A flag that throws stops the reading there, so later fields keep
 * their former values.
 */
#include "onboarding/LoginP2PUserParser.h"

#include <stdexcept>

#include "platform/base/LooseValue.h"

namespace tovan {

namespace {

// Flags travel as texts; anything else cannot be read as one.
bool flagOf(const plat::Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return false;
    // Only texts and numbers pass, but a number never reads as "true": "TRUE" gives true, 1 gives
    // false, and a JSON true throws.
    if (!it->is_string() && !it->is_number()) throw std::invalid_argument(key);
    std::string text = plat::loose::textOf(*it);
    // The cast matters because tolower is undefined for negative char values.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "true";
}

}  // namespace

int64_t LoginP2PUserParser::parseJSONResponse(const std::optional<std::string>& text) {
    statusCode = parse(text, [this](const plat::Json& json) {
        authorisedTokenID = textOf(json, "tokenID");
        isNewDevice = flagOf(json, "isNewDevice");
        termsUpdated = flagOf(json, "termsUpdated");
        infoCardId = textOf(json, "infoCardId");
        // These two are assigned only when present, so a missing member leaves the earlier value
        // instead of blanking it.
        if (json.contains("tovanAnonymousId")) tovanAnonymousId = textOf(json, "tovanAnonymousId");
        if (json.contains("lockScreenToken")) lockScreenToken = textOf(json, "lockScreenToken");
    });
    return statusCode;
}

}  // namespace tovan
