// The addresses the card acquirer's and the card issuer's pages navigate to, against a
// redirect setting that is itself read from the service's configuration.
#include <fuzzer/FuzzedDataProvider.h>

#include "ui/PaymentRedirect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string redirect = input.ConsumeRandomLengthString(64);
    const std::string url = input.ConsumeRemainingBytesAsString();
    const auto result = tovan::recognisePaymentRedirect(url, redirect);
    if (result.transactionText) (void)result.transactionText->size();
    return 0;
}
