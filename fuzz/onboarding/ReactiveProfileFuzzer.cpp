// The answer of a profile re-activation by card or by BankID.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzProcess.h"
#include "onboarding/ReactiveProfileParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int64_t status = tovan::ReactiveProfileParser().parseJSONResponse(
        std::string(reinterpret_cast<const char*>(data), size));
    (void)status;
    return 0;
}
