// A URL opened by another application, with or without the platform's caller identifier,
// read into the shared in-app payment request and checked; every status it gives must come
// from the answer vocabulary, the answer URL is built for it, and the fallback URL it read is
// judged as an address an answer may go to: never one the URI syntax refuses, and one with the
// payment's outcome only over https on the shop's host and port. A refused amount always has a
// reason, and a payable one none.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "fuzz/FuzzProcess.h"
#include "merchant/InAppPaymentProcessManager.h"
#include "merchant/InterAppCommunicationManager.h"
#include "platform/net/Url.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Manager = tovan::InAppPaymentProcessManager;
    FuzzedDataProvider input(data, size);
    const bool withCaller = input.ConsumeBool();
    const std::string caller = withCaller ? input.ConsumeRandomLengthString(64) : std::string();
    const std::string url = input.ConsumeRemainingBytesAsString();

    auto& manager = Manager::sharedManager();
    const int status = manager.readRequestURL(url, caller);
    if (status != 0 && status != Manager::kStatusInvalidRequest && status != Manager::kStatusUnknownAction) std::abort();
    (void)manager.getFallbackUrlWithIsSuccessStatusWithErrorCode(status == 0, std::to_string(status));
    (void)Manager::decodeURLString(url);
    if (Manager::isAmountValid(manager.amountString) != tovan::InterAppCommunicationManager::amountRefusalText(manager.amountString).empty())
        std::abort();
    // An answer goes only to an address the URI syntax allows and the URL reader can read.
    // One with the payment's outcome only over https to the shop's host, whatever the request's
    // address and the website name.
    using Answers = tovan::InterAppCommunicationManager;
    for (const std::string& address : {manager.fallbackUrlString, url}) {
        if (Answers::isAcceptableFallbackUrl(address) && (!plat::net::isWellFormedUrl(address) || !plat::net::parseUrl(address)))
            std::abort();
        for (const std::string& website : {std::string("https://appbutikken.example"), manager.fallbackUrlString}) {
            if (!Answers::isShopsReturnAddress(address, website)) continue;
            const auto parts = plat::net::parseUrl(address);
            const auto shop = plat::net::parseUrl(website);
            if (!Answers::isAcceptableFallbackUrl(address) || !parts || !shop || parts->scheme != "https" ||
                parts->host != shop->host || parts->effectivePort() != shop->effectivePort())
                std::abort();
        }
    }
    return 0;
}
