#pragma once
#include <string>

#include "platform/base/Types.h"
#include "platform/net/HttpClient.h"
#include "tests/support/LocalService.h"

namespace tovan::test {

// The person on the card issuer's 3-D Secure page at the address an approve gave, as a browser
// that follows the page's "Complete" link (id "complete"): where the operator sends her then
// (its Location); empty when the page has no such link or the operator sends her nowhere.
inline std::string completeSecureValidationPage(RunningService& running, const std::string& pageUrl) {
    auto get = [&running](const std::string& url) {
        plat::net::HttpRequest request;
        request.method = "GET";
        request.url = url;
        return plat::net::HttpClient::sendBlocking(request, running.trustsOwnCertificate());
    };
    const auto page = get(pageUrl);
    if (!page.ok()) return {};
    const std::string html = plat::toString(page.response.body);
    const std::string marker = "id=\"complete\" href=\"";
    const size_t at = html.find(marker);
    if (at == std::string::npos) return {};
    std::string href = html.substr(at + marker.size(), html.find('"', at + marker.size()) - at - marker.size());
    for (size_t amp = href.find("&amp;"); amp != std::string::npos; amp = href.find("&amp;", amp + 1))
        href.replace(amp, 5, "&");
    if (href.rfind('/', 0) == 0) href = running.service.rootUrl() + href.substr(1);
    const auto completed = get(href);
    return completed.ok() ? plat::net::headerValue(completed.response.headers, "Location") : std::string();
}

}  // namespace tovan::test
