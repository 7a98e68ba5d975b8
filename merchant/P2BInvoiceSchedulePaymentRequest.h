#pragma once
#include <optional>
#include <string>

#include "core/net/iSerializableProtocol.h"

namespace tovan {

// The body that schedules an invoice payment:
// {"schedulingInfo": {"tovanInvoiceId", "paymentCardId", "scheduledDate"}}, each when set.
// The caller formats the date text.
class P2BInvoiceSchedulePaymentRequest : public iSerializableProtocol {
public:
    std::optional<std::string> tovanInvoiceId;
    std::optional<std::string> scheduledDateString;
    std::optional<std::string> paymentCardId;
    plat::Json schedulingInfo;  // the last section built; null before the first

    void setTovanInvoiceId(std::optional<std::string> value) { tovanInvoiceId = std::move(value); }
    void setScheduledDateString(std::optional<std::string> value) { scheduledDateString = std::move(value); }
    void setPaymentCardId(std::optional<std::string> value) { paymentCardId = std::move(value); }

    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json&, const plat::Json&) override {}
};

}  // namespace tovan
