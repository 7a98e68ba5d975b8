// The HTTPS front's places as a model drives them, with no socket: any sequence of connections
// from a few addresses arriving, making TLS state at their first byte, going through handshake,
// head, body and answer (or a refusal), holding bytes, letting their TLS state go and leaving,
// over small figures the input chooses. After every step no share or total is passed, a newcomer
// from an address that holds fewer than another with a connection whose request is not wholly in
// gets its place at either total, and a request wholly in never gives way (the model's checks).
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzProcess.h"
#include "tests/support/FrontPlacesModel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!tovan::test::FrontPlacesModel::run(data, size).empty()) __builtin_trap();
    return 0;
}
