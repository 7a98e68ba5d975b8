#include "platform/base/JsonReader.h"

#include <utility>
#include <vector>

namespace plat {

namespace {

// The deepest bracket nesting of the text, stopping once it passes `limit`. Brackets inside
// strings do not count. Malformed text gets some answer; the parser refuses it afterwards.
size_t bracketDepth(std::string_view text, size_t limit) {
    size_t depth = 0, deepest = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
            }
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

void refuse(JsonRefusal* why, JsonRefusal reason) {
    if (why) *why = reason;
}

}  // namespace

std::optional<Json> readJson(std::string_view text, JsonRefusal* why, const JsonLimits& limits) {
    refuse(why, JsonRefusal::None);
    if (text.size() > limits.maxBytes) {
        refuse(why, JsonRefusal::TooLarge);
        return std::nullopt;
    }
    if (bracketDepth(text, limits.maxDepth) > limits.maxDepth) {
        refuse(why, JsonRefusal::TooDeep);
        return std::nullopt;
    }
    // The library's parser keeps its own stack of open values, so it does not recurse.
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        refuse(why, JsonRefusal::NotJson);
        return std::nullopt;
    }
    return value;
}

std::optional<Json> readJsonObject(std::string_view text, JsonRefusal* why, const JsonLimits& limits) {
    auto value = readJson(text, why, limits);
    if (value && !value->is_object()) {
        refuse(why, JsonRefusal::NotJson);
        return std::nullopt;
    }
    return value;
}

size_t jsonDepth(const Json& value, size_t limit) {
    size_t deepest = 0;
    std::vector<std::pair<const Json*, size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        const size_t inner = depth + 1;
        if (inner > deepest) deepest = inner;
        if (deepest > limit) return deepest;
        for (const auto& child : *node) {
            if (child.is_structured()) pending.emplace_back(&child, inner);
        }
    }
    return deepest;
}

}  // namespace plat
