/*
 * Answers the app's lookups of merchant payment requests and invoices, and builds and delivers the
 * pushes that announce requests. Both lookups share one handler: the token is checked first, then
 * the id is read and echoed with fixed details. The push builders only make the JSON; deliverPush
 * hands it to the notification centre.
 */
#include "service/PushPaymentRoutes.h"

#include <map>
#include <memory>

#include "platform/notify/UserNotificationCenter.h"
#include "service/OperatorWorld.h"
#include "service/detail/Replies.h"

namespace tovan::service {

namespace {

using detail::bodyOf;
using detail::kSessionExpired;
using detail::kSuccess;
using detail::tokenOf;

// Also the answer when the id is missing, empty or neither text nor number.
constexpr int kNoSuchRequest = 1024;

// The code goes out twice, as a number and as text.
Reply answer(int code, plat::Json result = plat::Json::object()) {
    plat::Json reply = plat::Json::object();
    reply["errorCode"] = code;
    reply["responseInfo"] = {{"responseCode", std::to_string(code)}, {"responseMessage", ""}};
    reply["result"] = std::move(result);
    return Reply::json(reply);
}

// An id as the request sent it, a string or a number.
std::string idOf(const plat::Json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

}  // namespace

// The handlers keep a pointer to the service, so it must outlive its routes.
void installPushPaymentRoutes(LocalService& service) {
    LocalService* owner = &service;
    // `next` runs only for a known token, and gets the body already parsed.
    auto withToken = [owner](const Request& request, auto next) {
        const plat::Json body = bodyOf(request);
        if (!owner->world().knowsToken(tokenOf(request, body))) return answer(kSessionExpired);
        return next(body);
    };
    // The key names both the field read and the field answered, so the two routes differ in
    // nothing else.
    auto merchantDetail = [withToken](const char* idKey) {
        return [withToken, idKey](const Request& request) {
            return withToken(request, [idKey](const plat::Json& body) {
                const std::string id = idOf(body, idKey);
                if (id.empty()) return answer(kNoSuchRequest);
                return answer(kSuccess, {{idKey, id}, {"tovanTransactionStatus", 5}, {"amount", "250.00"},
                                         {"merchantName", "Tovan Kaffebar"}});
            });
        };
    };
    service.setRoute("v1/payment/request/details", merchantDetail("tovanTransactionId"));
    service.setRoute("v1/payment/invoice/details", merchantDetail("tovanInvoiceId"));
}

// Any action but INVOICE is treated as a payment request, in both the category and the name of the
// id.
plat::Json merchantRequestPush(const std::string& action, const std::string& id, const std::string& alert) {
    plat::Json aps = {{"action", action}, {"alert", alert}};
    if (action == "INVOICE") aps["category"] = "INVOICE_REQUEST_PAYMENT";
    else aps["category"] = "REQUEST_PAYMENT_FLOW";
    if (!id.empty()) aps[action == "INVOICE" ? "tovanInvoiceId" : "transactionId"] = id;
    return {{"aps", aps}};
}

plat::Json moneyRequestPush(const std::string& requestId, const std::string& alert) {
    plat::Json aps = {{"alert", alert}, {"category", "REQUEST_PAYMENT_FLOW"}};
    // Without an id the key is left out rather than sent empty.
    if (!requestId.empty()) aps["requestId"] = requestId;
    return {{"aps", aps}};
}

std::string deliverPush(const plat::Json& userInfo) {
    return plat::notify::UserNotificationCenter::currentNotificationCenter().simulateRemoteNotification(userInfo);
}

}  // namespace tovan::service
