#include "service/MerchantRoutes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/base/Device.h"
#include "platform/base/Formatters.h"
#include "platform/base/LooseValue.h"
#include "platform/base/RunLoop.h"
#include "service/LocalService.h"
#include "service/ListRoutes.h"
#include "service/GroupLedger.h"
#include "service/OperatorWorld.h"
#include "service/P2PLedger.h"
#include "service/P2PRoutes.h"
#include "service/PageRoutes.h"
#include "service/ProfileRoutes.h"
#include "service/detail/Amounts.h"
#include "service/detail/Replies.h"

namespace tovan::service {

namespace {

using detail::bodyOf;
using detail::kSessionExpired;
using detail::kSuccess;
using detail::tokenOf;

// Both envelopes, as the operator's other answers.
Reply answer(int code, plat::Json result = plat::Json::object(), const std::string& message = "") {
    plat::Json reply = plat::Json::object();
    reply["errorCode"] = code;
    reply["responseInfo"] = {{"responseCode", std::to_string(code)}, {"responseMessage", message}};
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

// The sale-unit type tells the app the merchant's kind: 1 a shop's payment requests, 5 a web
// shop, 6 an invoice issuer.
struct Merchant {
    std::string saleUnitId, name, serial, subType, saleUnitType, orgNumber;
    double latitude = 0, longitude = 0;  // where the shop stands
    std::string status = "100";          // "100" active; "400" inactive and "200" blocked to the app
    std::string website{};               // the registered website; empty when it has none
};

// Around the demo position (59.9139, 10.7522, central Oslo).
const Merchant kMerchants[] = {
    {"201", "Tovan Kaffebar", "K201", "P2B", "1", "912345679", 59.9127, 10.7461},
    {"202", "Nettbutikken", "N202", "P2B", "5", "923456781", 59.9111, 10.7528},
    {"203", "Tovan Energi", "E203", "P2B", "6", "934567892", 59.9300, 10.7200},
    {"204", "Minibutikken", "M204", "MINISTORE", "1", "945678903", 59.9149, 10.7540},
    {"205", "Appbutikken", kInAppMerchantSerial, "P2B", "1", "956789014", 59.9420, 10.7800, "100", kInAppMerchantWebsite},
    // Shops the user bought from earlier that can no longer be paid.
    {"206", "Skoluka", "S206", "P2B", "1", "967890125", 59.9500, 10.7000, "400"},
    {"207", "Kioskbua", "B207", "P2B", "1", "978901236", 59.9000, 10.8000, "200"},
};

// Great-circle distance in metres.
double metresBetween(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kEarthRadius = 6371000.0, kRadians = 3.14159265358979323846 / 180.0;
    const double dLat = (lat2 - lat1) * kRadians, dLon = (lon2 - lon1) * kRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// The mini store's pages live on the operator's own pages, as its shop and its hand-back.
std::string miniStorePage(const std::string& root, const std::string& rest) {
    return root + kP2PBasePath + "pages/ministore" + rest;
}

const Merchant* merchantBy(const std::string& key) {
    for (const auto& m : kMerchants)
        if (m.saleUnitId == key || m.serial == key) return &m;
    return nullptr;
}

bool isPayable(const Merchant& m) { return m.status == "100"; }

// The refusal of a payment to a merchant the operator does not let be paid, blocked ("200") or
// inactive ("400"), said in the phone's language.
Reply merchantNotPayable(const Merchant& m, const Request& request) {
    const bool norwegian = detail::prefersNorwegian(request);
    const bool blocked = m.status == "200";
    std::string message;
    if (blocked)
        message = norwegian ? "Dette brukerstedet er sperret i Tovan og kan ikke betales."
                            : "This merchant is blocked in Tovan and cannot be paid.";
    else
        message = norwegian ? "Dette brukerstedet er ikke aktivt i Tovan." : "This merchant is not active in Tovan.";
    return answer(kMerchantNotPayable, plat::Json::object(), message);
}

plat::Json merchantJson(const Merchant& m, const std::string& root = "") {
    plat::Json json = {{"saleUnitId", m.saleUnitId}, {"saleUnitName", m.name}, {"serialNumber", m.serial},
                       {"saleUnitType", m.saleUnitType}, {"subType", m.subType}, {"status", m.status},
                       {"orgNumber", m.orgNumber}, {"imageLogo", {{"logoId", 0}, {"updatedOn", nullptr}}}};
    if (!m.website.empty()) json["merchantWebsite"] = m.website;
    if (m.subType == "MINISTORE" && !root.empty()) {
        json["storeURL"] = miniStorePage(root, "?saleUnitId=" + m.saleUnitId);
        json["redirectionURL"] = miniStorePage(root, "/paid");
    }
    return json;
}

struct Payment {
    std::string merchant;  // sale-unit id
    int64_t amountOre = 0;
    int64_t status = 5;  // 5 pending, 3 paid, 7 rejected, 20 archived, 21 expired, 22 scheduled
    bool invoice = false;
    std::string text;
    int64_t dueInDays = 30;       // invoices: days from today to the due date
    // Approved with a card whose issuer checks the payment first (3-D Secure): it stays
    // pending until the app reports the check's outcome.
    bool awaitsSecureValidation = false;
    bool direct = false;  // a payment to a sale unit the user started, not a request
    std::string madeAt{};  // when it came to wait for the user, as the service writes times
    std::string paidAt{};  // when it was paid; empty until then
    std::string cardId{};  // the card it was approved with
    // In store: the terminal that opened it, its advertised merchant id, the alias of the phone
    // that tapped it, and the word it was ended with when it was not paid.
    bool instore = false;
    std::string terminal{};
    std::string terminalMerchantId{};
    std::string userId{};
    std::string updateFor{};
    // Whose payment it is: a mobile number; empty for the world's demo requests and invoices,
    // which wait for the world's user. An order a shop's page made is the person's whose
    // session opened the page. An in-store payment is the person's whose phone (alias) tapped
    // the terminal.
    std::string owner{};
    // An in-app payment: the order it pays (inAppOrderOf).
    std::string order{};
    // When an order a shop's page made goes, unpaid (plat::Clock); 0: it never does.
    double expiresAt = 0;
};

// An invoice that still waits for the user: pending, expired or scheduled (the due list shows
// it; it may be removed from there).
bool isUnpaidInvoice(const Payment& p) { return p.invoice && (p.status == 5 || p.status == 21 || p.status == 22); }

// An order nobody paid in time: it is no payment any more.
bool expired(const Payment& p) { return p.expiresAt > 0 && p.status == 5 && plat::Clock::now() >= p.expiresAt; }

// How long an order a shop's page made waits to be paid, as long as a BankID page lasts.
constexpr double kOrderSeconds = 5 * 60;

// A mini store's order: a payment of a merchant whose shop is its mini store.
bool isMiniStoreOrder(const Payment& p) {
    const Merchant* m = merchantBy(p.merchant);
    return m && m->subType == "MINISTORE" && !p.direct;
}

// Whether the payment is the person's to see and pay (demoNumber: the world's user).
bool isOwnedBy(const Payment& p, const OperatorWorld::User& person, const std::string& demoNumber) {
    if (p.instore) return !p.userId.empty() && p.userId == OperatorWorld::aliasProfileId(person);
    if (!p.owner.empty()) return p.owner == person.mobileNumber;
    return person.mobileNumber == demoNumber;
}

// A moment as the merchant service writes times: "dd.MM.yyyy HH:mm:ss:SSS" in the service's
// own time zone (its process's), as the person-to-person and group services write theirs.
std::string serviceStamp(std::time_t when, const char* pattern = "dd.MM.yyyy HH:mm:ss:'000'") {
    return plat::DateFormatter("en_US", pattern, plat::Device::processTimeZone())
        .format(std::chrono::system_clock::from_time_t(when));
}

// Whether the reply being written on this thread is for a phone that asks for Norwegian. The
// routes set it for as long as they run (ReplyLanguage), so that every text the operator words
// itself (a receipt's status, a refusal's reason) follows the asking phone's Accept-Language
// without each writer of a transaction taking the request.
thread_local bool tNorwegianReply = false;

class ReplyLanguage {
public:
    explicit ReplyLanguage(const Request& request) : was_(tNorwegianReply) {
        tNorwegianReply = detail::prefersNorwegian(request);
    }
    ~ReplyLanguage() { tNorwegianReply = was_; }
    ReplyLanguage(const ReplyLanguage&) = delete;
    ReplyLanguage& operator=(const ReplyLanguage&) = delete;

private:
    bool was_;
};

const char* worded(const char* english, const char* norwegian) { return tNorwegianReply ? norwegian : english; }

// The status as the operator words it on a receipt.
std::string statusText(int64_t status) {
    switch (status) {
        case 2: return worded("Refunded", "Refundert");
        case 3: return worded("Paid", "Betalt");
        case 5: return worded("Waiting for payment", "Venter på betaling");
        case 7: return worded("Rejected", "Avvist");
        case 20: return worded("Archived", "Arkivert");
        case 21: return worded("Expired", "Utløpt");
        case 22: return worded("Scheduled", "Planlagt");
        default: return worded("Unknown", "Ukjent");
    }
}

// The 3-D Secure outcome as the app reports it: "true" in any letter case passes.
bool passed(std::string outcome) {
    for (char& c : outcome) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return outcome == "true";
}

// A refusal; a failed card check, a card that is not the person's and an amount that cannot
// be paid say so, as the app shows the service's reason.
Reply refused(int code) {
    switch (code) {
        case kSecureValidationFailed:
            return answer(code, plat::Json::object(),
                          worded("The card issuer did not confirm the payment", "Kortutstederen bekreftet ikke betalingen"));
        case OperatorWorld::kNoSuchCard:
            return answer(code, plat::Json::object(),
                          worded("Pay with one of your own cards.", "Betal med et av dine egne kort."));
        case kInvalidAmount:
            return answer(code, plat::Json::object(),
                          worded("The amount cannot be paid.", "Beløpet kan ikke betales."));
        default: return answer(code);
    }
}

// The check-out of a paid shop purchase: "ITEM_NOT_CHECKED_OUT" until the user checks out,
// then "ITEM_ALREADY_CHECKED_OUT" with the time.
struct CheckOut {
    std::string state;
    std::string time;
};
// Today plus a number of days, as the merchant service writes times.
std::string serviceDate(int64_t days) {
    return serviceStamp(std::time(nullptr) + static_cast<std::time_t>(days) * 86400, "dd.MM.yyyy '23:59:00:000'");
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
    // The due list: the payment requests, web-shop checkouts and invoices waiting for the
    // user, in this order while they wait (mini-store orders and in-app payments are reached
    // from their own shops, not from the list).
    const std::vector<std::string> dueList = {"7001", "7002", "INV7006", "INV7005", "INV7003", "INV7008", "INV7007"};
    int64_t nextId = 9001;
    std::map<std::string, CheckOut> checkOuts;  // by transaction id
    std::vector<std::string> paidInOrder;       // payments paid in this run, oldest first
    std::set<std::string> nonces;               // of the lock-screen requests, as sent
    // In-app orders (inAppOrderOf) and the one payment each has: an order is paid once.
    std::map<std::string, std::string> inAppOrders;

    // What waits for the user has waited since the service started.
    World() {
        const std::string now = serviceStamp(std::time(nullptr));
        for (auto& [id, p] : payments) p.madeAt = now;
    }

    // The person's payment of that id; none when the world holds no such payment or it is
    // another person's.
    Payment* payment(const std::string& id, const OperatorWorld::User& person, const std::string& demoNumber) {
        dropExpiredOrders();
        auto it = payments.find(id);
        if (it == payments.end()) return nullptr;
        Payment& p = it->second;
        if (!isOwnedBy(p, person, demoNumber)) return nullptr;
        return &p;
    }
    // The person's invoice of that id; none for any other payment (which it leaves as it is).
    Payment* invoice(const std::string& id, const OperatorWorld::User& person, const std::string& demoNumber) {
        auto it = payments.find(id);
        if (it == payments.end() || !it->second.invoice || !isOwnedBy(it->second, person, demoNumber)) return nullptr;
        return &it->second;
    }
    std::string newId() { return std::to_string(nextId++); }
    // The in-app order's payment, made for the person on the order's first request; none when
    // the order is another person's.
    std::pair<std::string, Payment*> orderPayment(const std::string& order, const OperatorWorld::User& person) {
        if (auto it = inAppOrders.find(order); it != inAppOrders.end()) {
            Payment& p = payments.at(it->second);
            return {it->second, p.owner == person.mobileNumber ? &p : nullptr};
        }
        const std::string id = newId();
        Payment& p = payments[id] = Payment{"205", 0, 5, false, ""};
        p.owner = person.mobileNumber;
        p.order = order;
        inAppOrders[order] = id;
        return {id, &p};
    }
    // A shop page's order: a number nobody can guess from the orders before it.
    std::string newOrderId() {
        std::string id;
        do {
            id = "9" + detail::randomDigits(9);
        } while (payments.count(id));
        return id;
    }
    // Orders nobody paid in time are forgotten, so that pages nobody buys from leave nothing.
    void dropExpiredOrders() {
        std::erase_if(payments, [](const auto& entry) { return expired(entry.second); });
    }
    // A deleted profile's payments (by its number, and in store by its phone's alias) are
    // forgotten: nothing of them shows to the number's next owner, nor to a phone given the alias.
    void forgetPaymentsOf(const std::string& number, const std::string& alias) {
        std::erase_if(payments, [&](const auto& entry) {
            const Payment& p = entry.second;
            if (p.instore ? alias.empty() || p.userId != alias : p.owner.empty() || p.owner != number) return false;
            std::erase(paidInOrder, entry.first);
            checkOuts.erase(entry.first);
            if (!p.order.empty()) inAppOrders.erase(p.order);
            return true;
        });
    }
    // Whether the world holds the payment and it is the person's.
    bool owns(const std::string& id, const OperatorWorld::User& person, const std::string& demoNumber) const {
        auto it = payments.find(id);
        return it != payments.end() && !expired(it->second) && isOwnedBy(it->second, person, demoNumber);
    }

    // Pays a pending payment with the card, or, when the card's issuer asks for it (the same
    // rule as for payments to persons), holds it for the 3-D Secure check. True when held.
    bool approve(const std::string& id, Payment& p, const std::string& cardId) {
        p.cardId = cardId;
        if (OperatorWorld::cardPaymentNeedsSecureValidation(cardId, p.amountOre)) {
            p.awaitsSecureValidation = true;
            return true;
        }
        pay(id, p);
        return false;
    }
    void pay(const std::string& id, Payment& p) {
        p.status = 3;
        paidInOrder.push_back(id);
        p.awaitsSecureValidation = false;
        p.paidAt = serviceStamp(std::time(nullptr));
        // A request paid at the coffee bar's counter waits for the user's check-out.
        if (p.merchant == "201" && !p.direct && !p.instore) checkOuts[id] = {"ITEM_NOT_CHECKED_OUT", ""};
    }
    // The outcome of the check for a held payment: paid (kSuccess) when it passed; otherwise
    // it stays pending, to be paid again, and the check failed (kSecureValidationFailed). A
    // payment that waits for no check is no pending payment to authenticate.
    int authenticate(const std::string& id, bool passedCheck) {
        auto it = payments.find(id);
        if (it == payments.end() || it->second.status != 5 || !it->second.awaitsSecureValidation)
            return kPaymentNotPending;
        it->second.awaitsSecureValidation = false;
        if (!passedCheck) return kSecureValidationFailed;
        pay(id, it->second);
        return kSuccess;
    }
};

// The card a payment was approved with, as the receipt shows it: its type and its number
// (encrypted for the session, as every card number the operator sends).
using Encrypt = std::function<std::string(const std::string&)>;
void addCard(plat::Json& t, const Payment& p, const OperatorWorld& world, const OperatorWorld::User& user,
             const Encrypt& encrypt) {
    if (p.cardId.empty()) return;
    for (const auto& card : profileCardsOf(world, user)) {
        if (card.id != p.cardId) continue;
        t["cardType"] = card.type;
        if (encrypt) t["senderCardNumber"] = encrypt(card.number);
        return;
    }
}

plat::Json transactionJson(const std::string& id, const Payment& p, const CheckOut* checkOut = nullptr,
                           const std::string& root = "") {
    plat::Json t = {{p.invoice ? "tovanInvoiceID" : "tovanTransactionId", id},
                    {"tovanTransactionStatus", p.status},
                    {"statusText", statusText(p.status)},
                    {"amount", p.amountOre},
                    {"transactionText", p.text},
                    {"transactionTimeStamp", p.paidAt.empty() ? p.madeAt : p.paidAt}};
    if (!p.updateFor.empty()) t["updateFor"] = p.updateFor;
    if (checkOut) t["isCheckedOut"] = checkOut->state;
    if (checkOut && !checkOut->time.empty()) t["checkOutTime"] = checkOut->time;
    if (p.invoice) {
        t["dueDate"] = serviceDate(p.dueInDays);
        t["dueIn"] = std::to_string(p.dueInDays);
        t["invoiceURL"] = "https://faktura.tovan.example/" + id;
    }
    // A mini-store order: its receipt is the shop's receipt page.
    if (p.merchant == "204" && !root.empty()) {
        t["transactionSource"] = "MINISTORE";
        t["zudodedReceiptUrl"] = miniStorePage(root, "/receipt?transactionId=" + id);
    }
    return t;
}

std::string lowered(std::string value) {
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value;
}

// A page of the mini store, in the language the route set (ReplyLanguage).
Reply htmlReply(const std::string& title, const std::string& body, int status = 200) {
    const std::string language = worded("en", "nb");
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Content-Language", language}};
    reply.body = "<!DOCTYPE html>\n<html lang=\"" + language + "\"><head><meta charset=\"utf-8\"><title>" + title +
                 "</title></head>\n<body>\n<h1>" + title + "</h1>\n" + body + "</body></html>\n";
    return reply;
}

// The world's purchase history: kPurchaseHistory paid purchases, newest first, every tenth
// day back from 1 December 2026 (so across the New Year), mostly at the coffee bar, which is
// paid more than once, and at the other shops in turn (also the two that can no longer be paid). Each is (transaction, sale unit).
constexpr int kPurchaseHistory = 40;
std::vector<std::pair<plat::Json, std::string>> purchaseHistory() {
    static const char* const kShops[] = {"201", "204", "201", "202", "205", "201", "203", "201", "206", "207"};
    std::vector<std::pair<plat::Json, std::string>> rows;
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 11;
    day.tm_mday = 1;
    day.tm_hour = 12;
    for (int i = 0; i < kPurchaseHistory; ++i) {
        std::tm when = day;
        when.tm_mday -= 10 * i;
        std::mktime(&when);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%d.%m.%Y 12:00:00:000", &when);
        const std::string id = "H" + std::to_string(8000 + i);
        const int64_t status = i % 11 == 5 ? 2 : 3;
        plat::Json t = {{"tovanTransactionId", id},
                        {"tovanTransactionStatus", status},
                        {"statusText", statusText(status)},
                        {"amount", 4500 + 1250 * (i % 7)},
                        {"transactionText", "Kjøp " + std::to_string(i + 1)},
                        {"cardType", i % 2 ? "MASTERCARD" : "VISA"},
                        {"transactionTimeStamp", stamp}};
        rows.emplace_back(std::move(t), kShops[i % 10]);
    }
    return rows;
}


// The world's history purchase of that id, with its sale unit; none for any other id.
std::optional<std::pair<plat::Json, std::string>> historyPurchase(const std::string& id) {
    if (id.rfind('H', 0) != 0) return std::nullopt;
    for (auto& purchase : purchaseHistory())
        if (purchase.first.value("tovanTransactionId", "") == id) return std::move(purchase);
    return std::nullopt;
}

// An in-app order as the operator knows it: the merchant's app and the order id that app gave;
// empty without an order id.
std::string inAppOrderOf(const plat::Json& body) {
    const std::string orderId = text(section(section(body, "transactionInfo"), "transactionSupportData"), "orderId");
    if (orderId.empty()) return {};
    return text(section(body, "merchantInfo"), "appId") + '\n' + orderId;
}

// The answer to an in-app order that is paid already, to its validation and its approve alike:
// nothing is charged again, and the payment that paid it (its id, its paid status) goes back so
// that the app tells the person and hands the merchant's app that payment's result.
Reply paidOrder(const std::string& id, const Payment& p) {
    plat::Json t = transactionJson(id, p);
    t["is3DRequired"] = "false";
    t["terminalURL"] = "";
    return answer(kSuccess, {{"merchantInfo", merchantJson(*merchantBy(kInAppMerchantSerial))}, {"transactionInfo", t}});
}

// --- in store

// The merchant world that in-store terminals reach: the one of the service started last, while
// it runs (its routes own it).
std::mutex currentWorldMutex;
std::weak_ptr<World> currentWorldHolder;

std::shared_ptr<World> currentWorld() {
    std::lock_guard lock(currentWorldMutex);
    return currentWorldHolder.lock();
}

// The shop whose serial a terminal advertises, whether or not it may be paid; none for anything
// else.
const Merchant* shopOfTerminal(const std::string& merchantId) {
    const Merchant* m = merchantBy(merchantId);
    return m && m->serial == merchantId && m->saleUnitType == "1" ? m : nullptr;
}

// The answer to a check of the merchant a terminal advertises.
Reply terminalMerchant(const std::string& merchantId, const Request& request) {
    const Merchant* shop = shopOfTerminal(merchantId);
    if (!shop) return answer(kMerchantUnknown);
    if (!isPayable(*shop)) return merchantNotPayable(*shop, request);
    return answer(kSuccess, {{"merchantInfo", merchantJson(*shop)}});
}

bool isUpdateWord(const std::string& word) {
    return word == "USER_CANCEL" || word == "TOVAN_TIMEOUT" || word == "ECR_TIMEOUT" || word == "ECR_CANCEL";
}

// An in-store payment the phone or the terminal ended without paying: declined, with the word.
// One the operator paid already stays paid (the money is taken): the answer says so, and the
// phone shows the receipt.
void endUnpaid(Payment& p, const std::string& word) {
    if (p.status == 3) return;
    p.status = 7;
    p.awaitsSecureValidation = false;
    p.updateFor = word;
}

// Whether the proof is the Base64 SHA-512 of the lock-screen token followed by the nonce's bytes.
bool proofMatches(const std::string& lockScreenToken, const plat::Bytes& nonce, const std::string& proof) {
    plat::Bytes material(lockScreenToken.begin(), lockScreenToken.end());
    material.insert(material.end(), nonce.begin(), nonce.end());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(material.data(), material.size(), digest, &length, EVP_sha512(), nullptr)) return false;
    const std::string expected = detail::base64(plat::Bytes(digest, digest + length));
    return proof.size() == expected.size() && CRYPTO_memcmp(proof.data(), expected.data(), proof.size()) == 0;
}

// An amount in øre as plain digits; none for anything else.
std::optional<int64_t> digitsOre(const std::string& amount) {
    if (amount.empty() || amount.size() > 15 ||
        !std::all_of(amount.begin(), amount.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(amount);
}

Reply lockScreenRefusal(int code) {
    switch (code) {
        case kLockScreenProofRefused:
            return answer(code, plat::Json::object(), worded("The phone could not be confirmed. Open Tovan to pay.",
                                                             "Telefonen kunne ikke bekreftes. Åpne Tovan for å betale."));
        case kLockScreenNonceReused:
            return answer(code, plat::Json::object(), worded("This request was already used. Try again.",
                                                             "Denne forespørselen er allerede brukt. Prøv igjen."));
        case kLockScreenWrongUser:
            return answer(code, plat::Json::object(),
                          worded("The payment belongs to another user.", "Betalingen tilhører en annen bruker."));
        case kLockScreenWrongMerchant:
            return answer(code, plat::Json::object(),
                          worded("The payment belongs to another shop.", "Betalingen tilhører en annen butikk."));
        case kLockScreenWrongAmount:
            return answer(code, plat::Json::object(),
                          worded("The amount does not match the payment.", "Beløpet stemmer ikke med betalingen."));
        case kLockScreenNeedsApp:
            return answer(code, plat::Json::object(),
                          worded("Your card issuer asks you to confirm this payment. Open Tovan to pay.",
                                 "Kortutstederen din ber deg bekrefte denne betalingen. Åpne Tovan for å betale."));
        case kUnknownUpdateWord:
            return answer(code, plat::Json::object(),
                          worded("Unknown reason for ending the payment.", "Ukjent grunn til å avslutte betalingen."));
        default: return answer(code);
    }
}

// The refusal of a payment that is another person's: an in-store payment says it belongs to
// another user, as the lock-screen routes do; anything else is as unknown as an id never issued.
// The world's mutex is held.
Reply foreignPayment(const World& world, const std::string& id) {
    auto it = world.payments.find(id);
    if (it != world.payments.end() && it->second.instore) return lockScreenRefusal(kLockScreenWrongUser);
    return answer(kPaymentNotPending);
}

// The pending in-store payment a lock-screen body names (or, with paidToo, one already paid),
// when it is the body's user's, merchant's and amount's; kSuccess, or the refusal. The world's
// mutex is held.
int checkLockScreenPayment(World& world, const plat::Json& body, const std::string& userId, std::string& id,
                           Payment*& found, bool paidToo = false) {
    const plat::Json& info = section(body, "transactionInfo");
    id = text(info, "tovanTransactionId");
    auto it = world.payments.find(id);
    if (id.empty() || it == world.payments.end() || !it->second.instore ||
        (it->second.status != 5 && !(paidToo && it->second.status == 3)))
        return kPaymentNotPending;
    Payment& p = it->second;
    if (userId != p.userId) return kLockScreenWrongUser;
    if (text(section(body, "merchantInfo"), "merchantProvidedId") != p.terminalMerchantId) return kLockScreenWrongMerchant;
    if (digitsOre(text(info, "amount")) != p.amountOre) return kLockScreenWrongAmount;
    found = &p;
    return kSuccess;
}

// The routes of in-store payments: both forms of the merchant check and the update, and the
// lock-screen details and approve (the active details and approve are those of every payment).
template <typename Route>
void installInstoreRoutes(LocalService& service, const std::shared_ptr<World>& world, const Route& route) {
    LocalService* owner = &service;
    {
        std::lock_guard lock(currentWorldMutex);
        currentWorldHolder = world;
    }
    const std::string base = "v1/payment/instore/terminal/";
    service.setRoute(base + "validatemerchant", route([](const Request& request, const plat::Json& body) {
        return terminalMerchant(text(section(body, "merchantInfo"), "merchantProvidedId"), request);
    }));
    service.setRoute(base + "updatetransaction", route([world](const plat::Json& body, const std::string&,
                                                               const OperatorWorld::User& person) {
        const plat::Json& info = section(body, "transactionInfo");
        const std::string id = text(info, "tovanTransactionId");
        const std::string word = text(info, "updateFor");
        if (!isUpdateWord(word)) return lockScreenRefusal(kUnknownUpdateWord);
        std::lock_guard lock(world->mutex);
        auto it = world->payments.find(id);
        if (id.empty() || it == world->payments.end() || !it->second.instore ||
            (it->second.status != 5 && it->second.status != 3))
            return answer(kPaymentNotPending);
        if (it->second.userId != OperatorWorld::aliasProfileId(person)) return lockScreenRefusal(kLockScreenWrongUser);
        endUnpaid(it->second, word);
        return answer(kSuccess, {{"transactionInfo", transactionJson(id, it->second)},
                                 {"merchantInfo", merchantJson(*merchantBy(it->second.merchant))}});
    }));

    // A lock-screen request runs when its proof holds and its nonce is new; the request itself
    // is handed on when the operation takes it.
    auto lockScreen = [owner, world](auto next) {
        return [owner, world, next](const Request& request) {
            const ReplyLanguage language(request);
            const plat::Json body = bodyOf(request);
            const std::string userId = text(section(body, "customerInfo"), "tovanUserId");
            const std::string header = request.header("Authorization");
            const std::string proof = header.rfind("Token ", 0) == 0 ? header.substr(6) : std::string();
            const std::string nonceText = request.header("X-Client-Nonce");
            const auto nonce = detail::unbase64(nonceText);
            const std::string token = userId.empty() ? std::string() : owner->world().lockScreenTokenForAlias(userId);
            if (token.empty() || !nonce || nonce->size() != 32 || !proofMatches(token, *nonce, proof))
                return lockScreenRefusal(kLockScreenProofRefused);
            {
                std::lock_guard lock(world->mutex);
                if (!world->nonces.insert(nonceText).second) return lockScreenRefusal(kLockScreenNonceReused);
            }
            if constexpr (std::is_invocable_v<decltype(next), const Request&, const plat::Json&>)
                return next(request, body);
            else
                return next(body, userId);
        };
    };
    const std::string locked = base + "lockscreen/";
    service.setRoute(locked + "validatemerchant", lockScreen([](const Request& request, const plat::Json& body) {
        return terminalMerchant(text(section(body, "merchantInfo"), "merchantProvidedId"), request);
    }));
    service.setRoute(locked + "requestdetails", lockScreen([world](const plat::Json& body, const std::string& userId) {
        std::lock_guard lock(world->mutex);
        std::string id;
        Payment* p = nullptr;
        if (const int code = checkLockScreenPayment(*world, body, userId, id, p); code != kSuccess)
            return lockScreenRefusal(code);
        return answer(kSuccess, {{"transactionInfo", transactionJson(id, *p)},
                                 {"merchantInfo", merchantJson(*merchantBy(p->merchant))}});
    }));
    service.setRoute(locked + "approve", lockScreen([owner, world](const plat::Json& body, const std::string& userId) {
        // The lock screen has no page for the card issuer's check: the default card of the
        // phone's person pays, or the person opens the app.
        const auto person = owner->world().personForAlias(userId);
        if (!person) return lockScreenRefusal(kLockScreenProofRefused);
        const std::string card = owner->world().usableDefaultCard(*person);
        std::lock_guard lock(world->mutex);
        std::string id;
        Payment* p = nullptr;
        if (const int code = checkLockScreenPayment(*world, body, userId, id, p); code != kSuccess)
            return lockScreenRefusal(code);
        if (card.empty()) return refused(OperatorWorld::kNoSuchCard);
        if (OperatorWorld::cardPaymentNeedsSecureValidation(card, p->amountOre)) return lockScreenRefusal(kLockScreenNeedsApp);
        world->approve(id, *p, card);
        plat::Json t = transactionJson(id, *p);
        t["is3DRequired"] = "false";
        return answer(kSuccess, {{"transactionInfo", t}, {"merchantInfo", merchantJson(*merchantBy(p->merchant))}});
    }));
    service.setRoute(locked + "updatetransaction", lockScreen([world](const plat::Json& body, const std::string& userId) {
        const std::string word = text(section(body, "transactionInfo"), "updateFor");
        if (!isUpdateWord(word)) return lockScreenRefusal(kUnknownUpdateWord);
        std::lock_guard lock(world->mutex);
        std::string id;
        Payment* p = nullptr;
        if (const int code = checkLockScreenPayment(*world, body, userId, id, p, true); code != kSuccess)
            return lockScreenRefusal(code);
        endUnpaid(*p, word);
        return answer(kSuccess, {{"transactionInfo", transactionJson(id, *p)},
                                 {"merchantInfo", merchantJson(*merchantBy(p->merchant))}});
    }));
}

}  // namespace

std::string openInstoreTransaction(const InstoreOpening& opening) {
    auto world = currentWorld();
    const Merchant* shop = shopOfTerminal(opening.merchantId);
    if (!world || !shop || !isPayable(*shop) || opening.amountOre <= 0) return {};
    std::lock_guard lock(world->mutex);
    const std::string id = opening.transactionId.empty() ? world->newId() : opening.transactionId;
    if (world->payments.count(id)) return {};
    Payment p{shop->saleUnitId, opening.amountOre, 5, false, opening.terminal};
    p.instore = true;
    p.terminal = opening.terminal;
    p.terminalMerchantId = opening.merchantId;
    p.userId = opening.userId;
    p.madeAt = serviceStamp(std::time(nullptr));
    world->payments.emplace(id, std::move(p));
    return id;
}

bool endInstoreTransaction(const std::string& transactionId, const std::string& terminal, const std::string& word) {
    auto world = currentWorld();
    if (!world || !isUpdateWord(word)) return false;
    std::lock_guard lock(world->mutex);
    auto it = world->payments.find(transactionId);
    if (it == world->payments.end() || !it->second.instore || it->second.terminal != terminal || it->second.status != 5)
        return false;
    endUnpaid(it->second, word);
    return true;
}

std::optional<bool> instorePaymentApproved(const std::string& transactionId) {
    auto world = currentWorld();
    if (!world) return std::nullopt;
    std::lock_guard lock(world->mutex);
    auto it = world->payments.find(transactionId);
    return it != world->payments.end() && it->second.instore && it->second.status == 3;
}

void installMerchantRoutes(LocalService& service) {
    auto world = std::make_shared<World>();
    LocalService* owner = &service;
    // Told before the world lets go of a deleted profile, so that its alias is still known.
    service.world().ledger().whenForgotten([world, owner](const std::string& number) {
        const auto person = owner->world().person(number);
        const std::string alias = person ? OperatorWorld::aliasProfileId(*person) : std::string();
        std::lock_guard lock(world->mutex);
        world->forgetPaymentsOf(number, alias);
    });
    // Runs the operation with the body when the request token is logged in; the token, the
    // person logged in on it and the request itself are handed on when the operation takes them.
    auto route = [owner](auto next) {
        return [owner, next](const Request& request) {
            const ReplyLanguage language(request);
            const plat::Json body = bodyOf(request);
            const std::string token = tokenOf(request, body);
            const auto person = owner->world().userForToken(token);
            if (!person) return answer(kSessionExpired);
            if constexpr (std::is_invocable_v<decltype(next), const Request&, const plat::Json&, const std::string&,
                                              const OperatorWorld::User&>)
                return next(request, body, token, *person);
            else if constexpr (std::is_invocable_v<decltype(next), const Request&, const plat::Json&>)
                return next(request, body);
            else if constexpr (std::is_invocable_v<decltype(next), const plat::Json&, const std::string&,
                                                   const OperatorWorld::User&>)
                return next(body, token, *person);
            else if constexpr (std::is_invocable_v<decltype(next), const plat::Json&, const std::string&>)
                return next(body, token);
            else
                return next(body);
        };
    };
    // The world's user, whose the demo requests and invoices are.
    auto demoNumber = [owner] { return owner->world().user().mobileNumber; };
    // The paying card's members of a transaction, for the session's person.
    auto withCard = [owner](plat::Json t, const Payment& p, const std::string& token, const OperatorWorld::User& person) {
        addCard(t, p, owner->world(), person,
                [owner, token](const std::string& text) { return owner->world().encryptForToken(token, text); });
        return t;
    };

    // --- details
    service.setRoute("v1/payment/request/details", route([world, owner, demoNumber](const plat::Json& body,
                                                                                    const std::string&,
                                                                                    const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        if (id.empty()) return answer(kPaymentNotPending);
        const std::string demo = demoNumber();
        std::lock_guard lock(world->mutex);
        const Payment* found = world->payment(id, person, demo);
        if (!found) return foreignPayment(*world, id);
        const Payment& p = *found;
        return answer(kSuccess, {{"transactionInfo", transactionJson(id, p, nullptr, owner->rootUrl())},
                                 {"merchantInfo", merchantJson(*merchantBy(p.merchant), owner->rootUrl())}});
    }));
    service.setRoute("v1/payment/invoice/details", route([world, demoNumber](const plat::Json& body, const std::string&,
                                                                            const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanInvoiceId");
        if (id.empty()) return answer(kPaymentNotPending);
        const std::string demo = demoNumber();
        std::lock_guard lock(world->mutex);
        // Only the person's own invoice, read as it stands: any other payment is no invoice.
        const Payment* found = world->invoice(id, person, demo);
        if (!found) return answer(kPaymentNotPending);
        const Payment& p = *found;
        return answer(kSuccess, {{"invoiceInfo", transactionJson(id, p)},
                                 {"merchantInfo", merchantJson(*merchantBy(p.merchant))}});
    }));
    service.setRoute("v2/merchant/transaction/details", route([world, withCard, owner, demoNumber](
                                                                  const plat::Json& body, const std::string& token,
                                                                  const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        if (id.empty()) return answer(kPaymentNotPending);
        const std::string demo = demoNumber();
        // A purchase of the world's history, as its list shows it.
        if (const auto purchase = historyPurchase(id); purchase && person.mobileNumber == demo)
            return answer(kSuccess, {{"transactionInfo", purchase->first},
                                     {"merchantInfo", merchantJson(*merchantBy(purchase->second), owner->rootUrl())}});
        std::lock_guard lock(world->mutex);
        const Payment* found = world->payment(id, person, demo);
        if (!found) return foreignPayment(*world, id);
        const Payment& p = *found;
        const auto checkOut = world->checkOuts.find(id);
        const CheckOut* out = checkOut == world->checkOuts.end() ? nullptr : &checkOut->second;
        return answer(kSuccess, {{"transactionInfo", withCard(transactionJson(id, p, out, owner->rootUrl()), p, token, person)},
                                 {"merchantInfo", merchantJson(*merchantBy(p.merchant), owner->rootUrl())}});
    }));

    // --- approve, authenticate and reject of pending payments, by kind
    auto reject = [world, demoNumber](const plat::Json& body, const std::string&, const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        if (id.empty()) return answer(kPaymentNotPending);
        const std::string demo = demoNumber();
        std::lock_guard lock(world->mutex);
        Payment* found = world->payment(id, person, demo);
        if (!found) return foreignPayment(*world, id);
        Payment& p = *found;
        if (p.status != 5) return answer(kPaymentNotPending);
        p.status = 7;
        p.awaitsSecureValidation = false;
        return answer(kSuccess, {{"transactionInfo", transactionJson(id, p)}});
    };
    // The approve answers the transaction with the 3-D Secure demand and, when there is one,
    // the page that checks it; an invoice's answer also names the payment made for it, which
    // the app authenticates. The mini store's route pays only a mini store's order and the
    // terminal's route only a payment a terminal opened; no route pays a merchant that may not
    // be paid.
    enum class Kind { Request, MiniStore, Instore };
    auto approve = [world, owner, withCard, demoNumber](const char* idKey, Kind kind) {
        return [world, owner, withCard, demoNumber, idKey, kind](const Request& request, const plat::Json& body,
                                                                 const std::string& token,
                                                                 const OperatorWorld::User& person) {
            const plat::Json& info = section(body, "transactionInfo");
            const std::string id = text(info, idKey);
            const std::string card = text(info, "paymentCardId");
            if (id.empty()) return answer(kPaymentNotPending);
            if (!owner->world().holdsUsableCard(person, card)) return refused(OperatorWorld::kNoSuchCard);
            const std::string demo = demoNumber();
            std::lock_guard lock(world->mutex);
            Payment* found = world->payment(id, person, demo);
            if (!found) return foreignPayment(*world, id);
            Payment& p = *found;
            if (p.status != 5) return answer(kPaymentNotPending);
            if ((kind == Kind::MiniStore && !isMiniStoreOrder(p)) || (kind == Kind::Instore && !p.instore))
                return answer(kPaymentNotPending);
            if (const Merchant* merchant = merchantBy(p.merchant); !isPayable(*merchant))
                return merchantNotPayable(*merchant, request);
            const bool held = world->approve(id, p, card);
            plat::Json t = withCard(transactionJson(id, p), p, token, person);
            t["tovanTransactionId"] = id;
            t["is3DRequired"] = held ? "true" : "false";
            t["terminalURL"] = held ? secureValidationPageUrl(*owner, id) : "";
            return answer(kSuccess, {{"transactionInfo", t}});
        };
    };
    auto authenticate = [world, withCard, demoNumber](const plat::Json& body, const std::string& token,
                                                      const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        const std::string demo = demoNumber();
        std::lock_guard lock(world->mutex);
        if (!world->owns(id, person, demo)) return answer(kPaymentNotPending);
        const int code = world->authenticate(id, passed(text(section(body, "authenticationInfo"), "3DSecureStatus")));
        if (code != kSuccess) return refused(code);
        return answer(kSuccess, {{"transactionInfo", withCard(transactionJson(id, world->payments[id]),
                                                              world->payments[id], token, person)}});
    };
    for (const char* kind : {"p2b", "ecomm"}) {
        const std::string base = std::string("v1/payment/") + kind + "/";
        service.setRoute(base + "reject", route(reject));
    }
    const std::pair<const char*, Kind> kinds[] = {
        {"p2b", Kind::Request}, {"ecomm", Kind::Request}, {"ministore", Kind::MiniStore}, {"instore/terminal", Kind::Instore}};
    for (const auto& [name, kind] : kinds) {
        const std::string base = std::string("v1/payment/") + name + "/";
        service.setRoute(base + "approve", route(approve("tovanTransactionId", kind)));
        service.setRoute(base + "authenticate", route(authenticate));
    }
    installInstoreRoutes(service, world, route);
    service.setRoute("v1/payment/invoice/approve", route(approve("tovanInvoiceId", Kind::Request)));
    service.setRoute("v1/payment/invoice/authenticate", route(authenticate));
    service.setRoute("v1/payment/process", route([](const plat::Json& body) {
        if (text(body, "netsTransactionId").empty()) return answer(kPaymentNotPending);
        return answer(kSuccess);
    }));

    // --- direct payment to a sale unit: a fee of 1 % of amounts above 100 kr, in whole øre
    service.setRoute("payment/surchargeFee", route([](const plat::Json& body) {
        if (!merchantBy(text(body, "saleUnitId"))) return answer(kMerchantUnknown);
        const auto amount = detail::paymentOre(text(body, "transactionAmount"), detail::AmountIn::Kroner);
        if (!amount) return refused(kInvalidAmount);
        const int64_t ore = *amount;
        const int64_t fee = ore > 10000 ? ore / 100 : 0;
        return answer(kSuccess, {{"surchargeFee", std::to_string(fee / 100) + "." + (fee % 100 < 10 ? "0" : "") +
                                                      std::to_string(fee % 100)}});
    }));
    service.setRoute("v1/payment/p2bDirect/approve", route([world, owner](const Request& request, const plat::Json& body,
                                                                          const std::string&,
                                                                          const OperatorWorld::User& person) {
        const Merchant* merchant = merchantBy(text(body, "saleUnitId"));
        const std::string card = text(body, "paymentCardId");
        if (!merchant) return answer(kMerchantUnknown);
        if (!isPayable(*merchant)) return merchantNotPayable(*merchant, request);
        const auto amount = detail::paymentOre(text(body, "transactionAmount"), detail::AmountIn::Kroner);
        if (!amount) return refused(kInvalidAmount);
        if (!owner->world().holdsUsableCard(person, card)) return refused(OperatorWorld::kNoSuchCard);
        std::lock_guard lock(world->mutex);
        const std::string id = world->newId();
        Payment& p = world->payments[id] = Payment{merchant->saleUnitId, *amount, 5, false, text(body, "transactionText")};
        p.direct = true;
        p.owner = person.mobileNumber;
        const bool held = world->approve(id, p, card);
        return answer(kSuccess, {{"tovanTransactionId", id}, {"netsTransactionId", "N" + id},
                                 {"terminalUrl", held ? secureValidationPageUrl(*owner, "N" + id) : ""},
                                 {"secureValidationRequired", held ? "true" : "false"}});
    }));
    service.setRoute("v1/payment/p2bDirect/authenticate", route([world, demoNumber](const plat::Json& body,
                                                                                    const std::string&,
                                                                                    const OperatorWorld::User& person) {
        const std::string nets = text(body, "netsTransactionId");
        const std::string id = nets.starts_with("N") ? nets.substr(1) : std::string();
        const std::string demo = demoNumber();
        std::lock_guard lock(world->mutex);
        if (!world->owns(id, person, demo)) return answer(kPaymentNotPending);
        const int code = world->authenticate(id, passed(text(body, "authenticatedVia3dSecure")));
        if (code != kSuccess) return refused(code);
        return answer(kSuccess, {{"tovanTransactionId", id}});
    }));

    // --- requests from another application
    // The in-app merchant, asked for by its own app: nothing, or the refusal. The identifier is
    // the app that opened the request, and only the merchant's own app may ask in its name. A
    // shop the operator does not let be paid is refused with its reason, as by the payment
    // routes, so the phone can say why.
    auto inAppMerchantRefusal = [](const plat::Json& merchant, const Request& request) -> std::optional<Reply> {
        if (const Merchant* m = merchantBy(text(merchant, "serialNumber")); m && !isPayable(*m))
            return merchantNotPayable(*m, request);
        if (text(merchant, "serialNumber") != kInAppMerchantSerial || text(merchant, "appId") != kInAppMerchantAppId)
            return answer(kMerchantUnknown);
        if (text(merchant, "appIdentifier") != kInAppMerchantAppIdentifier) return answer(kInAppAppNotMerchants);
        return std::nullopt;
    };
    // The merchant check of a request from another application runs when the request arrives,
    // before the login it waits for: any known token may ask it.
    service.setRoute("validate/v01/inApp", [owner, inAppMerchantRefusal](const Request& request) {
        const plat::Json body = bodyOf(request);
        if (!owner->world().knowsToken(tokenOf(request, body))) return answer(kSessionExpired);
        if (auto refusal = inAppMerchantRefusal(body, request)) return std::move(*refusal);
        return answer(kSuccess, {{"merchantInfo", merchantJson(*merchantBy(kInAppMerchantSerial))}});
    });
    // An in-app amount is whole øre, up to the in-app merchant's limit of 50 000 kroner.
    auto inAppAmount = [](const plat::Json& info) -> std::optional<int64_t> {
        const auto ore = detail::paymentOre(text(info, "amount"), detail::AmountIn::Ore);
        return ore && *ore <= 5000000 ? ore : std::nullopt;
    };
    // An amount above that limit is refused with the limit named; one that is no amount at all,
    // as on every other route.
    auto inAppAmountRefused = [](const plat::Json& info) {
        const std::string amount = text(info, "amount");
        if (amount.empty() || amount.find_first_not_of("0123456789") != std::string::npos ||
            amount.find_first_not_of('0') == std::string::npos)
            return refused(kInvalidAmount);
        return answer(kAmountAboveMerchantLimit, plat::Json::object(),
                      worded("The amount is above 50 000 kr, the most a shop's app can ask for in one payment.",
                             "Beløpet er over 50 000 kr, det meste en butikks app kan be om i én betaling."));
    };
    service.setRoute("v1/payment/inapp/validate", route([inAppMerchantRefusal, inAppAmount, inAppAmountRefused, world](
                                                            const Request& request, const plat::Json& body,
                                                            const std::string&, const OperatorWorld::User& person) {
        if (auto refusal = inAppMerchantRefusal(section(body, "merchantInfo"), request)) return std::move(*refusal);
        const std::string order = inAppOrderOf(body);
        if (order.empty()) return answer(kPaymentNotPending);
        const auto ore = inAppAmount(section(body, "transactionInfo"));
        if (!ore) return inAppAmountRefused(section(body, "transactionInfo"));
        std::lock_guard lock(world->mutex);
        const auto [id, p] = world->orderPayment(order, person);
        if (!p) return answer(kPaymentNotPending);
        if (p->status == 3) return paidOrder(id, *p);
        if (p->status != 5) return answer(kPaymentNotPending);
        // Until it is approved, the order is what its latest request says; a payment held for
        // the card issuer's check keeps the amount that check is for.
        if (!p->awaitsSecureValidation) {
            p->amountOre = *ore;
            p->text = text(section(body, "transactionInfo"), "transactionText");
        }
        return answer(kSuccess, {{"merchantInfo", merchantJson(*merchantBy(kInAppMerchantSerial))},
                                 {"transactionInfo", transactionJson(id, *p)}});
    }));
    service.setRoute("v1/payment/inapp/approve", route([inAppMerchantRefusal, inAppAmount, inAppAmountRefused, world, owner](
                                                           const Request& request, const plat::Json& body,
                                                           const std::string&, const OperatorWorld::User& person) {
        if (auto refusal = inAppMerchantRefusal(section(body, "merchantInfo"), request)) return std::move(*refusal);
        const plat::Json& info = section(body, "transactionInfo");
        const std::string card = text(info, "paymentCardId");
        const std::string order = inAppOrderOf(body);
        if (card.empty() || order.empty()) return answer(kPaymentNotPending);
        const auto ore = inAppAmount(info);
        if (!ore) return inAppAmountRefused(info);
        if (!owner->world().holdsUsableCard(person, card)) return refused(OperatorWorld::kNoSuchCard);
        std::lock_guard lock(world->mutex);
        const auto [id, found] = world->orderPayment(order, person);
        if (!found) return answer(kPaymentNotPending);
        Payment& p = *found;
        if (p.status == 3) return paidOrder(id, p);
        if (p.status != 5) return answer(kPaymentNotPending);
        p.amountOre = *ore;
        p.text = text(info, "transactionText");
        const bool held = world->approve(id, p, card);
        return answer(kSuccess, {{"transactionInfo", {{"tovanTransactionId", id},
                                                      {"is3DRequired", held ? "true" : "false"},
                                                      {"terminalURL", held ? secureValidationPageUrl(*owner, id) : ""}}}});
    }));
    service.setRoute("v1/payment/inapp/authenticate", route([world, demoNumber](const plat::Json& body,
                                                                                const std::string&,
                                                                                const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        const std::string demo = demoNumber();
        std::lock_guard lock(world->mutex);
        if (!world->owns(id, person, demo)) return answer(kPaymentNotPending);
        const int code = world->authenticate(id, passed(text(section(body, "authenticationInfo"), "3DSecureStatus")));
        if (code != kSuccess) return refused(code);
        return answer(kSuccess, {{"transactionInfo", {{"tovanTransactionId", id}}}});
    }));

    // --- the due list: a session is answered from the world, a client without one gets the
    // list's fixed rows. Requests wait while pending; invoices also while expired or scheduled.
    service.setRoute("v2/merchant/transaction/due", route([world, demoNumber](const plat::Json& body,
                                                                              const std::string&,
                                                                              const OperatorWorld::User& person) {
        const std::string demo = demoNumber();
        std::lock_guard lock(world->mutex);
        std::vector<plat::Json> due;
        int64_t waiting = 0;
        for (const auto& id : world->dueList) {
            const Payment& p = world->payments.at(id);
            if (!isOwnedBy(p, person, demo)) continue;
            if (p.status != 5 && !isUnpaidInvoice(p)) continue;
            if (p.status == 5) ++waiting;
            due.push_back({{"transactionInfo", transactionJson(id, p)}, {"merchantInfo", merchantJson(*merchantBy(p.merchant))}});
        }
        const ListWindow w = windowOf(body);
        plat::Json page = plat::Json::array();
        for (int64_t i = w.from; i <= w.to && i < static_cast<int64_t>(due.size()); ++i) page.push_back(due[i]);
        return answer(kSuccess, {{"transactions", page}, {"totalRequestCount", std::to_string(waiting)}});
    }));

    // --- the tabs' unread counts: people and groups count what their lists count, the purchases
    // tab the requests that wait for the user (as the due list's total does); a client without
    // a session gets the fixed counts.
    service.setRoute("profile/getUnreadCounts", [owner, world, demoNumber](const Request& request) {
        const auto person = owner->world().userForToken(tokenOf(request, bodyOf(request)));
        if (!person) return detail::envelope(kSessionExpired);
        const std::string demo = demoNumber();
        int64_t waiting = 0;
        {
            std::lock_guard lock(world->mutex);
            for (const auto& id : world->dueList) {
                const Payment& p = world->payments.at(id);
                if (p.status == 5 && isOwnedBy(p, *person, demo)) ++waiting;
            }
        }
        const std::string& me = person->mobileNumber;
        const int64_t people = owner->world().ledger().unreadCount(me);
        const int64_t groups = owner->world().groups().unreadCount(me);
        return detail::envelope(kSuccess, {{"peopleUnreadCount", std::to_string(people)},
                                           {"groupUnreadCount", std::to_string(groups)},
                                           {"purchaseUnreadCount", std::to_string(waiting)}});
    });

    // --- the latest purchases of a session: what the user paid in this run, newest first,
    // then the world's history (kPurchaseHistory rows); a client without a session gets the
    // list's fixed rows.
    service.setRoute("v2/merchant/transaction/latest", route([owner, world, demoNumber](
                                                                const plat::Json& body, const std::string&,
                                                                const OperatorWorld::User& person) {
        const std::string demo = demoNumber();
        std::lock_guard lock(world->mutex);
        std::vector<plat::Json> rows;
        for (auto it = world->paidInOrder.rbegin(); it != world->paidInOrder.rend(); ++it) {
            const Payment& p = world->payments.at(*it);
            if (!isOwnedBy(p, person, demo)) continue;
            rows.push_back({{"transactionInfo", transactionJson(*it, p, nullptr, owner->rootUrl())},
                            {"merchantInfo", merchantJson(*merchantBy(p.merchant), owner->rootUrl())}});
        }
        // The world's history is the world's user's.
        for (const auto& purchase : person.mobileNumber == demo ? purchaseHistory() : decltype(purchaseHistory()){}) {
            rows.push_back({{"transactionInfo", purchase.first},
                            {"merchantInfo", merchantJson(*merchantBy(purchase.second), owner->rootUrl())}});
        }
        const ListWindow w = windowOf(body);
        plat::Json page = plat::Json::array();
        for (int64_t i = w.from; i <= w.to && i < static_cast<int64_t>(rows.size()); ++i) page.push_back(rows[i]);
        return answer(kSuccess, {{"transactions", page}});
    }));

    // --- one sale unit's history for a session: its purchases of this run and of the world's
    // history, newest first, as flat transactions ("transactionList").
    service.setRoute("v2/merchant/transaction", route([owner, world, demoNumber](const plat::Json& body,
                                                                                 const std::string&,
                                                                                 const OperatorWorld::User& person) {
        const std::string saleUnit = text(section(body, "merchantInfo"), "saleUnitId");
        const std::string demo = demoNumber();
        std::lock_guard lock(world->mutex);
        std::vector<plat::Json> rows;
        for (auto it = world->paidInOrder.rbegin(); it != world->paidInOrder.rend(); ++it) {
            const Payment& p = world->payments.at(*it);
            if (p.merchant == saleUnit && isOwnedBy(p, person, demo))
                rows.push_back(transactionJson(*it, p, nullptr, owner->rootUrl()));
        }
        if (person.mobileNumber == demo)
            for (const auto& purchase : purchaseHistory())
                if (purchase.second == saleUnit) rows.push_back(purchase.first);
        const ListWindow w = windowOf(body);
        plat::Json page = plat::Json::array();
        for (int64_t i = w.from; i <= w.to && i < static_cast<int64_t>(rows.size()); ++i) page.push_back(rows[i]);
        return answer(kSuccess, {{"transactionList", page}});
    }));

    // --- merchant search of a session: the world's merchants whose name or serial holds the
    // text, nearest first with their distance when the phone sent its position.
    service.setRoute("saleUnit/searchWithLocation", [owner](const Request& request) {
        const plat::Json body = bodyOf(request);
        const std::string wanted = lowered(text(body, "searchString"));
        const plat::Json& location = section(body, "locationInfo");
        const std::string latitude = text(location, "latitude"), longitude = text(location, "longitude");
        const bool located = !latitude.empty() && !longitude.empty();
        std::vector<std::pair<double, plat::Json>> found;
        for (const auto& m : kMerchants) {
            if (lowered(m.name).find(wanted) == std::string::npos && lowered(m.serial).find(wanted) == std::string::npos)
                continue;
            plat::Json row = merchantJson(m, owner->rootUrl());
            double metres = 0;
            if (located) {
                metres = metresBetween(std::atof(latitude.c_str()), std::atof(longitude.c_str()), m.latitude, m.longitude);
                char distance[32];
                std::snprintf(distance, sizeof distance, "%.1f", metres);
                row["distance"] = distance;
            }
            found.emplace_back(metres, std::move(row));
        }
        if (located) {
            std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        const ListWindow w = windowOf(body);
        plat::Json page = plat::Json::array();
        for (int64_t i = w.from; i <= w.to && i < static_cast<int64_t>(found.size()); ++i) page.push_back(found[i].second);
        return answer(kSuccess, page);
    });

    // --- the mini store's pages (plain HTML, GET): the shop makes a fresh order each time it
    // is shown to a session (the app sends its request token), the order of that session's
    // person, and its "Buy" link (id "buy" in any language) hands that order back to the app
    // at the redirect address. A page shown without a session makes no order and offers no
    // "Buy". An order nobody paid goes after kOrderSeconds. The pages and the order's text are
    // in the phone's language (its Accept-Language).
    service.setRoute("pages/ministore", [owner, world](const Request& request) {
        const ReplyLanguage language(request);
        const auto person = owner->world().userForToken(tokenOf(request, plat::Json::object()));
        std::string body = std::string("<p>") + worded("Socks, 3 pairs: kr 89.00", "Sokker, 3 par: kr 89,00") + "</p>\n";
        if (person) {
            std::string id;
            {
                std::lock_guard lock(world->mutex);
                world->dropExpiredOrders();
                id = world->newOrderId();
                Payment order{"204", 8900, 5, false, worded("Minibutikken order ", "Minibutikken ordre ") + id};
                order.owner = person->mobileNumber;
                order.madeAt = serviceStamp(std::time(nullptr));
                order.expiresAt = plat::Clock::now() + kOrderSeconds;
                world->payments.emplace(id, std::move(order));
            }
            const std::string buy = miniStorePage(owner->rootUrl(), "/paid?transactionId=" + id);
            body += "<p><a id=\"buy\" href=\"" + buy + "\">" + worded("Buy", "Kjøp") + "</a></p>\n";
        } else {
            body += std::string("<p>") + worded("Open the shop in Tovan to buy.", "Åpne butikken i Tovan for å kjøpe.") +
                    "</p>\n";
        }
        body += std::string("<p><a href=\"tel:+4722000000\">") + worded("Call the shop", "Ring butikken") + "</a></p>\n";
        return htmlReply("Minibutikken", body);
    });
    service.setRoute("pages/ministore/paid", [](const Request& request) {
        const ReplyLanguage language(request);
        return htmlReply("Minibutikken", std::string("<p>") +
                                             worded("The order is handed to Tovan.", "Bestillingen er sendt til Tovan.") +
                                             "</p>\n");
    });
    service.setRoute("pages/ministore/receipt", [world](const Request& request) {
        const ReplyLanguage language(request);
        const std::string query = request.query;
        const std::string prefix = "transactionId=";
        const size_t at = query.find(prefix);
        std::string id = at == std::string::npos ? std::string() : query.substr(at + prefix.size());
        id = id.substr(0, id.find('&'));
        std::lock_guard lock(world->mutex);
        world->dropExpiredOrders();
        auto it = world->payments.find(id);
        if (it == world->payments.end() || it->second.merchant != "204") return htmlReply("Minibutikken", "", 404);
        const bool paid = it->second.status == 3;
        return htmlReply("Minibutikken", worded("<p>Order ", "<p>Ordre ") + id +
                                             (paid ? worded(" is paid", " er betalt") : worded(" is not paid", " er ikke betalt")) +
                                             worded(": kr 89.00</p>\n<p>Thank you for shopping with us.</p>\n",
                                                    ": kr 89,00</p>\n<p>Takk for handelen.</p>\n"));
    });

    // --- invoices and check-out
    service.setRoute("v1/payment/invoice/archive", route([world, demoNumber](const plat::Json& body, const std::string&,
                                                                            const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanInvoiceId");
        if (id.empty()) return answer(kPaymentNotPending);
        const std::string demo = demoNumber();
        std::lock_guard lock(world->mutex);
        // Only the person's own invoice that still waits: a paid one, or any other payment,
        // keeps its status.
        Payment* p = world->invoice(id, person, demo);
        if (!p || !isUnpaidInvoice(*p)) return answer(kPaymentNotPending);
        p->status = 20;
        return answer(kSuccess);
    }));
    service.setRoute("v1/merchant/invoice/geturl", route([](const plat::Json& body) {
        const std::string id = text(section(body, "invoiceInfo"), "tovanInvoiceId");
        if (id.empty()) return answer(kPaymentNotPending);
        return answer(kSuccess, {{"invoiceInfo", {{"invoiceURL", "https://faktura.tovan.example/secure/" + id}}}});
    }));
    service.setRoute("v1/payment/invoice/schedulePayment", route([owner](const plat::Json& body, const std::string&,
                                                                         const OperatorWorld::User& person) {
        const plat::Json& info = section(body, "schedulingInfo");
        if (text(info, "tovanInvoiceId").empty()) return answer(kPaymentNotPending);
        if (!owner->world().holdsUsableCard(person, text(info, "paymentCardId"))) return refused(OperatorWorld::kNoSuchCard);
        return answer(kSuccess);
    }));
    service.setRoute("v1/payment/p2b/checkout", route([world, demoNumber](const plat::Json& body, const std::string&,
                                                                         const OperatorWorld::User& person) {
        const std::string id = text(body, "transactionId");
        if (id.empty() || !merchantBy(text(body, "saleUnitId"))) return answer(kPaymentNotPending);
        const std::string demo = demoNumber();
        std::lock_guard lock(world->mutex);
        // Only a purchase the world has waiting for its check-out, and the person's own.
        if (!world->checkOuts.count(id) || !world->owns(id, person, demo)) return answer(kPaymentNotPending);
        CheckOut& checkOut = world->checkOuts[id];
        if (checkOut.state == "ITEM_ALREADY_CHECKED_OUT") return answer(kAlreadyCheckedOut);
        checkOut = {"ITEM_ALREADY_CHECKED_OUT", serviceStamp(std::time(nullptr))};
        return answer(kSuccess, {{"isCheckedOut", "ITEM_ALREADY_CHECKED_OUT"}});
    }));
}

}  // namespace tovan::service
