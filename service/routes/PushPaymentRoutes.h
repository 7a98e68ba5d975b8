#pragma once
#include <string>

#include "platform/base/Types.h"
#include "service/LocalService.h"

namespace tovan::service {

// The pushes that lead to a merchant request (its details are the merchant routes', in
// service/routes/MerchantRoutes.h, and the person-to-person ones are in service/routes/P2PRoutes.h).

// Payloads as the operator's push service sends them ("aps" with the custom keys).
// action: "P2B", "ECOMM" or "INVOICE"; the id goes under "transactionId" (or "tovanInvoiceId"
// for an invoice). An empty id leaves the key out.
plat::Json merchantRequestPush(const std::string& action, const std::string& id, const std::string& alert = "");
// A money request from another person, category "REQUEST_PAYMENT_FLOW".
plat::Json moneyRequestPush(const std::string& requestId, const std::string& alert = "");

// Hands a payload to the application in this process as the push service would deliver it;
// returns the notification's identifier (for a simulated tap or action).
std::string deliverPush(const plat::Json& userInfo);

}  // namespace tovan::service
