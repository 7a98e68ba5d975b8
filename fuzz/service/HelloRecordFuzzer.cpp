// The front's reading of a client's first bytes before TLS reads them: whatever they hold, it
// credits nothing or exactly one whole record that has come, and a record cut anywhere earns
// nothing.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzProcess.h"
#include "service/detail/HelloRecord.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tovan::service::detail::kHelloHeadBytes;
    using tovan::service::detail::wholeClientHello;
    const size_t head = size < kHelloHeadBytes ? size : kHelloHeadBytes;
    const size_t whole = wholeClientHello(data, head, size);
    if (whole != 0 && (whole > size || whole < kHelloHeadBytes || whole != 5 + (size_t{data[3]} << 8 | data[4])))
        __builtin_trap();
    // The same bytes with their last one still to come.
    if (whole == size && size > 0 && wholeClientHello(data, head < size ? head : size - 1, size - 1) != 0)
        __builtin_trap();
    return 0;
}
