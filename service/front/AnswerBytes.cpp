/*
 * Builds the bytes of an HTTP/1.1 answer as one string and sends nothing itself: the caller's
 * headers are filtered into a head, and a refusal is such a head with its body behind it.
 */
#include "service/front/AnswerBytes.h"

#include <boost/beast/http/status.hpp>

#include "platform/base/Types.h"
#include "service/routes/Replies.h"

namespace tovan::service::detail {

namespace {

namespace http = boost::beast::http;

std::string reasonOf(int status) {
    const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
    return std::string(reason.data(), reason.size());
}

// The count of 3 is passed because the set holds a NUL, which would otherwise end it after CR and
// LF.
bool isSafeHeaderText(const std::string& text) { return text.find_first_of("\r\n\0", 0, 3) == std::string::npos; }

}  // namespace

std::string answerHead(int status, const HeaderList& headers, size_t length) {
    std::string contentType = "application/json";
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        // Replaces the default rather than adding a second line; an unsafe value leaves the type
        // as it was.
        if (plat::equalsIgnoringAsciiCase(name, "Content-Type")) {
            if (isSafeHeaderText(value)) contentType = value;
            continue;
        }
        // Length and connection are stated once, below; a Transfer-Encoding would contradict that
        // length, and a colon would end the name early.
        if (plat::equalsIgnoringAsciiCase(name, "Content-Length") || plat::equalsIgnoringAsciiCase(name, "Connection") ||
            plat::equalsIgnoringAsciiCase(name, "Transfer-Encoding") || name.empty() || !isSafeHeaderText(name) ||
            name.find(':') != std::string::npos || !isSafeHeaderText(value))
            continue;
        head += name + ": " + value + "\r\n";
    }
    return head + "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n\r\n";
}

std::string refusal(int status, bool norwegian) {
    const Reply reply = statusRefusal(status, norwegian);
    return answerHead(reply.status, reply.headers, reply.body.size()) + reply.body;
}

}  // namespace tovan::service::detail
