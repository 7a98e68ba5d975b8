/*
 * Serializes a message into one buffer: a payload of 300 bytes (0x12C) gives the type, 00 00 01 2C
 * and the payload, 305 bytes.
 */
#include "instore/terminal/TKMessage.h"

namespace tovan {

plat::Bytes TKMessage::toData() const {
    const uint64_t n = payload.size();
    plat::Bytes data;
    data.reserve(5 + payload.size());
    data.push_back(static_cast<uint8_t>(type & 0xFF));
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<uint8_t>((n >> shift) & 0xFF));
    data.insert(data.end(), payload.begin(), payload.end());
    return data;
}

}  // namespace tovan
