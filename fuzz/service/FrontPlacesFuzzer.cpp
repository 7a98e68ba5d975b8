// The HTTPS front's places as a model drives them, with no socket: any sequence of connections
// from a few addresses arriving, making TLS state at their first byte, going through handshake,
// head, body and answer (or a refusal), sending bytes, holding bytes, letting their TLS state go
// and leaving, while time passes, over small figures the input chooses. After every step no share
// or total is passed, a newcomer gets its place exactly when one can give way, and what gives way
// (a place or its bytes) is the one the front's ranking names: what has delivered least for the
// seconds it has held its place, an address holding more than a household counting for less, the
// newest of places ranked alike, never a request wholly in (the model's checks). A broken one is
// said on one line and traps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/FuzzProcess.h"
#include "tests/support/FrontPlacesModel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broken = tovan::test::FrontPlacesModel<>::run(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "FrontPlacesFuzzer: %s\n", broken.c_str());
        __builtin_trap();
    }
    return 0;
}
