#include "core/net/detail/TokenRequestClock.h"

#include <algorithm>
#include <string_view>

#include "core/net/UtilsSession.h"
#include "core/net/UtilsSessionClock.h"
#include "platform/base/RunLoop.h"

namespace tovan::detail {

void noteRequestSent(const plat::net::HttpRequest& request) {
    const std::string token = Utils::getTokenID();
    if (token.empty()) return;
    bool names = plat::net::headerValue(request.headers, "Authorization") == "Token " + token ||
                 request.url.find(token) != std::string::npos;
    if (!names && request.body) {
        const std::string_view body(reinterpret_cast<const char*>(request.body->data()), request.body->size());
        names = std::search(body.begin(), body.end(), token.begin(), token.end()) != body.end();
    }
    if (names) Utils::noteRequestNamingToken(plat::Clock::now());
}

}  // namespace tovan::detail
