#pragma once
#include <memory>

#include "core/net/iSerializableProtocol.h"
#include "merchant/P2BAuthenticationRequest.h"
#include "merchant/P2BMerchantRequest.h"
#include "merchant/P2BPageInfoRequest.h"
#include "merchant/P2BTransactionRequest.h"

namespace tovan {

// A merchant request body merged from its parts: page window, merchant, transaction and 3-D
// Secure outcome. A part set to none leaves its section out. With the page part in place the
// body always carries "pageInfo" with at least "startIndex".
class P2BRequest : public iSerializableProtocol {
public:
    std::shared_ptr<P2BPageInfoRequest> pageInfoRequest = std::make_shared<P2BPageInfoRequest>();
    std::shared_ptr<P2BMerchantRequest> merchantInfoRequest = std::make_shared<P2BMerchantRequest>();
    std::shared_ptr<P2BTransactionRequest> transactionInfoRequest = std::make_shared<P2BTransactionRequest>();
    std::shared_ptr<P2BAuthenticationRequest> authInfoRequest = std::make_shared<P2BAuthenticationRequest>();

    // The merged body; an empty object when no part writes anything.
    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json&, const plat::Json&) override {}
};

}  // namespace tovan
