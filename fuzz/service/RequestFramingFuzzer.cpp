// The local service's reading of a request that is coming in: where its head ends and how many
// bytes make the whole request, over any bytes a client may send, judged at once and as they
// trickle in. Small limits, so that the input reaches them.
#include <string_view>

#include "fuzz/FuzzProcess.h"
#include "service/RequestFraming.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tovan::service::RequestFraming;
    using State = RequestFraming::State;
    constexpr size_t kMaxHead = 512, kMaxBody = 1024;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RequestFraming whole(kMaxHead, kMaxBody);
    const State state = whole.judge(bytes);
    const size_t end = bytes.find("\r\n\r\n");
    switch (state) {
        case State::Incomplete:
            if (end == std::string_view::npos && size > kMaxHead) __builtin_trap();
            break;
        case State::HeadTooLong:
            if (size <= kMaxHead) __builtin_trap();
            break;
        case State::Complete:
            if (end == std::string_view::npos || whole.needed() < end + 4 || whole.needed() > size) __builtin_trap();
            break;
        case State::BodyTooLarge:
        case State::Unreadable:
            if (end == std::string_view::npos) __builtin_trap();
            break;
    }
    // The same bytes in pieces of seven come to the same judgement.
    RequestFraming pieces(kMaxHead, kMaxBody);
    State last = State::Incomplete;
    for (size_t n = 0; n < size && last == State::Incomplete;) {
        n = n + 7 < size ? n + 7 : size;
        last = pieces.judge(bytes.substr(0, n));
    }
    if (size > 0 && (last != state || (state != State::Incomplete && pieces.needed() != whole.needed()))) __builtin_trap();
    return 0;
}
