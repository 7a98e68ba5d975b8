#pragma once
#include <optional>
#include <string>

#include "core/net/iSerializableProtocol.h"

namespace tovan {

// The transaction part of a merchant request body:
// {"transactionInfo": {"tovanTransactionId", "tovanInvoiceId", "paymentCardId"}}, each when set.
class P2BTransactionRequest : public iSerializableProtocol {
public:
    std::optional<std::string> tovanTransactionId;
    std::optional<std::string> tovanInvoiceId;
    std::optional<std::string> paymentCardId;
    plat::Json transactionInfo;  // the last section built; null before the first

    void setTovanTransactionId(std::optional<std::string> value) { tovanTransactionId = std::move(value); }
    void setTovanInvoiceId(std::optional<std::string> value) { tovanInvoiceId = std::move(value); }
    void setPaymentCardId(std::optional<std::string> value) { paymentCardId = std::move(value); }

    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json&, const plat::Json&) override {}
};

}  // namespace tovan
