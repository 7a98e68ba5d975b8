// The local service's reader of requests coming in (the HTTPS front's parser) over any bytes a
// client may send, split into reads where the input's own bytes say: fed at once and in those
// pieces it comes to the same request or the same refusal, and never holds more than its caps
// allow. Small caps, so that the input reaches them; each route's body cap follows from its path.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/FuzzProcess.h"
#include "service/front/RequestFraming.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tovan::service::RequestFraming;
    using State = RequestFraming::State;
    constexpr size_t kMaxHead = 512, kMaxBody = 1024;
    FuzzedDataProvider input(data, size);
    // The first bytes say where the reads end; the rest is what the client sends.
    std::vector<size_t> reads;
    for (int i = 0; i < 8; ++i) reads.push_back(input.ConsumeIntegralInRange<size_t>(1, 64));
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    const RequestFraming::BodyCap cap = [](const std::string& basePath, const std::string& path) {
        return basePath.empty() ? kMaxBody : path.size() * 16;
    };
    RequestFraming whole(kMaxHead, kMaxBody, cap);
    const State state = whole.feed(bytes);
    RequestFraming pieces(kMaxHead, kMaxBody, cap);
    State last = State::Incomplete;
    size_t held = 0;
    for (size_t at = 0, turn = 0; at < bytes.size() && last == State::Incomplete; ++turn) {
        const size_t n = std::min(reads[turn % reads.size()], bytes.size() - at);
        last = pieces.feed(std::string_view(bytes).substr(at, n));
        held = std::max(held, pieces.heldBytes());
        at += n;
    }
    if (!bytes.empty() && (last != state || pieces.refusal() != whole.refusal())) __builtin_trap();
    // What a request holds stays within its caps, with room for a read past them and growth,
    // its fields (a trailer's among them) counted at what they cost.
    if (held > 4 * (kMaxHead + kMaxBody) + RequestFraming::kMaxTrailerBytes + RequestFraming::kMaxFields * RequestFraming::kFieldBytes)
        __builtin_trap();
    if (state == State::Refused && whole.refusal() != 400 && whole.refusal() != 413 && whole.refusal() != 431)
        __builtin_trap();
    if (state == State::Complete) {
        const tovan::service::Request one = whole.take();
        const tovan::service::Request other = pieces.take();
        if (one.body.size() > kMaxBody || one.body.size() > whole.bodyLimit() || one.body != other.body || one.method != other.method || one.path != other.path ||
            one.query != other.query || one.headers != other.headers)
            __builtin_trap();
    }
    return 0;
}
