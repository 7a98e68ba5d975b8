#include "core/net/BaseDataHandler.h"

#include <exception>

#include "core/net/JsonSerializer.h"
#include "platform/net/HttpClient.h"

namespace tovan {

void BaseDataHandler::assignSerializerAndWithDataAccesser(std::shared_ptr<iSerializerProtocol> s,
                                                          std::shared_ptr<iDataAccessProtocol> accessor) {
    serializer = std::move(s);
    dataManager = std::move(accessor);
}

void BaseDataHandler::assignSerializerAndWithDataAccesserAndOwnerReference(
    std::shared_ptr<iSerializerProtocol> s, std::shared_ptr<iDataAccessProtocol> accessor,
    std::shared_ptr<iSerializableProtocol> owner) {
    assignSerializerAndWithDataAccesser(std::move(s), std::move(accessor));
    bmoObject = owner;
}

std::string BaseDataHandler::getClientErrorCodeForHTTPStatusCode(int64_t code) {
    namespace E = plat::net::UrlError;
    switch (code) {
    case E::kUserCancelledAuthentication: return "CE_1012";
    case E::kTimedOut: return "CE_1001";
    case 1000:
    case 1234:
    case E::kNotConnectedToInternet: return "CE_1234";
    // A failure of the way to the service is no fault of the service: the person is told
    // which, so they know whether to check their network or wait.
    case E::kCannotFindHost:
    case E::kCannotConnectToHost: return "CE_1004";
    case E::kNetworkConnectionLost: return "CE_1005";
    case E::kSecureConnectionFailed:
    case E::kServerCertificateUntrusted: return "CE_1200";
    default: return "CE_1000";
    }
}

std::shared_ptr<Response> BaseDataHandler::notSentResponse(std::shared_ptr<iSerializableProtocol> resultObject) {
    auto response = Response::initWithEmptyResult(std::move(resultObject));
    if (!response) {
        response = std::make_shared<Response>();
        response->responseInfo = std::make_shared<ResponseInfo>();
    }
    response->responseInfo->setClientErrorCode(kNotSentClientErrorCode);
    return response;
}

std::shared_ptr<Response> BaseDataHandler::responseForReply(int64_t status, const std::optional<std::string>& body,
                                                            std::shared_ptr<iSerializableProtocol> resultObject,
                                                            const plat::Json& params,
                                                            iSerializerProtocol* serializer) {
    auto envelope = Response::initWithEmptyResult(std::move(resultObject));
    if (!envelope) return nullptr;
    if (status != 200) {
        envelope->responseInfo->setClientErrorCode(getClientErrorCodeForHTTPStatusCode(status));
        return envelope;
    }
    JsonSerializer fallback;
    if (serializer == nullptr) serializer = &fallback;
    std::string error;
    auto parsed = serializer->deSerializeWithOptionsAndResponseError(body, 0, &error);
    if (!parsed || !Response::isReadableReply(*parsed)) {
        envelope->responseInfo->setClientErrorCode("CE_999");
        return envelope;
    }
    try {
        envelope->writeToObjectWithParams(*parsed, params);
    } catch (const std::exception&) {
        // A model that meets a value of the wrong type: the answer counts as unreadable.
        envelope->responseInfo = std::make_shared<ResponseInfo>();
        envelope->responseInfo->setClientErrorCode("CE_999");
    }
    return envelope;
}

}  // namespace tovan
