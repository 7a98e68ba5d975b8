#include "service/MerchantRoutes.h"

#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/LooseValue.h"
#include "service/LocalService.h"
#include "service/OperatorWorld.h"
#include "service/detail/Replies.h"

namespace tovan::service {

namespace {

using detail::bodyOf;
using detail::kSessionExpired;
using detail::kSuccess;
using detail::tokenOf;

// Both envelopes, as the operator's other answers.
Reply answer(int code, plat::Json result = plat::Json::object()) {
    plat::Json reply = plat::Json::object();
    reply["errorCode"] = code;
    reply["responseInfo"] = {{"responseCode", std::to_string(code)}, {"responseMessage", ""}};
    reply["result"] = std::move(result);
    return Reply::json(reply);
}

// A text member of an object (a string or a number as the client sent it); empty otherwise.
std::string text(const plat::Json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    if (it == object.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}
const plat::Json& section(const plat::Json& body, const char* key) {
    static const plat::Json none = plat::Json::object();
    auto it = body.find(key);
    return it != body.end() && it->is_object() ? *it : none;
}

struct Merchant {
    std::string saleUnitId, name, serial, subType;
};

const Merchant kMerchants[] = {
    {"201", "Tovan Kaffebar", "K201", "P2B"},
    {"202", "Nettbutikken", "N202", "P2B"},
    {"203", "Tovan Energi", "E203", "P2B"},
    {"204", "Minibutikken", "M204", "MINISTORE"},
    {"205", "Appbutikken", kInAppMerchantSerial, "P2B"},
};

const Merchant* merchantBy(const std::string& key) {
    for (const auto& m : kMerchants)
        if (m.saleUnitId == key || m.serial == key) return &m;
    return nullptr;
}

plat::Json merchantJson(const Merchant& m) {
    return {{"saleUnitId", m.saleUnitId}, {"saleUnitName", m.name}, {"serialNumber", m.serial},
            {"saleUnitType", "1"}, {"subType", m.subType}, {"status", "100"},
            {"imageLogo", {{"logoId", 0}, {"updatedOn", nullptr}}}};
}

struct Payment {
    std::string merchant;  // sale-unit id
    int64_t amountOre = 0;
    int64_t status = 5;  // 5 pending, 3 paid, 7 rejected, 20 archived, 21 expired, 22 scheduled
    bool invoice = false;
    std::string text;
    int64_t dueInDays = 30;       // invoices: days from today to the due date
};

// The check-out of a paid shop purchase: "ITEM_NOT_CHECKED_OUT" until the user checks out,
// then "ITEM_ALREADY_CHECKED_OUT" with the time.
struct CheckOut {
    std::string state;
    std::string time;
};
// Today plus a number of days, as the merchant service writes times.
std::string serviceDate(int64_t days) {
    const std::time_t when = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y 23:59:00:000", &local);
    return text;
}

struct World {
    std::mutex mutex;
    std::map<std::string, Payment> payments = {
        {"7001", {"201", 25000, 5, false, "Kaffe og bolle"}},
        {"7002", {"202", 49900, 5, false, "Ordre 1182"}},
        {"INV7003", {"203", 125000, 5, true, "Strøm desember", 12}},
        {"7004", {"204", 8900, 5, false, "Minibutikken ordre 77"}},
        // Invoices in each due state.
        {"INV7005", {"203", 64000, 5, true, "Strøm november", 0}},
        {"INV7006", {"203", 58000, 5, true, "Strøm oktober", -2}},
        {"INV7007", {"203", 51000, 21, true, "Strøm september", -40}},
        {"INV7008", {"203", 70000, 22, true, "Strøm januar", 20}},
    };
    int64_t nextId = 9001;
    std::map<std::string, CheckOut> checkOuts;  // by transaction id

    // An id asked about that the world does not hold is a pending request of the coffee bar.
    Payment& payment(const std::string& id) {
        auto it = payments.find(id);
        if (it == payments.end()) it = payments.emplace(id, Payment{"201", 25000, 5, id.rfind("INV", 0) == 0, ""}).first;
        return it->second;
    }
    std::string newId() { return std::to_string(nextId++); }
};

plat::Json transactionJson(const std::string& id, const Payment& p, const CheckOut* checkOut = nullptr) {
    plat::Json t = {{p.invoice ? "tovanInvoiceID" : "tovanTransactionId", id},
                    {"tovanTransactionStatus", p.status},
                    {"amount", p.amountOre},
                    {"transactionText", p.text},
                    {"transactionTimeStamp", "01.12.2026 10:15:00:000"}};
    if (checkOut) t["isCheckedOut"] = checkOut->state;
    if (checkOut && !checkOut->time.empty()) t["checkOutTime"] = checkOut->time;
    if (p.invoice) {
        t["dueDate"] = serviceDate(p.dueInDays);
        t["dueIn"] = std::to_string(p.dueInDays);
        t["invoiceURL"] = "https://faktura.tovan.example/" + id;
    }
    return t;
}

}  // namespace

void installMerchantRoutes(LocalService& service) {
    auto world = std::make_shared<World>();
    LocalService* owner = &service;
    // Runs the operation with the body when the request token is known.
    auto route = [owner](auto next) {
        return [owner, next](const Request& request) {
            const plat::Json body = bodyOf(request);
            if (!owner->world().knowsToken(tokenOf(request, body))) return answer(kSessionExpired);
            return next(body);
        };
    };

    // --- details
    service.setRoute("v1/payment/request/details", route([world](const plat::Json& body) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        if (id.empty()) return answer(kPaymentNotPending);
        std::lock_guard lock(world->mutex);
        const Payment& p = world->payment(id);
        return answer(kSuccess, {{"transactionInfo", transactionJson(id, p)},
                                 {"merchantInfo", merchantJson(*merchantBy(p.merchant))}});
    }));
    service.setRoute("v1/payment/invoice/details", route([world](const plat::Json& body) {
        const std::string id = text(section(body, "transactionInfo"), "tovanInvoiceId");
        if (id.empty()) return answer(kPaymentNotPending);
        std::lock_guard lock(world->mutex);
        Payment& p = world->payment(id);
        p.invoice = true;
        return answer(kSuccess, {{"invoiceInfo", transactionJson(id, p)},
                                 {"merchantInfo", merchantJson(*merchantBy(p.merchant))}});
    }));
    service.setRoute("v2/merchant/transaction/details", route([world](const plat::Json& body) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        if (id.empty()) return answer(kPaymentNotPending);
        std::lock_guard lock(world->mutex);
        const Payment& p = world->payment(id);
        const auto checkOut = world->checkOuts.find(id);
        return answer(kSuccess, {{"transactionInfo", transactionJson(id, p, checkOut == world->checkOuts.end()
                                                                                 ? nullptr
                                                                                 : &checkOut->second)},
                                 {"merchantInfo", merchantJson(*merchantBy(p.merchant))}});
    }));

    // --- approve, authenticate and reject of pending payments, by kind
    auto settle = [world](const char* idKey, int64_t newStatus) {
        return [world, idKey, newStatus](const plat::Json& body) {
            const plat::Json& info = section(body, "transactionInfo");
            const std::string id = text(info, idKey);
            if (id.empty()) return answer(kPaymentNotPending);
            std::lock_guard lock(world->mutex);
            Payment& p = world->payment(id);
            if (p.status != 5) return answer(kPaymentNotPending);
            p.status = newStatus;
            // A purchase paid at the coffee bar's counter waits for the user's check-out.
            if (newStatus == 3 && p.merchant == "201") world->checkOuts[id] = {"ITEM_NOT_CHECKED_OUT", ""};
            return answer(kSuccess, {{"transactionInfo", transactionJson(id, p)}});
        };
    };
    for (const char* kind : {"p2b", "ecomm"}) {
        const std::string base = std::string("v1/payment/") + kind + "/";
        service.setRoute(base + "reject", route(settle("tovanTransactionId", 7)));
    }
    for (const char* kind : {"p2b", "ecomm", "ministore", "instore/terminal"}) {
        const std::string base = std::string("v1/payment/") + kind + "/";
        service.setRoute(base + "approve", route(settle("tovanTransactionId", 3)));
        service.setRoute(base + "authenticate", route(settle("tovanTransactionId", 3)));
    }
    service.setRoute("v1/payment/invoice/approve", route(settle("tovanInvoiceId", 3)));
    service.setRoute("v1/payment/invoice/authenticate", route(settle("tovanTransactionId", 3)));
    service.setRoute("v1/payment/process", route([](const plat::Json& body) {
        if (text(body, "netsTransactionId").empty()) return answer(kPaymentNotPending);
        return answer(kSuccess);
    }));

    // --- direct payment to a sale unit: a fee of 1 % of amounts above 100 kr, in whole øre
    service.setRoute("payment/surchargeFee", route([](const plat::Json& body) {
        if (!merchantBy(text(body, "saleUnitId"))) return answer(kMerchantUnknown);
        const std::string amount = text(body, "transactionAmount");
        const size_t point = amount.find('.');
        std::string fraction = point == std::string::npos ? "" : amount.substr(point + 1, 2);
        fraction.resize(2, '0');
        const int64_t ore = plat::loose::integerValue(amount.substr(0, point)) * 100 + plat::loose::integerValue(fraction);
        const int64_t fee = ore > 10000 ? ore / 100 : 0;
        return answer(kSuccess, {{"surchargeFee", std::to_string(fee / 100) + "." + (fee % 100 < 10 ? "0" : "") +
                                                      std::to_string(fee % 100)}});
    }));
    service.setRoute("v1/payment/p2bDirect/approve", route([world](const plat::Json& body) {
        if (!merchantBy(text(body, "saleUnitId"))) return answer(kMerchantUnknown);
        std::lock_guard lock(world->mutex);
        const std::string id = world->newId();
        return answer(kSuccess, {{"tovanTransactionId", id}, {"netsTransactionId", "N" + id},
                                 {"secureValidationRequired", "false"}});
    }));
    service.setRoute("v1/payment/p2bDirect/authenticate", route([](const plat::Json& body) {
        const std::string nets = text(body, "netsTransactionId");
        if (nets.empty()) return answer(kPaymentNotPending);
        return answer(kSuccess, {{"tovanTransactionId", nets.substr(1)}});
    }));

    // --- requests from another application
    auto inAppMerchant = [](const plat::Json& merchant) {
        return text(merchant, "serialNumber") == kInAppMerchantSerial &&
               text(merchant, "appId") == kInAppMerchantAppId;
    };
    service.setRoute("validate/v01/inApp", route([inAppMerchant](const plat::Json& body) {
        if (!inAppMerchant(body)) return answer(kMerchantUnknown);
        return answer(kSuccess, {{"merchantInfo", merchantJson(*merchantBy(kInAppMerchantSerial))}});
    }));
    service.setRoute("v1/payment/inapp/validate", route([inAppMerchant, world](const plat::Json& body) {
        if (!inAppMerchant(section(body, "merchantInfo"))) return answer(kMerchantUnknown);
        const int64_t ore = plat::loose::integerValue(text(section(body, "transactionInfo"), "amount"));
        if (ore > 5000000) return answer(kAmountAboveMerchantLimit);
        std::lock_guard lock(world->mutex);
        const std::string id = world->newId();
        world->payments[id] = Payment{"205", ore, 5, false, text(section(body, "transactionInfo"), "transactionText")};
        return answer(kSuccess, {{"merchantInfo", merchantJson(*merchantBy(kInAppMerchantSerial))},
                                 {"transactionInfo", transactionJson(id, world->payments[id])}});
    }));
    service.setRoute("v1/payment/inapp/approve", route([inAppMerchant, world](const plat::Json& body) {
        if (!inAppMerchant(section(body, "merchantInfo"))) return answer(kMerchantUnknown);
        const plat::Json& info = section(body, "transactionInfo");
        if (text(info, "paymentCardId").empty()) return answer(kPaymentNotPending);
        std::lock_guard lock(world->mutex);
        const std::string id = world->newId();
        world->payments[id] = Payment{"205", plat::loose::integerValue(text(info, "amount")), 3, false,
                                      text(info, "transactionText")};
        return answer(kSuccess, {{"transactionInfo", {{"tovanTransactionId", id}, {"is3DRequired", "false"}}}});
    }));
    service.setRoute("v1/payment/inapp/authenticate", route([](const plat::Json& body) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        if (id.empty()) return answer(kPaymentNotPending);
        return answer(kSuccess, {{"transactionInfo", {{"tovanTransactionId", id}}}});
    }));

    // --- invoices and check-out
    service.setRoute("v1/payment/invoice/archive", route([world](const plat::Json& body) {
        const std::string id = text(section(body, "transactionInfo"), "tovanInvoiceId");
        if (id.empty()) return answer(kPaymentNotPending);
        std::lock_guard lock(world->mutex);
        Payment& p = world->payment(id);
        p.status = 20;
        return answer(kSuccess);
    }));
    service.setRoute("v1/merchant/invoice/geturl", route([](const plat::Json& body) {
        const std::string id = text(section(body, "invoiceInfo"), "tovanInvoiceId");
        if (id.empty()) return answer(kPaymentNotPending);
        return answer(kSuccess, {{"invoiceInfo", {{"invoiceURL", "https://faktura.tovan.example/secure/" + id}}}});
    }));
    service.setRoute("v1/payment/invoice/schedulePayment", route([](const plat::Json& body) {
        const plat::Json& info = section(body, "schedulingInfo");
        if (text(info, "tovanInvoiceId").empty() || text(info, "paymentCardId").empty())
            return answer(kPaymentNotPending);
        return answer(kSuccess);
    }));
    service.setRoute("v1/payment/p2b/checkout", route([world](const plat::Json& body) {
        const std::string id = text(body, "transactionId");
        if (id.empty() || !merchantBy(text(body, "saleUnitId"))) return answer(kPaymentNotPending);
        std::lock_guard lock(world->mutex);
        CheckOut& checkOut = world->checkOuts[id];
        if (checkOut.state == "ITEM_ALREADY_CHECKED_OUT") return answer(kAlreadyCheckedOut);
        checkOut = {"ITEM_ALREADY_CHECKED_OUT", "01.12.2026 10:20:00:000"};
        return answer(kSuccess, {{"isCheckedOut", "ITEM_ALREADY_CHECKED_OUT"}});
    }));
}

}  // namespace tovan::service
