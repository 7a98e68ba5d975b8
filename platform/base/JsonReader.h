#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/base/Types.h"

namespace plat {

// The one reader of JSON that comes from outside the process: server replies, push payloads,
// settings and other files, requests to the local service. Input beyond the limits is refused
// before any value is built, so nothing downstream (copies, comparisons, writing it out, all
// recursive in the JSON library) ever meets a value deeper than maxDepth.
struct JsonLimits {
    static constexpr size_t kDefaultMaxDepth = 64;
    static constexpr size_t kDefaultMaxBytes = size_t{16} * 1024 * 1024;
    size_t maxDepth = kDefaultMaxDepth;  // nested arrays and objects; a scalar has depth 0
    size_t maxBytes = kDefaultMaxBytes;
};

enum class JsonRefusal {
    None,
    NotJson,   // not a JSON text at all
    TooLarge,  // longer than maxBytes
    TooDeep,   // nested deeper than maxDepth
};

// The value of a JSON text, or nullopt (with the reason in *why) when it is refused.
std::optional<Json> readJson(std::string_view text, JsonRefusal* why = nullptr, const JsonLimits& limits = {});
// The same for text that is only usable as an object: anything else is nullopt (NotJson when
// it is JSON of another kind).
std::optional<Json> readJsonObject(std::string_view text, JsonRefusal* why = nullptr, const JsonLimits& limits = {});

// The nesting depth of a value already built (a scalar 0), counted without recursion and
// stopping as soon as it passes `limit`: returns at most limit + 1.
size_t jsonDepth(const Json& value, size_t limit = JsonLimits::kDefaultMaxDepth);

}  // namespace plat
