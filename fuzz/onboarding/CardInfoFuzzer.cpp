// The answers of the forgotten-PIN card requests: the registered card and the card check. The
// first byte picks the reader; the rest is the answer text.
#include <fuzzer/FuzzedDataProvider.h>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/net/UtilsSession.h"
#include "fuzz/FuzzProcess.h"
#include "onboarding/GetCardInfoParser.h"
#include "onboarding/ValidateCardParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace tovan;
    fuzz::startFreshProcess();
    Utils::setRandomKey(GZOEncodeDecode::encodeByBase64(plat::Bytes(32, 0x5A)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tovan;
    FuzzedDataProvider input(data, size);
    const bool card = input.ConsumeBool();
    const std::string text = input.ConsumeRemainingBytesAsString();
    if (card) {
        (void)GetCardInfoParser().parseJSONResponse(text);
    } else {
        (void)ValidateCardParser().parseJSONResponse(text);
    }
    return 0;
}
