// The operator's proof bounds checked by a model (ProofBoundsModel.h): any sequence of identity
// checks, SMS codes, guesses, keep-alives, BankID answers naming any identity number, card
// reports, a person's card payments held for 3-D Secure and clock moves up to a simulated year,
// from several tokens, phones and addresses;
// after every step the figures of docs/service.md hold. A broken one is said on one line and traps.
// Each input runs in a fresh process of its own on fresh services, so an input replays alone.
#include <cstdio>

#include "fuzz/FuzzProcess.h"
#include "fuzz/service/ProofBoundsModel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tovan::fuzz::startFreshProcess();
    tovan::fuzz::ProofBoundsModel model;
    if (const auto broken = model.run(data, size)) {
        std::fprintf(stderr, "ProofBoundsFuzzer: %s\n", broken->c_str());
        __builtin_trap();
    }
    return 0;
}
