/*
 * Builds the transaction section of a merchant request body from three optional ids and keeps the
 * section built last, replacing the one before it.
 */
#include "merchant/P2BTransactionRequest.h"

#include "merchant/detail/RequestSection.h"

namespace tovan {

plat::Json P2BTransactionRequest::readObject(const plat::Json&) {
    plat::Json inner = plat::Json::object();
    detail::putText(inner, "tovanTransactionId", tovanTransactionId);
    detail::putText(inner, "tovanInvoiceId", tovanInvoiceId);
    detail::putText(inner, "paymentCardId", paymentCardId);
    return detail::storeSection(transactionInfo, "transactionInfo", std::move(inner));
}

}  // namespace tovan
