// The bank-account answers: the bank-name lookups, the account registration and the account
// check, and the account-number rule applied to what is typed.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzProcess.h"
#include "onboarding/GetAccountCheckParser.h"
#include "onboarding/GetBankNameForAccountNumberParser.h"
#include "onboarding/GetBankNameParser.h"
#include "onboarding/UpdateBankDetailParser.h"
#include "ui/ValidationClass.h"

// Splits one input into a parser choice, a typed number and an answer body, then runs the number
// rule and one of four parsers. Nothing read is compared with an expected value, so only a crash,
// a hang or a sanitizer report counts as a finding.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Taken from the end of the input, modulo 4: a last byte of 6 gives 2, the
    // UpdateBankDetailParser case.
    const int reader = input.ConsumeIntegralInRange(0, 3);
    const std::string typed = input.ConsumeRandomLengthString(32);
    const std::string body = input.ConsumeRemainingBytesAsString();
    tovan::ValidationClass::isValidAccountNumber(typed);
    switch (reader) {
        case 0: {
            tovan::GetBankNameForAccountNumberParser lookup;
            auto result = lookup.parseJSONResponse(body);
            // The name is touched only for a non-null result with status 9000.
            if (result && lookup.statusCode == 9000) (void)result->bankName.size();
            break;
        }
        case 1: tovan::GetBankNameParser().parseJSONResponse(body); break;
        case 2: tovan::UpdateBankDetailParser().parseJSONResponse(body); break;
        default: tovan::GetAccountCheckParser().parseJSONResponse(body); break;
    }
    return 0;
}
