#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace plat {

using Bytes = std::vector<uint8_t>;
// Member order matters for request bodies, so every JSON value keeps insertion order.
using Json = nlohmann::ordered_json;

inline Bytes toBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string toString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Number of UTF-16 code units of a UTF-8 text: the platform's text lengths count these.
// Invalid sequences count one unit per byte.
size_t utf16Length(std::string_view utf8);

// True when the bytes form valid UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);
// The text with every byte that starts no valid UTF-8 sequence replaced by U+FFFD.
std::string withValidUtf8(std::string_view bytes);

// Equal texts when ASCII letters are folded to lower case (header names, "YES"/"true").
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace plat
