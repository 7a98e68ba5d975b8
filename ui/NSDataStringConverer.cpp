#include "ui/NSDataStringConverer.h"

namespace tovan::NSDataStringConverer {

std::optional<std::string> toStringWithEncoding(const std::optional<plat::Bytes>& data, StringEncoding encoding) {
    if (!data || data->empty()) return std::string{};
    const plat::Bytes& b = *data;
    switch (encoding) {
    case StringEncoding::UTF8: {
        std::string text(b.begin(), b.end());
        if (!plat::isValidUtf8(text)) return std::nullopt;
        return text;
    }
    case StringEncoding::ASCII:
        for (uint8_t c : b)
            if (c >= 0x80) return std::nullopt;
        return std::string(b.begin(), b.end());
    case StringEncoding::ISOLatin1: {
        std::string out;
        for (uint8_t c : b) {
            if (c < 0x80) {
                out.push_back(char(c));
            } else {
                out.push_back(char(0xC0 | (c >> 6)));
                out.push_back(char(0x80 | (c & 0x3F)));
            }
        }
        return out;
    }
    }
    return std::nullopt;
}

std::optional<std::string> toString(const std::optional<plat::Bytes>& data) {
    return toStringWithEncoding(data, StringEncoding::UTF8);
}

}  // namespace tovan::NSDataStringConverer
