#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "service/LocalService.h"

namespace tovan::service {

// The one reader of a request coming in over a connection: it frames the request and keeps its
// head and body as the bytes arrive, in whatever pieces they come, and refuses what HTTP/1.1
// framing refuses. One per connection and request. Its parser is Boost.Beast's, included only
// by RequestFraming.cpp (and the HTTPS front), so that this header stays cheap.
//
// Beast is handed only whole parts: a head once its end is in, a chunk's line once its line
// end is in (the last chunk with its trailer section), and chunk data up to its size. So where
// the reads fall never changes what it answers, and it never meets a part cut where it does
// not expect one.
class RequestFraming {
public:
    enum class State {
        Incomplete,  // more is to come
        Complete,    // the head and the whole body are in: take() gives the request
        Refused,     // refusal() says with what
    };

    // The largest body a request's route takes, asked once its head is in, with the base path
    // and path as take() splits them.
    using BodyCap = std::function<size_t(const std::string& basePath, const std::string& path)>;

    // A head has at most this many fields (its trailer section's included), each its own
    // allocation in the parser: the field past it is answered 431.
    static constexpr size_t kMaxFields = 100;
    // What one field costs beyond its bytes: the parser's entry for it and the allocator's own.
    static constexpr size_t kFieldBytes = 128;
    // A chunk's line (its size and extensions) past this is answered 400, a trailer section
    // (the fields after the last chunk, through the empty line) past this 431.
    static constexpr size_t kMaxChunkLineBytes = 1024;
    static constexpr size_t kMaxTrailerBytes = 4096;

    // A head of maxHeadBytes at most, counted from its first byte to its empty line whatever
    // the reads; a body of maxBodyBytes at most, and of what bodyCap says for its route.
    RequestFraming(size_t maxHeadBytes, size_t maxBodyBytes, BodyCap bodyCap = {});
    ~RequestFraming();
    RequestFraming(const RequestFraming&) = delete;
    RequestFraming& operator=(const RequestFraming&) = delete;

    // The bytes that came since the call before. Every state but Incomplete is final: bytes fed
    // then are not read.
    State feed(std::string_view bytes);
    State state() const { return state_; }
    // 400 for framing that does not read (an unreadable or conflicting length, a transfer coding
    // other than chunked alone, a bad or too long chunk line), 413 for a body above its cap or
    // its route's, 431 for a head or trailer section above its cap in bytes or fields; 0 until
    // refused.
    int refusal() const { return refusal_; }
    bool headIn() const;
    // A header of the head that is in (case-insensitive); empty when absent.
    std::string header(std::string_view name) const;
    // The head is in, a body is to come and the client waits for a go-ahead before sending it
    // ("Expect: 100-continue").
    bool awaitsContinue() const;
    // The largest body the request may bring: the framing's cap, and once the head is in its
    // route's.
    size_t bodyLimit() const { return bodyLimit_; }
    // The memory the request holds now: its head's and trailer's bytes and fields, its body's
    // and the bytes not yet read. It grows only as bytes arrive, never by what a length announces.
    size_t heldBytes() const;
    // The request once Complete, its target split into base path, path (percent-decoded) and
    // query; its body moves out.
    Request take();

private:
    struct Parser;
    State refuse(int status);
    // Reads as much of the input as makes whole parts; `at` is moved past what was read.
    void read(std::string_view input, size_t& at);
    bool readHead(std::string_view rest, size_t& at);
    bool judgeHead();
    // The length of the chunk part that starts the input when it is wholly in; 0 while more
    // must come (or when refused).
    size_t chunkPart(std::string_view rest);
    // Hands the parser these bytes; false when it refused them.
    bool put(std::string_view bytes, size_t& used);

    std::unique_ptr<Parser> parser_;
    const size_t maxHead_;
    const BodyCap bodyCap_;
    size_t bodyLimit_;
    std::string pending_;  // bytes fed but not yet read: a head still coming, a chunk's line
    size_t headScanned_ = 0;  // of the head still coming: the bytes searched for its end
    size_t headLines_ = 0;    // and the line ends among them
    size_t headBytes_ = 0;    // once in: the head's bytes and its fields, the trailer's with them
    size_t fields_ = 0;
    uint64_t chunkLeft_ = 0;  // data of the current chunk still to come
    size_t chunks_ = 0;       // chunks with data so far
    State state_ = State::Incomplete;
    int refusal_ = 0;
};

}  // namespace tovan::service
