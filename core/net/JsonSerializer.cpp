#include "core/net/JsonSerializer.h"

#include "platform/base/JsonReader.h"

namespace tovan {

std::optional<std::string> JsonSerializer::serialize(const std::optional<plat::Json>& object) {
    if (!object || object->is_discarded()) return std::nullopt;
    try {
        return object->dump();
    } catch (const plat::Json::exception&) {
        return std::nullopt;  // text members that are not valid UTF-8
    }
}

std::optional<plat::Json> JsonSerializer::deSerializeWithOptionsAndResponseError(
    const std::optional<std::string>& text, int /*options*/, std::string* error) {
    if (!text) return std::nullopt;
    auto value = plat::readJson(*text);
    if (!value && error) *error = "The data couldn't be read because it isn't in the correct format.";
    return value;
}

}  // namespace tovan
