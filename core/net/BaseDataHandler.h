#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/Response.h"
#include "core/net/iDataAccessProtocol.h"
#include "core/net/iSerializableProtocol.h"
#include "core/net/iSerializerProtocol.h"

namespace tovan {

// Base of the data handlers (application, merchant, person-to-person): the serializer, the
// accessor and the owner that receives replies, wired by P2PDataHandlerFactory, and the reply
// pipeline that every handler runs.
class BaseDataHandler {
public:
    using ResponseCompletion = std::function<void(std::shared_ptr<Response>)>;

    virtual ~BaseDataHandler() = default;

    std::shared_ptr<iSerializerProtocol> serializer;
    std::shared_ptr<iDataAccessProtocol> dataManager;
    // The owner holds its handler, so the handler holds the owner weakly.
    std::weak_ptr<iSerializableProtocol> bmoObject;

    void assignSerializerAndWithDataAccesser(std::shared_ptr<iSerializerProtocol> s,
                                             std::shared_ptr<iDataAccessProtocol> accessor);
    void assignSerializerAndWithDataAccesserAndOwnerReference(std::shared_ptr<iSerializerProtocol> s,
                                                              std::shared_ptr<iDataAccessProtocol> accessor,
                                                              std::shared_ptr<iSerializableProtocol> owner);
    void setBmoObject(std::shared_ptr<iSerializableProtocol> owner) { bmoObject = owner; }

    // The client error of a request the app never sent (a value it needs is missing, no path
    // belongs to it, no transport is wired): one code in every service layer.
    static constexpr const char* kNotSentClientErrorCode = "CE_998";

    // The client code of an exchange that brought no usable answer: -1012 (refused trust)
    // "CE_1012", -1001 (time-out) "CE_1001", 1000, 1234 and -1009 (no network) "CE_1234",
    // -1003 and -1004 (service not reached) "CE_1004", -1005 (connection lost) "CE_1005",
    // -1200 and -1202 (no secure connection) "CE_1200"; an HTTP status and anything else
    // "CE_1000".
    static std::string getClientErrorCodeForHTTPStatusCode(int64_t code);

    // The answer to a request that was not sent: an envelope around the result object (an
    // empty one when there is none, or it cannot take a reply) with kNotSentClientErrorCode.
    static std::shared_ptr<Response> notSentResponse(std::shared_ptr<iSerializableProtocol> resultObject);

    // The reply pipeline for (status, body): an envelope around the result object (none when
    // there is no result object); a status other than 200 gives its client code without
    // reading the body; a 200 body that is not a JSON object in the envelope's shape gives
    // "CE_999" and leaves the model untouched; otherwise the envelope is filled with params.
    // A model that cannot take the reply also gives "CE_999", with an empty status.
    static std::shared_ptr<Response> responseForReply(int64_t status, const std::optional<std::string>& body,
                                                      std::shared_ptr<iSerializableProtocol> resultObject,
                                                      const plat::Json& params,
                                                      iSerializerProtocol* serializer);
};

}  // namespace tovan
