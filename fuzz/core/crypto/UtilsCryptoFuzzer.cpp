// The decryption entry points of fields and stored texts: Base64 text or raw ciphertext under
// the session's payload key, with the field IV setting as the fuzzer picks it; a text the
// app encrypted must decrypt to itself.
#include <fuzzer/FuzzedDataProvider.h>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/GZOEncryptDecrypt.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/UtilsSession.h"
#include "fuzz/FuzzProcess.h"
#include "platform/base/Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    tovan::Utils::setRandomKey(tovan::GZOEncodeDecode::encodeByBase64(plat::Bytes(32, 0x5a)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tovan;
    FuzzedDataProvider input(data, size);
    const int mode = input.ConsumeIntegralInRange(0, 4);
    // Mostly the deployment's 16-character IV; sometimes one of the fuzzer's, short ones too.
    const bool ownIV = input.ConsumeBool();
    plat::Settings::set("fieldIV", ownIV ? input.ConsumeRandomLengthString(40) : std::string("tovanfieldivxkqz"));
    const std::string rest = input.ConsumeRemainingBytesAsString();
    switch (mode) {
        case 0: Utils::decryptData(rest); break;
        case 1: Utils::decryptStringOld(rest); break;
        case 2: Utils::decryptData(GZOEncodeDecode::encodeByBase64(plat::toBytes(rest))); break;
        case 3: Utils::decryptStringOld(GZOEncodeDecode::encodeByBase64(plat::toBytes(rest))); break;
        default: {
            const std::string sealed = Utils::encryptData(rest);
            if (Utils::getIV().size() >= 16 && plat::isValidUtf8(rest) && Utils::decryptData(sealed) != rest)
                __builtin_trap();
            const std::string old = Utils::encryptStringold(rest);
            if (!old.empty() && plat::isValidUtf8(rest) && Utils::decryptStringOld(old) != rest) __builtin_trap();
            break;
        }
    }
    return 0;
}
