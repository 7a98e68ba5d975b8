// The answers of the card acquirer's page flow: the opening of a provider transaction and the
// first card's registration report (whose card number arrives encrypted). The first byte picks
// the reader; the rest is the answer text.
#include <fuzzer/FuzzedDataProvider.h>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/net/UtilsSession.h"
#include "fuzz/FuzzProcess.h"
#include "onboarding/InitializePSPParser.h"
#include "onboarding/UpdateCreditCardParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace tovan;
    fuzz::startFreshProcess();
    Utils::setRandomKey(GZOEncodeDecode::encodeByBase64(plat::Bytes(32, 0x5A)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool registration = input.ConsumeBool();
    const std::string body = input.ConsumeRemainingBytesAsString();
    if (registration) {
        tovan::UpdateCreditCardParser reader;
        if (reader.parseJSONResponse(body) == 9000 && reader.objCardDetail)
            (void)reader.objCardDetail->strCardNumber.size();
    } else {
        tovan::InitializePSPParser reader;
        reader.parseJSONResponse(body);
        (void)reader.strTerminalURL.size();
    }
    return 0;
}
