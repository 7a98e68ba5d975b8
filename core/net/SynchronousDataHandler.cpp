#include "core/net/SynchronousDataHandler.h"

#include "core/net/WebServiceHandler.h"
#include "core/net/detail/PinningHook.h"
#include "core/net/detail/TokenRequestClock.h"
#include "platform/net/HttpClient.h"

namespace tovan {

void SynchronousDataHandler::sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(
    const std::string& url, const HeaderDictionary& headers, const std::optional<std::string>& body,
    DataAccessCompletion completion) {
    const auto request = WebServiceHandler::makeRequest(url, headers, body, "POST", timeOut);
    detail::noteRequestSent(request);
    const auto result = plat::net::HttpClient::sendBlocking(detail::pinned(request), detail::pinningTrustHook());
    if (!completion) return;
    if (!result.ok()) {
        completion(result.error->code, std::nullopt);
        return;
    }
    std::string text = plat::toString(result.response.body);
    if (plat::isValidUtf8(text)) completion(result.response.statusCode, std::move(text));
    else completion(result.response.statusCode, std::nullopt);
}

void SynchronousDataHandler::sendGETDataToURLWithHeadersAndParametersWithCompletionHandler(
    const std::string&, const HeaderDictionary&, const std::optional<std::string>&, DataAccessCompletion) {}

}  // namespace tovan
