#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "service/LocalService.h"

namespace tovan::service {

// The one reader of a request coming in over a connection: it frames the request and keeps its
// head and body as the bytes arrive, in whatever pieces they come, and refuses what HTTP/1.1
// framing refuses. One per connection and request. Its parser is Boost.Beast's, which lives
// beside the HTTPS front in detail/HttpsServer.cpp, the one file that includes Beast, so that
// this header stays cheap.
class RequestFraming {
public:
    enum class State {
        Incomplete,  // more is to come
        Complete,    // the head and the whole body are in: take() gives the request
        Refused,     // refusal() says with what
    };

    RequestFraming(size_t maxHeadBytes, size_t maxBodyBytes);
    ~RequestFraming();
    RequestFraming(const RequestFraming&) = delete;
    RequestFraming& operator=(const RequestFraming&) = delete;

    // The bytes that came since the call before. Every state but Incomplete is final: bytes fed
    // then are not read.
    State feed(std::string_view bytes);
    State state() const { return state_; }
    // 400 for framing that does not read (an unreadable or conflicting length, a transfer coding
    // other than chunked alone, a bad chunk), 413 for a body above its cap, 431 for a head above
    // its cap; 0 until refused.
    int refusal() const { return refusal_; }
    bool headIn() const;
    // A header of the head that is in (case-insensitive); empty when absent.
    std::string header(std::string_view name) const;
    // The head is in, a body is to come and the client waits for a go-ahead before sending it
    // ("Expect: 100-continue").
    bool awaitsContinue() const;
    // The memory the request holds now: its head's bytes, its body's and the bytes not yet read.
    // It grows only as bytes arrive, never by what a length announces.
    size_t heldBytes() const;
    // The request once Complete, its target split into base path, path (percent-decoded) and
    // query; its body moves out.
    Request take();

private:
    struct Parser;
    State refuse(int status);
    std::unique_ptr<Parser> parser_;
    std::string pending_;  // bytes fed but not yet read: a head still coming, a chunk's size line
    size_t headBytes_ = 0;
    State state_ = State::Incomplete;
    int refusal_ = 0;
};

}  // namespace tovan::service
