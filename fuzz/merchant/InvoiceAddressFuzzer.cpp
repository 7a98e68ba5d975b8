// The invoice document address the merchant service answers with: only an absolute http or
// https address with a host and no blank or control character is ever opened.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzProcess.h"
#include "merchant/P2bProcessPaymentViewController.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string url = input.ConsumeRemainingBytesAsString();
    if (!tovan::P2bProcessPaymentViewController::isWebAddress(url)) return 0;
    std::string scheme;
    for (char c : url.substr(0, url.find(':'))) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") std::abort();
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) std::abort();
    return 0;
}
