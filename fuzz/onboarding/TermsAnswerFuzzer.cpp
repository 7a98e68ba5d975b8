// The answers of the terms step: the profile activation and an answer carrying the terms.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzProcess.h"
#include "onboarding/GetTermsAndConditionParser.h"
#include "onboarding/UpdateEmailAddressParser.h"

// Hands each input to one of two parsers, chosen by the low bit of its last byte, and serialises
// the terms if the first one found any.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool terms = input.ConsumeBool();
    const std::string body = input.ConsumeRemainingBytesAsString();
    if (terms) {
        tovan::GetTermsAndConditionParser parser;
        parser.parseJSONResponse(body);
        // A strict dump throws on invalid UTF-8; the replace handler writes U+FFFD instead, so
        // stray bytes cannot end the run.
        if (parser.terms) (void)parser.terms->dump(-1, ' ', false, plat::Json::error_handler_t::replace);
    } else {
        tovan::UpdateEmailAddressParser().parseJSONResponse(body);
    }
    return 0;
}
