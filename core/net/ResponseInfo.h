#pragma once
#include <string>

#include "core/net/iSerializableProtocol.h"

namespace tovan {

// Status of one answer: the server's code and message, or a client error code that arose on
// the device or in the transport ("CE_999", "CE_1000", "CE_1001", "CE_1004", "CE_1005",
// "CE_1012", "CE_1200", "CE_1234").
// An empty text stands for an absent value.
class ResponseInfo : public iSerializableProtocol {
public:
    std::string responseCode;
    std::string responseMessage;
    std::string clientErrorCode;

    // With "isOldService" in the parameters the members are "errorCode" and "errorMessage",
    // otherwise "responseCode" and "responseMessage". Empty fields are left out.
    plat::Json readObject(const plat::Json& params) override;
    // Same member names. A text is taken as it is, a number as its decimal text; a missing
    // member or one of another type leaves the field empty. clientErrorCode is not touched.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;

    bool isSuccess() const;
    bool isClientError() const;

    void setClientErrorCode(const std::string& code) { clientErrorCode = code; }
};

}  // namespace tovan
