/*
 * Builds the JSON body for scheduling an invoice payment by gathering the texts that are set into
 * one section, which is also kept in schedulingInfo.
 */
#include "merchant/P2BInvoiceSchedulePaymentRequest.h"

#include "merchant/detail/RequestSection.h"

namespace tovan {

plat::Json P2BInvoiceSchedulePaymentRequest::readObject(const plat::Json&) {
    plat::Json inner = plat::Json::object();
    detail::putText(inner, "tovanInvoiceId", tovanInvoiceId);
    detail::putText(inner, "paymentCardId", paymentCardId);
    detail::putText(inner, "scheduledDate", scheduledDateString);
    return detail::storeSection(schedulingInfo, "schedulingInfo", std::move(inner));
}

}  // namespace tovan
