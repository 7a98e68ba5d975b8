// The local service's reading of a request that is coming in: where its head ends and how much
// of its body is read with it, over any bytes a client may send. Small limits, so that the
// input reaches them.
#include <string_view>

#include "fuzz/FuzzProcess.h"
#include "service/RequestFraming.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tovan::service::RequestFraming;
    constexpr size_t kMaxHead = 512, kMaxBody = 1024;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RequestFraming framing = RequestFraming::of(bytes, kMaxHead, kMaxBody);
    const size_t end = bytes.find("\r\n\r\n");
    switch (framing.state) {
        case RequestFraming::State::Incomplete:
            if (end != std::string_view::npos || size > kMaxHead) __builtin_trap();
            break;
        case RequestFraming::State::TooLong:
            if (size <= kMaxHead) __builtin_trap();
            break;
        case RequestFraming::State::Complete:
            if (end == std::string_view::npos || framing.needed < end + 4 || framing.needed > end + 4 + kMaxBody)
                __builtin_trap();
            break;
    }
    return 0;
}
