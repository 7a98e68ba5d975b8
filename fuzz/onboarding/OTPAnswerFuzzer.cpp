// The answers of the SMS code requests: a new code and the code check.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzProcess.h"
#include "onboarding/GenerateOTPParser.h"
#include "onboarding/ValidateOTPParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool check = input.ConsumeBool();
    const std::string body = input.ConsumeRemainingBytesAsString();
    if (check)
        tovan::ValidateOTPParser().parseJSONResponse(body);
    else
        tovan::GenerateOTPParser().parseJSONResponse(body);
    return 0;
}
