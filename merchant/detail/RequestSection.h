#pragma once
#include <optional>
#include <string>

#include "platform/base/Types.h"

namespace tovan::detail {

// A section of a merchant request body: a non-empty inner dictionary replaces the wrapper
// with {key: inner}; an empty one leaves the wrapper as it was (null when never built).
inline const plat::Json& storeSection(plat::Json& wrapper, const char* key, plat::Json inner) {
    if (!inner.empty()) wrapper = plat::Json::object({{key, std::move(inner)}});
    return wrapper;
}

// Writes a text field when it holds a text; an empty text counts as set.
inline void putText(plat::Json& inner, const char* key, const std::optional<std::string>& value) {
    if (value) inner[key] = *value;
}

}  // namespace tovan::detail
