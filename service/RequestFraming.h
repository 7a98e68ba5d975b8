#pragma once
#include <cstddef>
#include <string_view>

namespace tovan::service {

// How far an HTTP request that is coming in has come: whether its head is in, and how many bytes
// of head and body make the whole request. The local service reads each request whole before it
// gives it a worker, so that a client sending its body slowly holds no thread. One judge per
// connection: each call reads only the bytes it has not read before, so a body of many small
// chunks costs no more than one of a few large ones.
class RequestFraming {
public:
    enum class State {
        Incomplete,    // more is to come
        Complete,      // needed() bytes hold the head and the whole body
        HeadTooLong,   // no head within maxHead bytes: judged on what came
        BodyTooLarge,  // the body is above maxBody; needed() is the announced whole, 0 when chunked
        Unreadable,    // a length or chunk framing that does not read: judged on the head
    };

    RequestFraming(size_t maxHead, size_t maxBody) : maxHead_(maxHead), maxBody_(maxBody) {}

    // Judges the bytes that came so far: each call is given the bytes of the call before with
    // what came since. Every state but Incomplete is final.
    State judge(std::string_view bytes);

    bool headIn() const { return head_ > 0; }
    size_t needed() const { return needed_; }

private:
    State settle(State state) { return state_ = state; }
    State judgeHead(std::string_view bytes);
    State judgeChunks(std::string_view bytes);

    size_t maxHead_;
    size_t maxBody_;
    State state_ = State::Incomplete;
    size_t searched_ = 0;  // bytes searched for the head's end so far
    size_t head_ = 0;      // the head with its blank line, once in
    size_t needed_ = 0;
    bool chunked_ = false;
    size_t at_ = 0;        // chunked: where the next chunk's size line (or trailer line) starts
    size_t data_ = 0;      // chunked: the data bytes of the chunks read so far
    bool trailer_ = false; // chunked: the last chunk is in, its trailer is coming
};

}  // namespace tovan::service
