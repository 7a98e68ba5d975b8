// The addresses a mini store's page navigates to, against a redirect address that comes with
// the merchant from the service; a hand-back is never an address the URI syntax refuses nor
// one whose path leaves the redirect's once its dot segments are removed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "platform/net/Url.h"
#include "purchases/MiniStoreRedirect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool mainFrame = input.ConsumeBool();
    const std::string redirect = input.ConsumeRandomLengthString(64);
    const std::string url = input.ConsumeRemainingBytesAsString();
    const auto result = tovan::recogniseMiniStoreRedirect(url, redirect, mainFrame);
    if (result.transactionId) (void)result.transactionId->size();
    // A hand-back is a well-formed address whose resolved path stays at the redirect's.
    if (result.isRedirect) {
        const auto target = plat::net::parseUrl(url);
        const auto wanted = plat::net::parseUrl(redirect);
        if (!plat::net::isWellFormedUrl(url) || !target || !wanted) std::abort();
        const std::string path = plat::net::normalizedPath(target->path);
        const std::string base = plat::net::normalizedPath(wanted->path);
        if (path.compare(0, base.size(), base) != 0) std::abort();
    }
    (void)tovan::isSecureStoreAddress(url);
    return 0;
}
