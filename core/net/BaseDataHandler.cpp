#include "core/net/BaseDataHandler.h"

#include <exception>

#include "core/net/JsonSerializer.h"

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
    if (code == -1012) return "CE_1012";
    if (code == -1001) return "CE_1001";
    if (code == 1000 || code == 1234) return "CE_1234";
    return "CE_1000";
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
