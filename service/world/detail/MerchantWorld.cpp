/*
 * Holds the merchant service's state in memory and builds the replies that show it. A payment is
 * looked up for a person, approved with a card, and then either paid at once or held until the
 * card check's outcome arrives through authenticateHeld. Payments with a time limit are also
 * listed in ordersByExpiry and unpaidBy, and in-app ones in inAppOrders, so adding, paying and
 * removing have to keep these in step with the payments map. Nothing here locks World::mutex: the
 * caller must hold it, and keep holding it while using a returned payment pointer.
 */
#include "service/world/detail/MerchantWorld.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Device.h"
#include "platform/base/Formatters.h"
#include "platform/base/RunLoop.h"
#include "service/routes/MerchantRoutes.h"
#include "service/routes/P2PRoutes.h"
#include "service/routes/PageRoutes.h"
#include "service/routes/ProfileRoutes.h"
#include "service/routes/Replies.h"

namespace tovan::service::merchant {

namespace {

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

// An order nobody paid in time (pending, or rejected): it is no payment any more.
bool expired(const Payment& p) { return p.expiresAt > 0 && p.status != 3 && plat::Clock::now() >= p.expiresAt; }

// Where an unpaid payment that goes with its time counts against its owner's cap: her payments
// at its road.
std::string unpaidKey(const Payment& p) {
    // The order number is tested first, so a payment with one counts as "inapp" even if it is also
    // direct. The key is rebuilt from order, direct and owner when the payment leaves the index,
    // so these must not change while it is listed.
    const char* road = !p.order.empty() ? "inapp" : p.direct ? "direct" : "order";
    return std::string(road) + '\n' + p.owner;
}

// Each thread has its own flag, so replies written at the same time in different languages do not
// mix. On a thread where no ReplyLanguage is alive it is false, which gives English.
thread_local bool tNorwegianReply = false;

// Today plus a number of days, as the merchant service writes times.
std::string serviceDate(int64_t days) {
    // Negative days give past dates: -2 is 172800 seconds back. The quoted part of the pattern is
    // literal, so the result names the last minute of the day whatever the time is now.
    return serviceStamp(std::time(nullptr) + static_cast<std::time_t>(days) * 86400, "dd.MM.yyyy '23:59:00:000'");
}

}  // namespace

Reply answer(int code, plat::Json result, const std::string& message) {
    return detail::envelope(code, std::move(result), message);
}

// Numbers are turned back into their digits, so an id sent as 7001 or as "7001" finds the same
// payment. Booleans, null and nested values count as absent.
std::string text(const plat::Json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    if (it == object.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}
// The result refers into body or to a shared empty object, so body must outlive it; do not pass a
// temporary.
const plat::Json& section(const plat::Json& body, const char* key) {
    static const plat::Json none = plat::Json::object();
    auto it = body.find(key);
    return it != body.end() && it->is_object() ? *it : none;
}

std::span<const Merchant> merchants() { return kMerchants; }

std::string miniStorePage(const std::string& root, const std::string& rest) {
    return root + kP2PBasePath + "pages/ministore" + rest;
}

// One key is compared with both the sale-unit id and the serial, so "201" and "K201" find the same
// shop. The pointer goes into the constant table and stays valid for the whole run.
const Merchant* merchantBy(const std::string& key) {
    for (const auto& m : kMerchants)
        if (m.saleUnitId == key || m.serial == key) return &m;
    return nullptr;
}

bool isPayable(const Merchant& m) { return m.status == "100"; }

// Blocked ("200") or inactive ("400").
Reply merchantNotPayable(const Merchant& m, const Request& request) {
    const bool norwegian = detail::prefersNorwegian(request);
    // Any status other than "200" gets the inactive wording, so a new status that cannot be paid
    // would need its own text here.
    const bool blocked = m.status == "200";
    std::string message;
    if (blocked)
        message = norwegian ? "Dette brukerstedet er sperret i Tovan og kan ikke betales."
                            : "This merchant is blocked in Tovan and cannot be paid.";
    else
        message = norwegian ? "Dette brukerstedet er ikke aktivt i Tovan." : "This merchant is not active in Tovan.";
    return answer(kMerchantNotPayable, plat::Json::object(), message);
}

plat::Json merchantJson(const Merchant& m, const std::string& root) {
    plat::Json json = {{"saleUnitId", m.saleUnitId}, {"saleUnitName", m.name}, {"serialNumber", m.serial},
                       {"saleUnitType", m.saleUnitType}, {"subType", m.subType}, {"status", m.status},
                       {"orgNumber", m.orgNumber}, {"imageLogo", {{"logoId", 0}, {"updatedOn", nullptr}}}};
    if (!m.website.empty()) json["merchantWebsite"] = m.website;
    // The store addresses need the root of the service's pages; without one they are left out
    // rather than sent incomplete.
    if (m.subType == "MINISTORE" && !root.empty()) {
        json["storeURL"] = miniStorePage(root, "?saleUnitId=" + m.saleUnitId);
        json["redirectionURL"] = miniStorePage(root, "/paid");
    }
    return json;
}

bool isUnpaidInvoice(const Payment& p) { return p.invoice && (p.status == 5 || p.status == 21 || p.status == 22); }

bool isMiniStoreOrder(const Payment& p) {
    const Merchant* m = merchantBy(p.merchant);
    return m && m->subType == "MINISTORE" && !p.direct;
}

bool isOwnedBy(const Payment& p, const OperatorWorld::User& person, const std::string& demoNumber) {
    // The check for an empty userId keeps an in-store payment without an alias from matching a
    // person whose alias is also empty. In-store payments are decided by alias alone; their owner
    // field is not consulted.
    if (p.instore) return !p.userId.empty() && p.userId == OperatorWorld::aliasProfileId(person);
    if (!p.owner.empty()) return p.owner == person.mobileNumber;
    // A payment without an owner belongs to the demo user. When demoNumber is empty, nobody who
    // has a number matches.
    return person.mobileNumber == demoNumber;
}

std::string serviceStamp(std::time_t when, const char* pattern) {
    return plat::DateFormatter("en_US", pattern, plat::Device::processTimeZone())
        .format(std::chrono::system_clock::from_time_t(when));
}

// The previous value is kept and put back by the destructor, so nested scopes work and a reused
// thread does not carry one phone's language into the next request.
ReplyLanguage::ReplyLanguage(const Request& request) : was_(tNorwegianReply) {
    tNorwegianReply = detail::prefersNorwegian(request);
}
ReplyLanguage::~ReplyLanguage() { tNorwegianReply = was_; }

const char* worded(const char* english, const char* norwegian) { return tNorwegianReply ? norwegian : english; }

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

bool passed(std::string outcome) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which non-ASCII bytes can be. "TRUE" passes; "1" or "true " does not.
    for (char& c : outcome) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return outcome == "true";
}

Reply refused(int code) {
    switch (code) {
        case kSecureValidationFailed:
            return answer(code, plat::Json::object(),
                          worded("The card issuer did not confirm the payment", "Kortutstederen bekreftet ikke betalingen"));
        case OperatorWorld::kNoSuchCard:
            return answer(code, plat::Json::object(), detail::notOwnCardText(tNorwegianReply));
        case kInvalidAmount:
            return answer(code, plat::Json::object(),
                          worded("The amount cannot be paid.", "Beløpet kan ikke betales."));
        default: return answer(code);
    }
}

// Same code as refused would send, but another text: the card was the person's when the check
// began and stopped being usable meanwhile.
Reply refusedAfterCheck(int code) {
    if (code == OperatorWorld::kNoSuchCard)
        return answer(code, plat::Json::object(), detail::checkedCardGoneText(tNorwegianReply));
    return refused(code);
}


World::World() {
    // These entries have no owner and expiresAt 0, so they wait for the demo user, never time out
    // and are not counted by the cap or by holdings. The last number of an invoice is its due day
    // relative to today: 12 is in twelve days, -2 was two days ago.
    payments = {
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
    const std::string now = serviceStamp(std::time(nullptr));
    for (auto& [id, p] : payments) p.madeAt = now;
}

Payment* World::payment(const std::string& id, const OperatorWorld::User& person, const std::string& demoNumber) {
    // Dropping first means an order past its time is not found, even if no other request has
    // cleared it yet. The returned pointer stays good until that payment is erased, which a later
    // drop or addUnpaid may do.
    dropExpiredOrders();
    auto it = payments.find(id);
    if (it == payments.end()) return nullptr;
    Payment& p = it->second;
    if (!isOwnedBy(p, person, demoNumber)) return nullptr;
    return &p;
}

Payment* World::invoice(const std::string& id, const OperatorWorld::User& person, const std::string& demoNumber) {
    auto it = payments.find(id);
    if (it == payments.end() || !it->second.invoice || !isOwnedBy(it->second, person, demoNumber)) return nullptr;
    return &it->second;
}

// A new text field in Payment has to be added to this list, or holdings will count too little.
size_t textBytes(const Payment& p) {
    size_t bytes = 0;
    for (const std::string* text : {&p.merchant, &p.text, &p.madeAt, &p.paidAt, &p.cardId, &p.cardNumber, &p.cardType, &p.terminal,
                                     &p.terminalMerchantId, &p.userId, &p.updateFor, &p.owner, &p.order})
        bytes += text->size();
    return bytes;
}

std::string World::newId() {
    std::string id;
    do {
        // The leading 9 keeps the id at a fixed length with no leading zero; the loop draws again
        // if the id is already taken.
        id = "9" + detail::randomDigits(9);
    } while (payments.count(id));
    return id;
}

std::pair<std::string, Payment*> World::orderPayment(const std::string& order, const OperatorWorld::User& person,
                                                   double orderSeconds) {
    dropExpiredOrders();
    if (auto it = inAppOrders.find(order); it != inAppOrders.end()) {
        // at() relies on inAppOrders naming only payments that exist, which is why letGo and
        // forgetPaymentsOf erase both entries together. For another person's order the id is still
        // returned, with a null payment.
        Payment& p = payments.at(it->second);
        return {it->second, p.owner == person.mobileNumber ? &p : nullptr};
    }
    const std::string id = newId();
    // The payment starts with amount 0 and no text; neither is filled in here. Once it has expired
    // and been dropped, the same order number gets a new payment under a new id, for whoever asks
    // first.
    Payment p{"205", 0, 5, false, ""};
    p.owner = person.mobileNumber;
    p.order = order;
    inAppOrders[order] = id;
    return {id, &addUnpaid(id, std::move(p), orderSeconds)};
}

Payment& World::addUnpaid(const std::string& id, Payment p, double seconds) {
    const std::string key = unpaidKey(p);
    // The list is looked up again on each pass because letGo can erase it through unindex once it
    // is empty, which would leave the iterator dangling. With a cap of 3, for example, a fourth
    // payment pushes out the first.
    for (auto mine = unpaidBy.find(key); mine != unpaidBy.end() && mine->second.size() >= kUnpaidPerPersonAndRoad;
         mine = unpaidBy.find(key)) {
        // Copied, since pop_front destroys the string that front() refers to.
        const std::string oldest = mine->second.front();
        mine->second.pop_front();
        if (auto it = payments.find(oldest); it != payments.end()) letGo(it);
    }
    // The time is set before indexing and must not change afterwards: unindex finds the entry by
    // exactly this value. The id should be new, as replacing a payment would leave the old one's
    // index entries behind.
    p.expiresAt = plat::Clock::now() + seconds;
    ordersByExpiry.emplace(p.expiresAt, id);
    unpaidBy[key].push_back(id);
    return payments.insert_or_assign(id, std::move(p)).first->second;
}

void World::dropExpiredOrders() {
    const double now = plat::Clock::now();
    while (!ordersByExpiry.empty() && ordersByExpiry.begin()->first <= now) {
        const std::string id = ordersByExpiry.begin()->second;
        // The entry is removed before the payment is examined, so the loop moves on even when the
        // payment is gone or was paid. The map is sorted by time, so the loop ends at the first
        // entry still within its time.
        ordersByExpiry.erase(ordersByExpiry.begin());
        if (auto it = payments.find(id); it != payments.end() && expired(it->second)) letGo(it);
    }
}

World::Holdings World::holdings() {
    dropExpiredOrders();
    Holdings held;
    // Walks the index rather than the payments, so paid payments and those without a time limit
    // are left out. The bytes are text lengths including the id, not the memory really used.
    for (const auto& [key, ids] : unpaidBy) {
        for (const auto& id : ids) {
            auto it = payments.find(id);
            if (it == payments.end()) continue;
            ++held.unpaid;
            held.bytes += id.size() + textBytes(it->second);
        }
    }
    return held;
}

void World::unindex(const std::string& id, const Payment& p) {
    if (p.expiresAt <= 0) return;
    // Several payments can share one expiry time, so the id picks the right entry among them.
    // Finding none is fine: dropExpiredOrders has already taken it out.
    auto [from, to] = ordersByExpiry.equal_range(p.expiresAt);
    for (auto it = from; it != to; ++it) {
        if (it->second != id) continue;
        ordersByExpiry.erase(it);
        break;
    }
    if (auto mine = unpaidBy.find(unpaidKey(p)); mine != unpaidBy.end()) {
        mine->second.remove(id);
        // Empty lists are removed so that unpaidBy does not keep a key for each person who once
        // had an order.
        if (mine->second.empty()) unpaidBy.erase(mine);
    }
}

void World::letGo(std::map<std::string, Payment>::iterator payment) {
    // Must come before the erase, because unindex and the order lookup read the payment's own
    // fields.
    unindex(payment->first, payment->second);
    if (!payment->second.order.empty()) inAppOrders.erase(payment->second.order);
    payments.erase(payment);
}

void World::forgetPaymentsOf(const std::string& number, const std::string& alias) {
    std::erase_if(payments, [&](const auto& entry) {
        const Payment& p = entry.second;
        // True here means the payment is kept. The empty tests matter: without them an empty alias
        // or number would match payments that carry none, such as the demo requests.
        if (p.instore ? alias.empty() || p.userId != alias : p.owner.empty() || p.owner != number) return false;
        std::erase(paidInOrder, entry.first);
        checkOuts.erase(entry.first);
        if (!p.order.empty()) inAppOrders.erase(p.order);
        // A paid payment already left the indexes in pay. The others leave now, while their fields
        // can still be read; erase_if removes the payment after this returns.
        if (p.status != 3) unindex(entry.first, p);
        return true;
    });
}

bool World::owns(const std::string& id, const OperatorWorld::User& person, const std::string& demoNumber) const {
    auto it = payments.find(id);
    // This method is const and cannot drop expired orders, so it tests the time itself and gives
    // the same answer as payment would.
    return it != payments.end() && !expired(it->second) && isOwnedBy(it->second, person, demoNumber);
}

bool World::approve(const std::string& id, Payment& p, const OperatorWorld::HeldCard& card) {
    // The card is recorded before the outcome is known, so a payment whose check fails keeps these
    // values until the next approve overwrites them. While held it stays at status 5 and its time
    // keeps running.
    p.cardId = card.id;
    p.cardNumber = card.maskedNumber;
    p.cardType = card.type;
    if (OperatorWorld::cardPaymentNeedsSecureValidation(card.id, p.amountOre)) {
        p.awaitsSecureValidation = true;
        return true;
    }
    pay(id, p);
    return false;
}

void World::pay(const std::string& id, Payment& p) {
    // Paid, it stays: it no longer goes with its time, nor counts as unpaid.
    unindex(id, p);
    p.status = 3;
    paidInOrder.push_back(id);
    p.awaitsSecureValidation = false;
    p.paidAt = serviceStamp(std::time(nullptr));
    // A request paid at the coffee bar's counter waits for the user's check-out.
    if (p.merchant == "201" && !p.direct && !p.instore) checkOuts[id] = {"ITEM_NOT_CHECKED_OUT", ""};
}

int World::authenticate(const std::string& id, bool passedCheck) {
    auto it = payments.find(id);
    if (it == payments.end() || it->second.status != 5 || !it->second.awaitsSecureValidation)
        return kPaymentNotPending;
    // Cleared whatever the outcome, so one approval allows one report: a second one gets
    // kPaymentNotPending until the payment is approved again.
    it->second.awaitsSecureValidation = false;
    if (!passedCheck) return kSecureValidationFailed;
    pay(id, it->second);
    return kSuccess;
}

int authenticateHeld(LocalService& service, World& world, const std::string& id, const OperatorWorld::User& person,
                     const std::string& outcome) {
    // Ownership is tested before the validation record is taken, so a request for another person's
    // payment does not use up that record.
    if (!world.owns(id, person, demoNumber(service))) return kPaymentNotPending;
    const auto taken = takeSecureValidation(service, id, person.mobileNumber);
    // All three must hold: a record exists, its page was completed and the app reports success.
    // The record is taken even when the outcome is a failure, so a new attempt needs a new check.
    const bool checked = taken && taken->completed && passed(outcome);
    // Only the card the issuer checked pays, while it is still hers, can pay and has the number
    // it was checked with: it may have been deleted, replaced or have expired while the issuer
    // asked. The payment stays pending, to be paid with a card she holds, as after a failed check.
    if (checked && !service.world().usableCardAsChecked(person, taken->card)) {
        world.authenticate(id, false);
        return OperatorWorld::kNoSuchCard;
    }
    return world.authenticate(id, checked);
}

Reply foreignPayment(const World& world, const std::string& id) {
    auto it = world.payments.find(id);
    if (it != world.payments.end() && it->second.instore) return lockScreenRefusal(kLockScreenWrongUser);
    return answer(kPaymentNotPending);
}

plat::Json transactionJson(const std::string& id, const Payment& p, const CheckOut* checkOut,
                           const std::string& root) {
    // Invoices carry their id under a different key from other transactions, so a reader has to
    // know which kind it is looking at.
    plat::Json t = {{p.invoice ? "tovanInvoiceID" : "tovanTransactionId", id},
                    {"tovanTransactionStatus", p.status},
                    {"statusText", statusText(p.status)},
                    {"amount", p.amountOre},
                    {"transactionText", p.text},
                    {"transactionTimeStamp", p.paidAt.empty() ? p.madeAt : p.paidAt}};
    if (!p.cardType.empty()) t["cardType"] = p.cardType;
    if (!p.updateFor.empty()) t["updateFor"] = p.updateFor;
    if (checkOut) t["isCheckedOut"] = checkOut->state;
    if (checkOut && !checkOut->time.empty()) t["checkOutTime"] = checkOut->time;
    if (p.invoice) {
        // The due date is counted from today at each call, so an invoice at -2 shows as two days
        // overdue however long the service has run.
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

plat::Json withCard(LocalService& service, plat::Json t, const Payment& p, const std::string& token) {
    // The number is encrypted for the given token, so the result is meant for that session's reply
    // and not for reuse in another's. Without a recorded card the field is left out.
    if (!p.cardNumber.empty()) t["senderCardNumber"] = service.world().encryptForToken(token, p.cardNumber);
    return t;
}

std::string demoNumber(LocalService& service) {
    const std::string number = service.world().user().mobileNumber;
    // Her profile's, not the number's: once deleted they are no one's.
    return service.world().isDemoUser(number) ? number : std::string();
}

}  // namespace tovan::service::merchant
