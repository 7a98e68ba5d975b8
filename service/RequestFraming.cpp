#include "service/RequestFraming.h"

#include <algorithm>

#include "platform/base/Types.h"
#include "platform/net/Url.h"

namespace tovan::service {

namespace {

// The longest chunk size line (with its extensions) or trailer line.
constexpr size_t kLineBytes = 1024;

std::string_view trimmed(std::string_view value) {
    const size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

RequestFraming::State RequestFraming::judge(std::string_view bytes) {
    if (state_ != State::Incomplete) return state_;
    if (!headIn()) {
        const State head = judgeHead(bytes);
        if (head != State::Incomplete || !headIn()) return head;
    }
    if (chunked_) return judgeChunks(bytes);
    return bytes.size() >= needed_ ? settle(State::Complete) : State::Incomplete;
}

RequestFraming::State RequestFraming::judgeHead(std::string_view bytes) {
    // The end may straddle the bytes searched before and those that came since.
    const size_t end = bytes.find("\r\n\r\n", searched_ < 3 ? 0 : searched_ - 3);
    if (end == std::string_view::npos || end + 4 > maxHead_) {
        searched_ = bytes.size();
        return bytes.size() > maxHead_ ? settle(State::HeadTooLong) : State::Incomplete;
    }
    head_ = end + 4;
    needed_ = head_;
    // The header lines after the request line.
    const std::string_view lines = bytes.substr(0, end + 2);
    size_t length = 0;
    bool readable = true;
    for (size_t at = lines.find("\r\n"); at != std::string_view::npos;) {
        const size_t next = lines.find("\r\n", at + 2);
        const std::string_view line =
            lines.substr(at + 2, next == std::string_view::npos ? std::string_view::npos : next - at - 2);
        at = next;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (plat::equalsIgnoringAsciiCase(name, "Transfer-Encoding")) {
            // cpp-httplib reads a body chunked only when it is exactly that.
            if (!plat::equalsIgnoringAsciiCase(value, "chunked")) readable = false;
            chunked_ = true;
        } else if (plat::equalsIgnoringAsciiCase(name, "Content-Length")) {
            if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), isDigit)) {
                readable = false;
                continue;
            }
            length = 0;
            for (char c : value) length = length * 10 + static_cast<size_t>(c - '0');
        }
    }
    if (!readable) return settle(State::Unreadable);
    if (chunked_) {
        at_ = head_;
        return State::Incomplete;
    }
    needed_ = head_ + length;
    return length > maxBody_ ? settle(State::BodyTooLarge) : State::Incomplete;
}

RequestFraming::State RequestFraming::judgeChunks(std::string_view bytes) {
    for (;;) {
        // Chunk framing beyond what its data can need is refused like data beyond the cap.
        if (at_ - head_ > 2 * maxBody_ + kLineBytes) {
            needed_ = 0;
            return settle(State::BodyTooLarge);
        }
        const size_t end = bytes.find("\r\n", at_);
        if (end == std::string_view::npos) {
            // (The line's \r may be in without its \n.)
            if (bytes.size() - at_ > kLineBytes + 1) return settle(State::Unreadable);
            return State::Incomplete;
        }
        if (end - at_ > kLineBytes) return settle(State::Unreadable);
        if (trailer_) {
            // Trailer lines up to a blank one, which ends the request.
            if (end == at_) {
                needed_ = end + 2;
                return settle(State::Complete);
            }
            at_ = end + 2;
            continue;
        }
        // A size in hexadecimal, perhaps followed by extensions, which say nothing we use.
        size_t size = 0, digits = 0;
        for (size_t i = at_; i < end && plat::net::hexDigit(bytes[i]) >= 0; ++i, ++digits) {
            if (digits == 15) return settle(State::Unreadable);
            size = size * 16 + static_cast<size_t>(plat::net::hexDigit(bytes[i]));
        }
        if (digits == 0) return settle(State::Unreadable);
        if (size == 0) {
            trailer_ = true;
            at_ = end + 2;
            continue;
        }
        if (data_ + size > maxBody_) {
            needed_ = 0;
            return settle(State::BodyTooLarge);
        }
        if (bytes.size() < end + 2 + size + 2) return State::Incomplete;
        if (bytes.substr(end + 2 + size, 2) != "\r\n") return settle(State::Unreadable);
        data_ += size;
        at_ = end + 2 + size + 2;
    }
}

}  // namespace tovan::service
