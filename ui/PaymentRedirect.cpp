#include "ui/PaymentRedirect.h"

#include "platform/base/Types.h"
#include "platform/net/Url.h"

namespace tovan {

namespace {

// A path without its trailing "/" so that "https://psp/done" and "https://psp/done/" match.
std::string_view trimmedPath(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

PaymentRedirect recognisePaymentRedirect(std::string_view url, std::string_view redirectAddress) {
    PaymentRedirect result;
    if (redirectAddress.empty()) return result;
    const auto wanted = plat::net::parseUrl(redirectAddress);
    const auto actual = plat::net::parseUrl(url);
    if (!wanted || !actual || wanted->host.empty()) return result;
    if (actual->scheme != wanted->scheme || actual->host != wanted->host ||
        actual->effectivePort() != wanted->effectivePort() ||
        !plat::equalsIgnoringAsciiCase(trimmedPath(actual->path), trimmedPath(wanted->path)))
        return result;

    result.outcome = RedirectOutcome::Unrecognised;
    std::optional<std::string> responseCode;
    std::string_view query = actual->query;
    bool first = true;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const size_t eq = item.find('=');
        const auto name = plat::net::percentDecode(item.substr(0, eq));
        const bool isOutcome = name && *name == "responseCode";
        if (isOutcome) {
            // A repeated item keeps the last value, as the page's last word counts.
            responseCode = eq == std::string_view::npos ? std::optional<std::string>{""}
                                                        : plat::net::percentDecode(item.substr(eq + 1));
        } else if (first && !item.empty()) {
            result.transactionText = std::string(item);
        }
        first = false;
    }
    if (responseCode == "OK") result.outcome = RedirectOutcome::Ok;
    else if (responseCode == "Cancel") result.outcome = RedirectOutcome::Cancel;
    return result;
}

}  // namespace tovan
