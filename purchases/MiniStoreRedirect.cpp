#include "purchases/MiniStoreRedirect.h"

#include "platform/net/Url.h"

namespace tovan {

namespace {

bool pathWithin(const std::string& path, const std::string& base) {
    if (path == base) return true;
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return false;
    return base.back() == '/' || path[base.size()] == '/';
}

std::optional<std::string> queryItem(const std::string& query, const std::string& name) {
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string piece = query.substr(start, end - start);
        const size_t eq = piece.find('=');
        if (plat::net::percentDecode(piece.substr(0, eq)).value_or("") == name) {
            if (eq == std::string::npos) return std::string();
            return plat::net::percentDecode(piece.substr(eq + 1)).value_or(piece.substr(eq + 1));
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

bool isSecureStoreAddress(std::string_view url) {
    const auto parts = plat::net::parseUrl(url);
    return parts && parts->scheme == "https" && !parts->host.empty();
}

MiniStoreRedirect recogniseMiniStoreRedirect(std::string_view url, std::string_view redirectAddress, bool mainFrame) {
    MiniStoreRedirect result;
    if (!mainFrame || redirectAddress.empty()) return result;
    // Only addresses written as the URI syntax allows: where it leaves something open (a second
    // "@", a broken escape in the host) the web view and this test could see different hosts.
    if (!plat::net::isWellFormedUrl(url) || !plat::net::isWellFormedUrl(redirectAddress)) return result;
    const auto redirect = plat::net::parseUrl(redirectAddress);
    const auto target = plat::net::parseUrl(url);
    // The paths as the web view resolves them: "/paid/../account" is no hand-back.
    if (!redirect || !target || redirect->scheme != "https" || target->scheme != "https" || redirect->host.empty() ||
        target->host != redirect->host || target->effectivePort() != redirect->effectivePort() ||
        !pathWithin(plat::net::normalizedPath(target->path), plat::net::normalizedPath(redirect->path))) {
        return result;
    }
    result.isRedirect = true;
    result.transactionId = queryItem(target->query, "transactionId");
    return result;
}

}  // namespace tovan
