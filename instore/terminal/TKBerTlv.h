#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace tovan {

// The BER-TLV subset the terminal protocol speaks: one-byte tags (bit 6 set for a constructed
// tag), definite lengths in the fewest bytes (0-127 in one byte, then 81 xx, 82 xx xx,
// 83 xx xx xx; nothing longer than 2^24 - 1). A payload is one constructed TLV whose value is
// its primitive children one after another.
class TKBerTlv {
public:
    static constexpr uint64_t kMaxLength = (uint64_t{1} << 24) - 1;

    struct Child {
        uint8_t tag = 0;
        plat::Bytes value;
    };

    uint8_t tag = 0;
    std::vector<Child> children;  // a constructed TLV's children, in order; values as they came

    static bool isConstructed(uint8_t tag) { return (tag & 0x20) != 0; }
    // "E0" for 0xE0; a text that is not two hexadecimal digits gives none.
    static std::string tagText(uint8_t tag);
    static std::optional<uint8_t> tagFromText(const std::string& text);

    // Exactly one constructed TLV whose value is exactly a sequence of TLVs. Multi-byte tags,
    // the indefinite form, lengths beyond 83 xx xx xx, lengths that run past the end and
    // trailing bytes give none. A child's own value is kept as bytes, nested or not.
    static std::optional<TKBerTlv> decode(const plat::Bytes& bytes);
    // The constructed TLV of this tag and children; none when a length cannot be encoded.
    std::optional<plat::Bytes> encode() const;

    static void appendLength(plat::Bytes& out, uint64_t length);
};

}  // namespace tovan
