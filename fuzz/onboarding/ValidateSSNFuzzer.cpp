// The identity check's answer, and the identity-number rule the form applies to what is typed.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzProcess.h"
#include "onboarding/ValidateSSNANDMobileNumberParser.h"
#include "ui/ValidationClass.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string typed = input.ConsumeRandomLengthString(32);
    const std::string body = input.ConsumeRemainingBytesAsString();
    tovan::ValidationClass::isValidSSN(typed);
    tovan::ValidationClass::validateMobileNumber(typed);
    tovan::ValidateSSNANDMobileNumberParser reader;
    reader.parseJSONResponse(body);
    return 0;
}
