// The HTTPS front's places as a model drives them, with no socket: any sequence of connections
// from a few addresses arriving (one at a time or many within a moment, far more than the totals
// hold), making TLS state at their first byte, going through handshake, head, body and answer (or
// a refusal), sending bytes, holding bytes, letting their TLS state go and leaving, while time
// passes, over small figures the input chooses, an address able to hold several households at a
// total. The model judges each place by its own record and the figures of docs/service.md, not by the
// budget's ranking: worth what its client sent with 16 KB of credit over the whole seconds held
// plus one, at a total 16 over what its address holds there once that is more than 16, an
// answered one first, a request wholly in never. After every step no share or total is passed (an
// address's share counting those past their first byte, twice it all its connections); her
// promise holds at her address's share (a first byte within its connection's first second whose
// client sent as much as any place of its address is never refused there); a newcomer (counted
// as a fresh place, at a total weighed as its address's places are) and a first byte (at its
// connection's own worth, at its address's share and at the total with TLS state) get a place
// exactly when a place there can give way and counts for no more than them, and are refused
// otherwise with none giving way; what gives way (a place or its bytes) is the one of those that
// counts for least, the oldest of places ranked alike, and a body takes only the bytes of places
// ranked below it, all or none. A broken promise is said on one line and traps.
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
