#include "core/net/WebServiceHandler.h"

#include "core/net/detail/PinningHook.h"
#include "core/net/detail/TokenRequestClock.h"
#include "core/net/detail/UrlEscape.h"
#include "platform/base/RunLoop.h"
#include "platform/net/DeviceLanguages.h"
#include "shell/AppDelegate.h"

namespace tovan {

namespace {

bool isQueryMethod(const std::string& method) {
    return method == "GET" || method == "DELETE";
}

}  // namespace

std::string WebServiceHandler::httpRequestType(int64_t type) {
    switch (type) {
        case 0: return "DELETE";
        case 1: return "GET";
        case 2: return "PUT";
        default: return "POST";
    }
}

plat::net::HttpRequest WebServiceHandler::makeRequest(const std::string& url, const HeaderDictionary& headers,
                                                      const std::optional<std::string>& text,
                                                      const std::string& method, double timeoutSeconds) {
    plat::net::HttpRequest request;
    request.url = url;
    request.method = method;
    request.timeoutSeconds = timeoutSeconds;
    plat::net::setHeader(request.headers, "Content-Type", "application/json");
    plat::net::setHeader(request.headers, "Accept", "application/json");
    plat::net::setDeviceLanguages(request.headers);
    for (const auto& [name, value] : headers) plat::net::setHeader(request.headers, name, value);

    if (isQueryMethod(method)) {
        if (text) {
            std::string query = *text;
            for (char& c : query) {
                if (c == ',') c = '&';
            }
            request.url = detail::percentEscapeURL(url + "?" + query);
        }
    } else if (text) {
        request.body = plat::toBytes(*text);
        plat::net::setHeader(request.headers, "Content-Length", std::to_string(text->size()));
    }
    return request;
}

plat::net::HttpRequest WebServiceHandler::buildRequest(const std::string& url, const HeaderDictionary& headers,
                                                       const std::optional<std::string>& text,
                                                       int64_t requestType) const {
    return makeRequest(url, headers, text, httpRequestType(requestType), static_cast<double>(timeOut));
}

void WebServiceHandler::invokeRestfulPostWebServiceWithRequestURLWithHeadersAndRequestBodyCompletionHandler(
    const std::string& url, const HeaderDictionary& headers, const std::optional<std::string>& body,
    DataAccessCompletion completion) {
    invokeRestfulWebServiceWithRequestURLWithHeadersAndRequestBodyOrParametrsForHTTPRequestTypeCompletionHandler(
        url, headers, body, 3, std::move(completion));
}

void WebServiceHandler::invokeRestfulGetWebServiceWithRequestURLWithHeadersAndRequestParametersCompletionHandler(
    const std::string& url, const HeaderDictionary& headers, const std::optional<std::string>& parameters,
    DataAccessCompletion completion) {
    invokeRestfulWebServiceWithRequestURLWithHeadersAndRequestBodyOrParametrsForHTTPRequestTypeCompletionHandler(
        url, headers, parameters, 1, std::move(completion));
}

void WebServiceHandler::invokeRestfulWebServiceWithRequestURLWithHeadersAndRequestBodyOrParametrsForHTTPRequestTypeCompletionHandler(
    const std::string& url, const HeaderDictionary& headers, const std::optional<std::string>& text,
    int64_t requestType, DataAccessCompletion completion) {
    if (!AppDelegate::sharedDelegate().IsInterNetAvailbaleOrnot) {
        if (completion) completion(kNoNetworkStatus, std::nullopt);
        return;
    }
    plat::net::HttpRequest request = buildRequest(url, headers, text, requestType);
    auto self = shared_from_this();
    detail::noteRequestSent(request);
    plat::net::HttpClient::sendAsync(
        detail::pinned(std::move(request)), detail::pinningTrustHook(),
        [self, completion = std::move(completion)](const plat::net::HttpResult& result) {
            if (!completion) return;
            if (!result.ok()) {
                completion(result.error->code, std::nullopt);
            } else {
                std::string text = plat::toString(result.response.body);
                if (plat::isValidUtf8(text)) completion(result.response.statusCode, std::move(text));
                else completion(result.response.statusCode, std::nullopt);
            }
        });
}

}  // namespace tovan
