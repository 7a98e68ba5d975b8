// The addresses a mini store's page navigates to, against a redirect address that comes with
// the merchant from the service.
#include <fuzzer/FuzzedDataProvider.h>

#include "purchases/MiniStoreRedirect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool mainFrame = input.ConsumeBool();
    const std::string redirect = input.ConsumeRandomLengthString(64);
    const std::string url = input.ConsumeRemainingBytesAsString();
    const auto result = tovan::recogniseMiniStoreRedirect(url, redirect, mainFrame);
    if (result.transactionId) (void)result.transactionId->size();
    (void)tovan::isSecureStoreAddress(url);
    return 0;
}
