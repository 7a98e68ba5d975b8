/*
 * Builds one shared world of merchants and payments and registers the handlers that read and
 * change it. A payment waits with status 5; approve either pays it or holds it for the 3-D Secure
 * check, authenticate settles a held one, and reject ends it with status 7. Handlers that touch
 * payments take the world's mutex first and keep it until their answer is built or their count is
 * done. The purchase lists put what was paid in this run, newest first, before a generated history
 * for the world's own user, then cut the requested window out of the joined rows.
 */
#include "service/routes/MerchantRoutes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/world/GroupLedger.h"
#include "service/routes/ListRoutes.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "service/routes/P2PRoutes.h"
#include "service/routes/PageRoutes.h"
#include "service/routes/ProfileRoutes.h"
#include "service/world/SecureValidationRecords.h"
#include "service/world/detail/Amounts.h"
#include "service/world/detail/MerchantWorld.h"
#include "service/routes/Replies.h"

namespace tovan::service {

namespace merchant {

// The approve answers the transaction with the 3-D Secure demand and, when there is one,
// the page that checks it; an invoice's answer also names the payment made for it, which
// the app authenticates. The mini store's route pays only a mini store's order and the
// terminal's route only a payment a terminal opened; no route pays a merchant that may not
// be paid.
Handler approveRoute(LocalService& service, const std::shared_ptr<World>& world, const char* idKey, Road road) {
    // The handler holds the service by plain pointer, so the service must outlive its routes; the
    // world is shared and lives for as long as some handler still holds it.
    LocalService* owner = &service;
    return route(service, [world, owner, idKey, road](const Request& request, const plat::Json& body,
                                                      const std::string& token, const OperatorWorld::User& person) {
        const plat::Json& info = section(body, "transactionInfo");
        const std::string id = text(info, idKey);
        const std::string card = text(info, "paymentCardId");
        if (id.empty()) return answer(kPaymentNotPending);
        // The card is settled before the payment is looked up, so a request with both an unusable
        // card and an unknown id is refused for the card.
        const auto paying = owner->world().usableCard(person, card);
        if (!paying) return refused(OperatorWorld::kNoSuchCard);
        const std::string demo = demoNumber(*owner);
        std::lock_guard lock(world->mutex);
        // The pointer is used only while the lock is held, since other requests can change the
        // payment as soon as it is released.
        Payment* found = world->payment(id, person, demo);
        if (!found) return foreignPayment(*world, id);
        Payment& p = *found;
        // Only status 5 may go on. A payment the reject route ended has status 7 and stops here,
        // so a late approve cannot revive it.
        if (p.status != 5) return answer(kPaymentNotPending);
        // Each half guards one road: the mini store's route refuses anything but its own orders,
        // and the terminal's route anything a terminal did not open. Road::Request matches neither
        // half and passes on to the merchant check.
        if ((road == Road::MiniStore && !isMiniStoreOrder(p)) || (road == Road::Instore && !p.instore))
            return answer(kPaymentNotPending);
        // This relies on each payment naming a sale unit that merchantBy knows. The direct payment
        // keeps that rule by storing the id of a merchant it has just found; code that adds
        // payments elsewhere must keep it too.
        if (const Merchant* merchant = merchantBy(p.merchant); !isPayable(*merchant))
            return merchantNotPayable(*merchant, request);
        // True means the payment is held for the card issuer's check and still unpaid; false means
        // it needs no check page.
        const bool held = world->approve(id, p, *paying);
        // The JSON is built after the approve, so it shows the payment as the approve left it.
        // Built earlier, it would still report the old state.
        plat::Json t = withCard(*owner, transactionJson(id, p), p, token);
        // The id goes out under this key whatever key the request used for it, because idKey
        // differs by route.
        t["tovanTransactionId"] = id;
        t["is3DRequired"] = held ? "true" : "false";
        // The page address is filled only for a held payment; otherwise it is an empty text,
        // matching the "false" in "is3DRequired".
        t["terminalURL"] = held ? secureValidationPageUrl(*owner, id, person.mobileNumber, *paying) : "";
        return answer(kSuccess, {{"transactionInfo", t}});
    });
}

// Settles a payment that approve left held. The decision lies in authenticateHeld, which runs
// under the world's lock so that the check and the change are one step; this handler only picks
// the fields out of the body and turns the code into an answer.
Handler authenticateRoute(LocalService& service, const std::shared_ptr<World>& world) {
    LocalService* owner = &service;
    return route(service, [world, owner](const plat::Json& body, const std::string& token,
                                         const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        std::lock_guard lock(world->mutex);
        const int code = authenticateHeld(*owner, *world, id, person, text(section(body, "authenticationInfo"), "3DSecureStatus"));
        if (code != kSuccess) return refusedAfterCheck(code);
        // Reached only after kSuccess. That matters because operator[] would add an empty payment
        // to the map for an id it does not hold.
        return answer(kSuccess, {{"transactionInfo", withCard(*owner, transactionJson(id, world->payments[id]),
                                                              world->payments[id], token)}});
    });
}

}  // namespace merchant

namespace {

using namespace merchant;
using detail::bodyOf;
using detail::tokenOf;

// Great-circle distance in metres.
double metresBetween(double lat1, double lon1, double lat2, double lon2) {
    // Both angles are turned from degrees into radians here, as the trigonometric functions need;
    // the result takes its unit from the radius, which is in metres.
    constexpr double kEarthRadius = 6371000.0, kRadians = 3.14159265358979323846 / 180.0;
    const double dLat = (lat2 - lat1) * kRadians, dLon = (lon2 - lon1) * kRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // The haversine formula, which stays accurate for shops close to each other. Two equal points
    // give a = 0 and so 0 metres; one degree of latitude along a meridian gives about 111 195
    // metres.
    return 2 * kEarthRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

std::string lowered(std::string value) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes of UTF-8 letters such as "ø" become where char is signed.
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value;
}

// The world's purchase history: kPurchaseHistory paid purchases, newest first, every tenth
// day back from 1 December 2026 (so across the New Year), mostly at the coffee bar, which is
// paid more than once, and at the other shops in turn (also the two that can no longer be paid).
// They are the world's user's, paid in turn with her default card and her "Kredittkort", and
// each names the card that paid it as a payment of this run does.
constexpr int kPurchaseHistory = 40;
// The sale unit and card number stand beside the JSON instead of in it: the routes use the sale
// unit to filter and to add the merchant, and only the details route sends the number, encrypted
// for the caller.
struct HistoryPurchase {
    plat::Json transaction;
    std::string saleUnit;
    std::string cardNumber;  // masked as the service reports numbers
};
// The rows are computed anew on each call and stored nowhere, so their ids, dates and amounts stay
// the same between calls while the cards follow the user's present ones. Row 0 is the newest, and
// the lists rely on that order because they append the rows without sorting.
std::vector<HistoryPurchase> purchaseHistory(const OperatorWorld::User& user) {
    // Row i takes entry i % 10, so sale unit 201, with four of the ten entries, gets 16 of the 40
    // purchases, and 206 and 207 get four each.
    static const char* const kShops[] = {"201", "204", "201", "202", "205", "201", "203", "201", "206", "207"};
    const auto cards = demoProfileCards(user);
    const auto card = [&cards](const std::string& id) {
        const auto it = std::find_if(cards.begin(), cards.end(), [&id](const ProfileCard& c) { return c.id == id; });
        // A card the user no longer has is replaced by her first one, so the history still names a
        // card. This needs demoProfileCards to return at least one.
        return it == cards.end() ? cards.front() : *it;
    };
    const ProfileCard paying[] = {card(user.cardId), card(OperatorWorld::kSecureCardId)};
    std::vector<HistoryPurchase> rows;
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 11;
    day.tm_mday = 1;
    // Noon leaves room for a clock change: mktime may move the time by an hour in summer, but the
    // date stays the same, and the stamp writes 12:00 as fixed text.
    day.tm_hour = 12;
    for (int i = 0; i < kPurchaseHistory; ++i) {
        std::tm when = day;
        // The day may drop to zero or below; mktime turns it into a real date. Row 1 has day -9 of
        // December and becomes 21 November 2026, row 4 has day -39 and becomes 22 October, and row
        // 39 lands on 6 November 2025.
        when.tm_mday -= 10 * i;
        std::mktime(&when);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%d.%m.%Y 12:00:00:000", &when);
        // The ids run from "H8000" to "H8039". historyPurchase depends on the leading "H", so the
        // two must change together.
        const std::string id = "H" + std::to_string(8000 + i);
        // Rows 5, 16, 27 and 38 get status 2 and the others 3, so that the lists show more than
        // one status text.
        const int64_t status = i % 11 == 5 ? 2 : 3;
        const ProfileCard& paid = paying[i % 2];
        // Amounts repeat every seven rows, from 4500 up to 12000 in steps of 1250, and the text
        // counts from 1, so "H8000" is "Kjøp 1".
        plat::Json t = {{"tovanTransactionId", id},
                        {"tovanTransactionStatus", status},
                        {"statusText", statusText(status)},
                        {"amount", 4500 + 1250 * (i % 7)},
                        {"transactionText", "Kjøp " + std::to_string(i + 1)},
                        {"cardType", paid.type},
                        {"transactionTimeStamp", stamp}};
        rows.push_back({std::move(t), kShops[i % 10], paid.number});
    }
    return rows;
}

// The world's history purchase of that id; none for any other id.
std::optional<HistoryPurchase> historyPurchase(const std::string& id, const OperatorWorld::User& user) {
    // With position 0, rfind tests only the first character, and an empty id fails as well. Ids
    // without the prefix leave here before forty rows are built for nothing.
    if (id.rfind('H', 0) != 0) return std::nullopt;
    for (auto& purchase : purchaseHistory(user))
        if (purchase.transaction.value("tovanTransactionId", "") == id) return std::move(purchase);
    return std::nullopt;
}

}  // namespace

// One world is made per call and handed to the handlers below and to the four installers at the
// end, so a payment opened through one route can be found through another. Calling this again
// would start a separate world with its own payments.
void installMerchantRoutes(LocalService& service) {
    auto world = std::make_shared<World>();
    LocalService* owner = &service;
    // Told before the world lets go of a deleted profile, so that its alias is still known.
    service.world().ledger().whenForgotten([world, owner](const std::string& number) {
        // The person is read before the world's mutex is taken. If the service no longer knows the
        // number, the alias stays empty and the payments are forgotten by number alone.
        const auto person = owner->world().person(number);
        const std::string alias = person ? OperatorWorld::aliasProfileId(*person) : std::string();
        std::lock_guard lock(world->mutex);
        world->forgetPaymentsOf(number, alias);
    });

    // --- details
    service.setRoute("v1/payment/request/details", route(service, [world, owner](const plat::Json& body,
                                                                                    const std::string&,
                                                                                    const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        if (id.empty()) return answer(kPaymentNotPending);
        const std::string demo = demoNumber(*owner);
        std::lock_guard lock(world->mutex);
        const Payment* found = world->payment(id, person, demo);
        if (!found) return foreignPayment(*world, id);
        const Payment& p = *found;
        // The null argument leaves out the check-out state, and the card is not added either; the
        // "v2" details route below sends both.
        return answer(kSuccess, {{"transactionInfo", transactionJson(id, p, nullptr, owner->rootUrl())},
                                 {"merchantInfo", merchantJson(*merchantBy(p.merchant), owner->rootUrl())}});
    }));
    service.setRoute("v2/merchant/transaction/details", route(service, [world, owner](
                                                                  const plat::Json& body, const std::string& token,
                                                                  const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        if (id.empty()) return answer(kPaymentNotPending);
        const std::string demo = demoNumber(*owner);
        // A purchase of the world's history, as its list shows it, with the card that paid it.
        if (const auto purchase = historyPurchase(id, person); purchase && person.mobileNumber == demo) {
            plat::Json t = purchase->transaction;
            t["senderCardNumber"] = owner->world().encryptForToken(token, purchase->cardNumber);
            return answer(kSuccess, {{"transactionInfo", t},
                                     {"merchantInfo", merchantJson(*merchantBy(purchase->saleUnit), owner->rootUrl())}});
        }
        std::lock_guard lock(world->mutex);
        const Payment* found = world->payment(id, person, demo);
        if (!found) return foreignPayment(*world, id);
        const Payment& p = *found;
        const auto checkOut = world->checkOuts.find(id);
        // Null stands for a payment without a check-out. The pointer leads into the map, so it is
        // valid only under the lock, which lasts until the answer is built.
        const CheckOut* out = checkOut == world->checkOuts.end() ? nullptr : &checkOut->second;
        return answer(kSuccess, {{"transactionInfo", withCard(*owner, transactionJson(id, p, out, owner->rootUrl()), p, token)},
                                 {"merchantInfo", merchantJson(*merchantBy(p.merchant), owner->rootUrl())}});
    }));

    // --- approve, authenticate and reject of a shop's requests and a web shop's check-outs
    auto reject = [world, owner](const plat::Json& body, const std::string&, const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        if (id.empty()) return answer(kPaymentNotPending);
        const std::string demo = demoNumber(*owner);
        std::lock_guard lock(world->mutex);
        Payment* found = world->payment(id, person, demo);
        if (!found) return foreignPayment(*world, id);
        Payment& p = *found;
        if (p.status != 5) return answer(kPaymentNotPending);
        // The two fields change together under the lock: status 7 stops a later approve, which
        // wants 5, and clearing the flag ends a card check the payment was being held for.
        p.status = 7;
        p.awaitsSecureValidation = false;
        return answer(kSuccess, {{"transactionInfo", transactionJson(id, p)}});
    };
    // Registers six routes, three for each kind. The handlers are not told which kind they were
    // reached by; they go by the payment's id and state.
    for (const char* kind : {"p2b", "ecomm"}) {
        const std::string base = std::string("v1/payment/") + kind + "/";
        service.setRoute(base + "reject", route(service, reject));
        service.setRoute(base + "approve", approveRoute(service, world, "tovanTransactionId", Road::Request));
        service.setRoute(base + "authenticate", authenticateRoute(service, world));
    }
    service.setRoute("v1/payment/process", route(service, [](const plat::Json& body) {
        // Only the presence of the id is tested; no payment is looked up or changed here.
        if (text(body, "netsTransactionId").empty()) return answer(kPaymentNotPending);
        return answer(kSuccess);
    }));

    // --- direct payment to a sale unit: a fee of 1 % of amounts above 100 kr, in whole øre
    service.setRoute("payment/surchargeFee", route(service, [](const plat::Json& body) {
        if (!merchantBy(text(body, "saleUnitId"))) return answer(kMerchantUnknown);
        const auto amount = detail::paymentOre(text(body, "transactionAmount"), detail::AmountIn::Kroner);
        if (!amount) return refused(kInvalidAmount);
        const int64_t ore = *amount;
        // The limit itself is free: 10000 øre gives 0, while 10001 gives 100 øre. Integer division
        // drops the rest, so 12345 øre costs 123 øre, not 123.45.
        const int64_t fee = ore > 10000 ? ore / 100 : 0;
        // The zero is put in by hand because std::to_string does not pad: a fee of 205 øre must
        // read "2.05", not "2.5".
        return answer(kSuccess, {{"surchargeFee", std::to_string(fee / 100) + "." + (fee % 100 < 10 ? "0" : "") +
                                                      std::to_string(fee % 100)}});
    }));
    service.setRoute("v1/payment/p2bDirect/approve", route(service, [world, owner](const Request& request, const plat::Json& body,
                                                                          const std::string&,
                                                                          const OperatorWorld::User& person) {
        // Merchant, amount and card are all checked before anything is created, so a refused
        // request leaves no payment behind.
        const Merchant* merchant = merchantBy(text(body, "saleUnitId"));
        const std::string card = text(body, "paymentCardId");
        if (!merchant) return answer(kMerchantUnknown);
        if (!isPayable(*merchant)) return merchantNotPayable(*merchant, request);
        const auto amount = detail::paymentOre(text(body, "transactionAmount"), detail::AmountIn::Kroner);
        if (!amount) return refused(kInvalidAmount);
        const auto paying = owner->world().usableCard(person, card);
        if (!paying) return refused(OperatorWorld::kNoSuchCard);
        std::lock_guard lock(world->mutex);
        // The id is drawn under the lock and the payment added under the same one, so no other
        // request can come between the two.
        const std::string id = world->newId();
        Payment made{merchant->saleUnitId, *amount, 5, false, text(body, "transactionText")};
        made.direct = true;
        // The owner must be set before the payment is added, as the lists and the authenticate
        // decide by it whose payment this is.
        made.owner = person.mobileNumber;
        // Held for the card issuer's check, it goes with the check's page unless paid by then;
        // paid at once, it stays.
        Payment& p = world->addUnpaid(id, std::move(made), SecureValidationRecords::kPageSeconds);
        const bool held = world->approve(id, p, *paying);
        // The "N" in front of the id is the whole link to the authenticate route below, which
        // strips it again to find the payment.
        return answer(kSuccess, {{"tovanTransactionId", id}, {"netsTransactionId", "N" + id},
                                 {"terminalUrl", held ? secureValidationPageUrl(*owner, id, person.mobileNumber, *paying) : ""},
                                 {"secureValidationRequired", held ? "true" : "false"}});
    }));
    service.setRoute("v1/payment/p2bDirect/authenticate", route(service, [world, owner](const plat::Json& body,
                                                                                    const std::string&,
                                                                                    const OperatorWorld::User& person) {
        const std::string nets = text(body, "netsTransactionId");
        // "N123" gives the id "123"; a text without the prefix gives an empty id.
        const std::string id = nets.starts_with("N") ? nets.substr(1) : std::string();
        std::lock_guard lock(world->mutex);
        const int code = authenticateHeld(*owner, *world, id, person, text(body, "authenticatedVia3dSecure"));
        if (code != kSuccess) return refusedAfterCheck(code);
        return answer(kSuccess, {{"tovanTransactionId", id}});
    }));

    // --- the due list of the session's person, from the world. Requests wait while pending;
    // invoices also while expired or scheduled.
    service.setRoute("v2/merchant/transaction/due", route(service, [world, owner](const plat::Json& body,
                                                                              const std::string&,
                                                                              const OperatorWorld::User& person) {
        const std::string demo = demoNumber(*owner);
        std::lock_guard lock(world->mutex);
        std::vector<plat::Json> due;
        int64_t waiting = 0;
        for (const auto& id : world->dueList) {
            // at() throws for a missing id, so each id in dueList needs its entry in payments.
            // Code that removes a payment must take its id off this list as well.
            const Payment& p = world->payments.at(id);
            if (!isOwnedBy(p, person, demo)) continue;
            // Invoices that are expired or scheduled have another status than 5 but stay on the
            // list; a request that was paid or rejected drops out.
            if (p.status != 5 && !isUnpaidInvoice(p)) continue;
            // Counted before the window is cut, so the total covers the whole list and not just
            // the page. A scheduled or expired invoice is listed without being counted.
            if (p.status == 5) ++waiting;
            due.push_back({{"transactionInfo", transactionJson(id, p)}, {"merchantInfo", merchantJson(*merchantBy(p.merchant))}});
        }
        const ListWindow w = windowOf(body);
        plat::Json page = plat::Json::array();
        // Both ends are included, so 0 to 10 asks for eleven rows. With 12 rows due, a window from
        // 10 to 20 returns rows 10 and 11, and a start past the end returns an empty list.
        for (int64_t i = w.from; i <= w.to && i < static_cast<int64_t>(due.size()); ++i) page.push_back(due[i]);
        return answer(kSuccess, {{"transactions", page}, {"totalRequestCount", std::to_string(waiting)}});
    }));

    // --- the tabs' unread counts: people and groups count what their lists count, the purchases
    // tab the requests that wait for the user (as the due list's total does).
    service.setRoute("profile/getUnreadCounts", [owner, world](const Request& request) {
        // This route is registered without the route wrapper, so it has to find the session's
        // person itself and refuse a request that has none.
        const auto person = owner->world().userForToken(tokenOf(request, bodyOf(request)));
        if (!person) return detail::envelope(kSessionExpired);
        const std::string demo = demoNumber(*owner);
        int64_t waiting = 0;
        {
            // The inner block releases the mutex before the ledger and the groups are asked. The
            // ledger calls back into this world through whenForgotten, and that callback takes the
            // same mutex.
            std::lock_guard lock(world->mutex);
            for (const auto& id : world->dueList) {
                const Payment& p = world->payments.at(id);
                // This must stay the same condition as the one that raises "waiting" in the due
                // list, or the tab's number and the list's total would differ.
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
    // then the world's history (kPurchaseHistory rows).
    service.setRoute("v2/merchant/transaction/latest", route(service, [owner, world](
                                                                const plat::Json& body, const std::string&,
                                                                const OperatorWorld::User& person) {
        const std::string demo = demoNumber(*owner);
        std::lock_guard lock(world->mutex);
        std::vector<plat::Json> rows;
        // paidInOrder grows at its end, so walking it backwards gives the newest first without
        // sorting by date.
        for (auto it = world->paidInOrder.rbegin(); it != world->paidInOrder.rend(); ++it) {
            const Payment& p = world->payments.at(*it);
            if (!isOwnedBy(p, person, demo)) continue;
            rows.push_back({{"transactionInfo", transactionJson(*it, p, nullptr, owner->rootUrl())},
                            {"merchantInfo", merchantJson(*merchantBy(p.merchant), owner->rootUrl())}});
        }
        // The world's history is the world's user's.
        for (const auto& purchase : person.mobileNumber == demo ? purchaseHistory(person) : std::vector<HistoryPurchase>{}) {
            rows.push_back({{"transactionInfo", purchase.transaction},
                            {"merchantInfo", merchantJson(*merchantBy(purchase.saleUnit), owner->rootUrl())}});
        }
        // The window counts over both parts together: for the world's user with three purchases
        // paid in this run, index 3 is "H8000" and the list ends at index 42.
        const ListWindow w = windowOf(body);
        plat::Json page = plat::Json::array();
        for (int64_t i = w.from; i <= w.to && i < static_cast<int64_t>(rows.size()); ++i) page.push_back(rows[i]);
        return answer(kSuccess, {{"transactions", page}});
    }));

    // --- one sale unit's history for a session: its purchases of this run and of the world's
    // history, newest first, as flat transactions ("transactionList").
    service.setRoute("v2/merchant/transaction", route(service, [owner, world](const plat::Json& body,
                                                                                 const std::string&,
                                                                                 const OperatorWorld::User& person) {
        // A sale unit that matches nothing is no error here; the answer is kSuccess with an empty
        // list.
        const std::string saleUnit = text(section(body, "merchantInfo"), "saleUnitId");
        const std::string demo = demoNumber(*owner);
        std::lock_guard lock(world->mutex);
        std::vector<plat::Json> rows;
        for (auto it = world->paidInOrder.rbegin(); it != world->paidInOrder.rend(); ++it) {
            const Payment& p = world->payments.at(*it);
            if (p.merchant == saleUnit && isOwnedBy(p, person, demo))
                rows.push_back(transactionJson(*it, p, nullptr, owner->rootUrl()));
        }
        // The history comes after this run's rows to keep the newest first. For sale unit 204 it
        // adds "H8001", "H8011", "H8021" and "H8031".
        if (person.mobileNumber == demo)
            for (const auto& purchase : purchaseHistory(person))
                if (purchase.saleUnit == saleUnit) rows.push_back(purchase.transaction);
        const ListWindow w = windowOf(body);
        plat::Json page = plat::Json::array();
        for (int64_t i = w.from; i <= w.to && i < static_cast<int64_t>(rows.size()); ++i) page.push_back(rows[i]);
        return answer(kSuccess, {{"transactionList", page}});
    }));

    // --- merchant search of a session: the world's merchants whose name or serial holds the
    // text, nearest first with their distance when the phone sent its position.
    service.setRoute("saleUnit/searchWithLocation", [owner](const Request& request) {
        const plat::Json body = bodyOf(request);
        // Both sides are lowered before comparing, so "kaffe" finds "Tovan Kaffebar". An empty
        // search text is found in every name, so it lists all merchants.
        const std::string wanted = lowered(text(body, "searchString"));
        const plat::Json& location = section(body, "locationInfo");
        const std::string latitude = text(location, "latitude"), longitude = text(location, "longitude");
        // Both coordinates are needed; with just one, the search answers as if no position had
        // been sent.
        const bool located = !latitude.empty() && !longitude.empty();
        std::vector<std::pair<double, plat::Json>> found;
        for (const auto& m : merchants()) {
            if (lowered(m.name).find(wanted) == std::string::npos && lowered(m.serial).find(wanted) == std::string::npos)
                continue;
            plat::Json row = merchantJson(m, owner->rootUrl());
            // Stays 0 without a position, when the rows are neither sorted nor given a "distance"
            // and keep the merchants' own order.
            double metres = 0;
            if (located) {
                metres = metresBetween(std::atof(latitude.c_str()), std::atof(longitude.c_str()), m.latitude, m.longitude);
                char distance[32];
                // The rounded text is for the answer only; sorting uses the exact number, so shops
                // that both show "12.3" still come in their true order.
                std::snprintf(distance, sizeof distance, "%.1f", metres);
                row["distance"] = distance;
            }
            found.emplace_back(metres, std::move(row));
        }
        if (located) {
            // A stable sort keeps merchants at the same distance in their own order, so the pages
            // of repeated searches fit together.
            std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        // The window is cut after sorting; cut earlier, each page would be sorted only within
        // itself and the nearest shop could end up on a later one.
        const ListWindow w = windowOf(body);
        plat::Json page = plat::Json::array();
        for (int64_t i = w.from; i <= w.to && i < static_cast<int64_t>(found.size()); ++i) page.push_back(found[i].second);
        return answer(kSuccess, page);
    });

    // --- the check-out of a shop purchase paid at the counter
    service.setRoute("v1/payment/p2b/checkout", route(service, [world, owner](const plat::Json& body, const std::string&,
                                                                         const OperatorWorld::User& person) {
        const std::string id = text(body, "transactionId");
        if (id.empty() || !merchantBy(text(body, "saleUnitId"))) return answer(kPaymentNotPending);
        const std::string demo = demoNumber(*owner);
        std::lock_guard lock(world->mutex);
        // Only a purchase the world has waiting for its check-out, and the person's own.
        if (!world->checkOuts.count(id) || !world->owns(id, person, demo)) return answer(kPaymentNotPending);
        // The count test above has shown that the entry exists, so operator[] cannot add a
        // check-out for an unknown id.
        CheckOut& checkOut = world->checkOuts[id];
        // A repeated check-out gets its own code and leaves the entry alone, so the stamp of the
        // first one is kept.
        if (checkOut.state == "ITEM_ALREADY_CHECKED_OUT") return answer(kAlreadyCheckedOut);
        // Test and change happen under one lock, so of two requests arriving together just one
        // succeeds and the other gets kAlreadyCheckedOut.
        checkOut = {"ITEM_ALREADY_CHECKED_OUT", serviceStamp(std::time(nullptr))};
        return answer(kSuccess, {{"isCheckedOut", "ITEM_ALREADY_CHECKED_OUT"}});
    }));

    // These installers receive the same world, so they must follow the same rules: take its mutex
    // before touching payments, and keep dueList, paidInOrder and payments in step, because the
    // lists above look up ids with at().
    installInstoreRoutes(service, world);
    installInAppRoutes(service, world);
    installMiniStoreRoutes(service, world);
    installInvoiceRoutes(service, world);
}

}  // namespace tovan::service
