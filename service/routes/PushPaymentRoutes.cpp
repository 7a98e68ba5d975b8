/*
 * Shapes payment-request notifications as JSON under "aps"; the builders deliver nothing
 * themselves, so a caller passes their result to deliverPush, which simulates its arrival through
 * this process's notification center.
 */
#include "service/routes/PushPaymentRoutes.h"

#include "platform/notify/UserNotificationCenter.h"

namespace tovan::service {

plat::Json merchantRequestPush(const std::string& action, const std::string& id, const std::string& alert) {
    plat::Json aps = {{"action", action}, {"alert", alert}};
    if (action == "INVOICE") aps["category"] = "INVOICE_REQUEST_PAYMENT";
    else aps["category"] = "REQUEST_PAYMENT_FLOW";
    if (!id.empty()) aps[action == "INVOICE" ? "tovanInvoiceId" : "transactionId"] = id;
    return {{"aps", aps}};
}

plat::Json moneyRequestPush(const std::string& requestId, const std::string& alert) {
    // Merchant requests other than "INVOICE" carry this same category, so only the missing
    // "action" and the key of the id, when there is one, set a money request apart.
    plat::Json aps = {{"alert", alert}, {"category", "REQUEST_PAYMENT_FLOW"}};
    if (!requestId.empty()) aps["requestId"] = requestId;
    return {{"aps", aps}};
}

std::string deliverPush(const plat::Json& userInfo) {
    return plat::notify::UserNotificationCenter::currentNotificationCenter().simulateRemoteNotification(userInfo);
}

}  // namespace tovan::service
