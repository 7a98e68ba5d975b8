#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "instore/terminal/TKTerminalAdvertisementData.h"
#include "platform/base/Types.h"

namespace tovan {

// Reads a terminal's manufacturer data (integers big-endian):
//   "TK" | variant 1 (signed) | version 1 | merchant id length n (signed, at most 8; 0 or
//   negative: none) | merchant id (n, UTF-8) | providers bitmask (2) | connection id (2) |
//   ... | txPower (signed, always the last byte)
// Anything else, and data shorter than its fields, gives none; nothing is read past the end.
class TKTerminalAdvertisementDataParser {
public:
    static std::optional<TKTerminalAdvertisementData> parseData(const plat::Bytes* data);
    static std::optional<TKTerminalAdvertisementData> parseData(const plat::Bytes& data) { return parseData(&data); }
    // The two bytes at position as an unsigned 16-bit big-endian number; the caller keeps
    // position + 2 within the data.
    static uint16_t getIntPosition(const plat::Bytes& data, size_t position);
};

}  // namespace tovan
