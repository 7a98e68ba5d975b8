#include "service/RequestFraming.h"

#include <algorithm>

#include "platform/base/Types.h"

namespace tovan::service {

namespace {

std::string_view trimmed(std::string_view value) {
    const size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

// The body bytes to read with a head (its header lines after the request line).
size_t bodyAlongside(std::string_view head, size_t maxBody) {
    size_t length = 0;
    bool chunked = false;
    for (size_t at = head.find("\r\n"); at != std::string_view::npos;) {
        const size_t next = head.find("\r\n", at + 2);
        const std::string_view line =
            head.substr(at + 2, next == std::string_view::npos ? std::string_view::npos : next - at - 2);
        at = next;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (plat::equalsIgnoringAsciiCase(name, "Transfer-Encoding")) chunked = true;
        if (!plat::equalsIgnoringAsciiCase(name, "Content-Length")) continue;
        if (value.empty() || value.size() > 18 ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return 0;
        length = 0;
        for (char c : value) length = length * 10 + static_cast<size_t>(c - '0');
    }
    return chunked || length > maxBody ? 0 : length;
}

}  // namespace

RequestFraming RequestFraming::of(std::string_view bytes, size_t maxHead, size_t maxBody) {
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos || end + 4 > maxHead)
        return {bytes.size() > maxHead ? State::TooLong : State::Incomplete, 0};
    return {State::Complete, end + 4 + bodyAlongside(bytes.substr(0, end + 2), maxBody)};
}

}  // namespace tovan::service
