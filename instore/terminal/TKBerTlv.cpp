/*
 * Reads and writes one constructed TLV and its flat list of children. Decoding and encoding mirror
 * each other: decode runs the same header reader over the outer TLV and then over each child,
 * while encode builds the body first because its length has to stand in front of it. Malformed
 * input and oversized values come back as nullopt, with no partial result.
 */
#include "instore/terminal/TKBerTlv.h"

namespace tovan {

namespace {

// Five set low bits announce that the tag goes on in further bytes: 0x1F and 0xFF match, 0xE0 does
// not.
bool isMultiByteTag(uint8_t tag) { return (tag & 0x1F) == 0x1F; }

// Reads a tag and a length at pos; on success pos is the first value byte.
bool readHeader(const plat::Bytes& in, size_t& pos, size_t end, uint8_t& tag, size_t& length) {
    if (pos >= end) return false;
    tag = in[pos++];
    if (isMultiByteTag(tag)) return false;
    if (pos >= end) return false;
    const uint8_t first = in[pos++];
    uint64_t value = 0;
    if (first < 0x80) {
        value = first;
    } else {
        // The low seven bits count the length bytes that follow, high byte first: 82 01 00 gives
        // count 2 and the value 256. A count of 0 is the indefinite form, and more than 3 would
        // exceed kMaxLength.
        const size_t count = first & 0x7F;
        if (count == 0 || count > 3 || end - pos < count) return false;
        for (size_t i = 0; i < count; ++i) value = value << 8 | in[pos++];
    }
    // Compared with what is left rather than by adding to pos, so the sum cannot overflow; pos
    // never passes end here.
    if (value > end - pos) return false;
    length = static_cast<size_t>(value);
    return true;
}

}  // namespace

std::string TKBerTlv::tagText(uint8_t tag) {
    static const char kHex[] = "0123456789ABCDEF";
    return {kHex[tag >> 4], kHex[tag & 0x0F]};
}

// Takes either letter case and folds the digits from the left: "E0" gives 14, then 14 * 16 + 0 =
// 224.
std::optional<uint8_t> TKBerTlv::tagFromText(const std::string& text) {
    if (text.size() != 2) return std::nullopt;
    int value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return static_cast<uint8_t>(value);
}

std::optional<TKBerTlv> TKBerTlv::decode(const plat::Bytes& bytes) {
    size_t pos = 0;
    TKBerTlv tlv;
    size_t length = 0;
    if (!readHeader(bytes, pos, bytes.size(), tlv.tag, length)) return std::nullopt;
    // The outer value has to end exactly where the input ends, which rules out trailing bytes; a
    // value that is too long already failed in readHeader.
    if (!isConstructed(tlv.tag) || pos + length != bytes.size()) return std::nullopt;
    const size_t end = pos + length;
    while (pos < end) {
        Child child;
        size_t childLength = 0;
        // Bounded by end, so a child's length cannot reach past its parent. Each pass consumes at
        // least the two header bytes, so the loop ends even with empty children.
        if (!readHeader(bytes, pos, end, child.tag, childLength)) return std::nullopt;
        child.value.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                           bytes.begin() + static_cast<std::ptrdiff_t>(pos + childLength));
        pos += childLength;
        tlv.children.push_back(std::move(child));
    }
    return tlv;
}

void TKBerTlv::appendLength(plat::Bytes& out, uint64_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<uint8_t>(length));
        return;
    }
    // Picks the shortest form: 200 becomes 81 C8 and 300 becomes 82 01 2C. A length above
    // kMaxLength would lose its high bits here, so callers check first, as encode does.
    const int count = length <= 0xFF ? 1 : length <= 0xFFFF ? 2 : 3;
    out.push_back(static_cast<uint8_t>(0x80 | count));
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(length >> shift));
}

std::optional<plat::Bytes> TKBerTlv::encode() const {
    plat::Bytes body;
    for (const Child& child : children) {
        if (child.value.size() > kMaxLength) return std::nullopt;
        body.push_back(child.tag);
        appendLength(body, child.value.size());
        body.insert(body.end(), child.value.begin(), child.value.end());
    }
    if (body.size() > kMaxLength) return std::nullopt;
    plat::Bytes out;
    // Five is the longest header: one tag byte, the 0x83 byte and three length bytes.
    out.reserve(body.size() + 5);
    out.push_back(tag);
    appendLength(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace tovan
