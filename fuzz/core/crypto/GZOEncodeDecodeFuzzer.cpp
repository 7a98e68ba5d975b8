// The lenient Base64 decoder: whatever it accepts must encode and decode back to the same
// bytes, and whatever the encoder writes it must read back exactly.
#include <cstdint>
#include <string>

#include "core/crypto/GZOEncodeDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tovan::GZOEncodeDecode;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto bytes = GZOEncodeDecode::decodeBase64WithString(text)) {
        if (bytes->size() > size / 4 * 3) __builtin_trap();
        const auto again = GZOEncodeDecode::decodeBase64WithString(GZOEncodeDecode::encodeByBase64(*bytes));
        if (!again || *again != *bytes) __builtin_trap();
    }
    const plat::Bytes raw(data, data + size);
    const std::string encoded = GZOEncodeDecode::encodeByBase64(raw);
    if (encoded.size() != (size + 2) / 3 * 4) __builtin_trap();
    const auto decoded = GZOEncodeDecode::decodeBase64WithString(encoded);
    if (!decoded || *decoded != raw) __builtin_trap();
    return 0;
}
