#pragma once
#include <cstddef>
#include <string_view>

namespace tovan::service {

// How far an HTTP request that is coming in has come: whether its head is in, and how many bytes
// of head and body to read before it is served. The local service reads each request this far
// before it gives it a worker.
struct RequestFraming {
    enum class State {
        Incomplete,  // the head is not in yet
        Complete,    // the head is in; `needed` bytes hold it with the body read alongside it
        TooLong,     // no head within maxHead bytes: judged on what came
    };
    State state = State::Incomplete;
    size_t needed = 0;

    // The body read alongside the head is the length "Content-Length" announces when it is plain
    // digits and at most maxBody; a chunked body, a larger one or a length that does not read
    // is left to whoever serves the request (and refused there).
    static RequestFraming of(std::string_view bytes, size_t maxHead, size_t maxBody);
};

}  // namespace tovan::service
