#include "core/net/BaseParser.h"

#include <stdexcept>

#include "platform/base/JsonReader.h"
#include "platform/base/LooseValue.h"

namespace tovan {

namespace {

struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const plat::Json* find(const plat::Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

plat::Json BaseParser::strConvertNulltoString(const plat::Json& value) {
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>() == "<null>")) return "";
    return value;
}

int64_t BaseParser::parse(const std::optional<std::string>& text, const std::function<void(const plat::Json&)>& read) {
    if (!text) return 8787;
    plat::JsonRefusal why = plat::JsonRefusal::None;
    const auto parsed = plat::readJson(*text, &why);
    // Text that is not JSON at all reads as no fields; JSON refused for its size or depth
    // cannot be read.
    if (!parsed) return why == plat::JsonRefusal::NotJson ? 0 : 8787;
    const plat::Json& json = *parsed;
    if (!json.is_object()) return 8787;
    try {
        if (read) read(json);
        return integerOf(json, "errorCode");
    } catch (const std::exception&) {
        return 8787;
    }
}

std::string BaseParser::textOf(const plat::Json& object, const char* key) {
    const plat::Json* value = find(object, key);
    if (!value) return "";
    const plat::Json v = strConvertNulltoString(*value);
    if (v.is_object() || v.is_array()) throw Unreadable(key);
    return plat::loose::textOf(v);
}

int64_t BaseParser::integerValue(const plat::Json& value) {
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!(d > -9.2e18 && d < 9.2e18)) return 0;
        return static_cast<int64_t>(d);
    }
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        return u > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) return plat::loose::integerValue(value.get_ref<const std::string&>());
    return 0;
}

int64_t BaseParser::integerOf(const plat::Json& object, const char* key) {
    const plat::Json* value = find(object, key);
    if (!value) return 0;
    if (value->is_object() || value->is_array()) throw Unreadable(key);
    return integerValue(*value);
}

}  // namespace tovan
