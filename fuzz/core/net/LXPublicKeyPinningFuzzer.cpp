// The pinning check's readers of what a server presents: the leaf certificate (DER) and our
// own reader of an RSA public key's DER form.
#include <fuzzer/FuzzedDataProvider.h>

#include "core/net/LXPublicKeyPinning.h"
#include "fuzz/FuzzProcess.h"

// Sets up the process once, then hands each input to one of three readers: the trust check on a
// leaf made from the bytes, the modulus and exponent readers with their hex formatting, or a walk
// over DER lengths. The first two drop their results, so only the walk checks what it gets.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tovan::LXPublicKeyPinning;
    FuzzedDataProvider input(data, size);
    const int reader = input.ConsumeIntegralInRange(0, 2);
    const plat::Bytes der = input.ConsumeRemainingBytes<uint8_t>();
    switch (reader) {
        case 0:
            LXPublicKeyPinning::shouldAllowServerTrustForProtectionSpace(tovan::ProtectionSpace::forServerLeaf(der));
            break;
        case 1: {
            const auto modulus = LXPublicKeyPinning::getPublicKeyMod(der);
            const auto exponent = LXPublicKeyPinning::getPublicKeyExp(der);
            if (modulus) LXPublicKeyPinning::hexRepresentationWithSpaces_ASWithdata(true, *modulus);
            if (exponent) LXPublicKeyPinning::hexRepresentationWithSpaces_ASWithdata(false, *exponent);
            break;
        }
        default: {
            size_t position = 0;
            while (position < der.size()) {
                const size_t before = position;
                if (!LXPublicKeyPinning::derEncodingGetSizeFromAt(der, position)) break;
                // Each accepted length must move the position forward, or the loop could run
                // forever, and may not pass the end. With 5 bytes, going from 3 to 5 is fine and
                // ends the walk; 3 or 6 traps.
                if (position <= before || position > der.size()) __builtin_trap();
            }
            break;
        }
    }
    return 0;
}
