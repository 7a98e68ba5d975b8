#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/iSerializableProtocol.h"
#include "platform/base/Formatters.h"

namespace tovan {

// A merchant transaction as the server reports it; status 5 is pending and payable. Only the
// fields the merchant requests and the history read are here until the model is built; an
// empty text stands for an absent one.
class P2BTransactionInfo : public iSerializableProtocol {
public:
    std::string amount;  // kroner with two decimals and "."
    std::string orderId;
    std::string transactionText;
    std::string transactionTimeStamp;
    std::string tovanTransactionId;
    int64_t tovanTransactionStatus = 0;
    std::optional<plat::Date> transactionDate;
    std::string transactionMonth;  // month group label
    std::optional<plat::Date> dueDateFromServer;
    std::string invoiceURL;
    std::string tovanInvoiceId;
    bool isNeedTobeRemoved = false;

    plat::Json readObject(const plat::Json&) override { return plat::Json::object(); }
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;
};

}  // namespace tovan
