#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/Types.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/Replies.h"

// What the merchant service's rooms share (service/routes/MerchantRoutes.h: the general payments and
// lists; service/routes/InstoreRoutes.cpp, InAppRoutes.cpp, MiniStoreRoutes.cpp, InvoiceRoutes.cpp):
// the merchants, the payments and their indexes, the replies and their wording.
namespace tovan::service::merchant {

using detail::kSessionExpired;
using detail::kSuccess;

// Both envelopes, as the operator's other answers.
Reply answer(int code, plat::Json result = plat::Json::object(), const std::string& message = "");
// A text member of an object (a string or a number as the client sent it); empty otherwise.
std::string text(const plat::Json& object, const char* key);
// An object member; an empty object when it is none.
const plat::Json& section(const plat::Json& body, const char* key);

// The sale-unit type tells the app the merchant's kind: 1 a shop's payment requests, 5 a web
// shop, 6 an invoice issuer.
struct Merchant {
    std::string saleUnitId, name, serial, subType, saleUnitType, orgNumber;
    double latitude = 0, longitude = 0;  // where the shop stands
    std::string status = "100";          // "100" active; "400" inactive and "200" blocked to the app
    std::string website{};               // the registered website; empty when it has none
};
std::span<const Merchant> merchants();
// The merchant of a sale-unit id or serial; none for anything else.
const Merchant* merchantBy(const std::string& key);
bool isPayable(const Merchant& m);
// The refusal of a payment to a merchant the operator does not let be paid, in the phone's language.
Reply merchantNotPayable(const Merchant& m, const Request& request);
plat::Json merchantJson(const Merchant& m, const std::string& root = "");
// An address of the mini store's pages, which live on the operator's own pages.
std::string miniStorePage(const std::string& root, const std::string& rest);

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
    // The card it was approved with, as the person held it then: its id, its number masked as
    // the service reports numbers and its scheme.
    std::string cardId{};
    std::string cardNumber{};
    std::string cardType{};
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
    // When an order (of a shop's page or another app), or a payment to a sale unit held for its
    // check, goes unpaid (plat::Clock); 0: it never does.
    double expiresAt = 0;
};
// The bytes of a payment's texts, for tests of what the world holds.
size_t textBytes(const Payment& p);


// An invoice that still waits for the user: pending, expired or scheduled (the due list shows
// it; it may be removed from there).
bool isUnpaidInvoice(const Payment& p);
// A mini store's order: a payment of a merchant whose shop is its mini store.
bool isMiniStoreOrder(const Payment& p);
// Whether the payment is the person's to see and pay (demoNumber: the world's user).
bool isOwnedBy(const Payment& p, const OperatorWorld::User& person, const std::string& demoNumber);

// A moment as the merchant service writes times: "dd.MM.yyyy HH:mm:ss:SSS" in the service's
// own time zone (its process's), as the person-to-person and group services write theirs.
std::string serviceStamp(std::time_t when, const char* pattern = "dd.MM.yyyy HH:mm:ss:'000'");

// Whether the reply being written on this thread is for a phone that asks for Norwegian. The
// routes set it for as long as they run, so that every text the operator words itself (a
// receipt's status, a refusal's reason) follows the asking phone's Accept-Language without
// each writer of a transaction taking the request.
class ReplyLanguage {
public:
    explicit ReplyLanguage(const Request& request);
    ~ReplyLanguage();
    ReplyLanguage(const ReplyLanguage&) = delete;
    ReplyLanguage& operator=(const ReplyLanguage&) = delete;

private:
    bool was_;
};
// The text in the language the running route set.
const char* worded(const char* english, const char* norwegian);
// The status as the operator words it on a receipt.
std::string statusText(int64_t status);
// The 3-D Secure outcome as the app reports it: "true" in any letter case passes.
bool passed(std::string outcome);
// A refusal; a failed card check, a card that is not the person's and an amount that cannot
// be paid say so, as the app shows the service's reason.
Reply refused(int code);
// The refusal of an authenticate (authenticateHeld): a card that is no longer the one the issuer
// checked says so; the rest as refused.
Reply refusedAfterCheck(int code);
// The refusals of the in-store and lock-screen routes, worded (service/routes/InstoreRoutes.cpp).
Reply lockScreenRefusal(int code);

// The check-out of a paid shop purchase: "ITEM_NOT_CHECKED_OUT" until the user checks out,
// then "ITEM_ALREADY_CHECKED_OUT" with the time.
struct CheckOut {
    std::string state;
    std::string time;
};

struct World {
    std::mutex mutex;
    std::map<std::string, Payment> payments;
    // The due list: the payment requests, web-shop checkouts and invoices waiting for the
    // user, in this order while they wait (mini-store orders and in-app payments are reached
    // from their own shops, not from the list).
    const std::vector<std::string> dueList = {"7001", "7002", "INV7006", "INV7005", "INV7003", "INV7008", "INV7007"};
    std::map<std::string, CheckOut> checkOuts;  // by transaction id
    std::vector<std::string> paidInOrder;       // payments paid in this run, oldest first
    // In-app orders (inAppOrderOf) and the one payment each has: an order is paid once.
    std::map<std::string, std::string> inAppOrders;
    // The payments that go when nobody paid them in time, by when they go (plat::Clock): what
    // dropExpiredOrders looks at, so that a request costs the same however many orders wait.
    // Each unpaid one is here once, and leaves when it is paid or goes.
    std::multimap<double, std::string> ordersByExpiry;
    // The same payments by person and road (unpaidKey), oldest first: what the cap counts.
    std::map<std::string, std::list<std::string>> unpaidBy;

    // What waits for the user has waited since the service started.
    World();

    // The person's payment of that id; none when the world holds no such payment or it is
    // another person's.
    Payment* payment(const std::string& id, const OperatorWorld::User& person, const std::string& demoNumber);
    // The person's invoice of that id; none for any other payment (which it leaves as it is).
    Payment* invoice(const std::string& id, const OperatorWorld::User& person, const std::string& demoNumber);
    // A new payment's id: a number nobody can guess from the payments before it.
    std::string newId();
    // The in-app order's payment, made for the person on the order's first request to go
    // unpaid after orderSeconds; none when the order is another person's.
    std::pair<std::string, Payment*> orderPayment(const std::string& order, const OperatorWorld::User& person,
                                                  double orderSeconds);
    // Holds a payment of its owner that goes when nobody paid it within seconds; past
    // kUnpaidPerPersonAndRoad (service/routes/MerchantRoutes.h) of hers at its road, her oldest unpaid
    // one there goes first, as an order she left for a newer one is one she will not pay.
    Payment& addUnpaid(const std::string& id, Payment p, double seconds);
    // Orders nobody paid in time are forgotten, so that pages nobody buys from leave nothing.
    void dropExpiredOrders();
    // What goes with its time now: the unpaid payments and the bytes of their texts.
    struct Holdings {
        size_t unpaid = 0;
        size_t bytes = 0;
    };
    Holdings holdings();
    // A deleted profile's payments (by its number, and in store by its phone's alias) are
    // forgotten: nothing of them shows to the number's next owner, nor to a phone given the alias.
    void forgetPaymentsOf(const std::string& number, const std::string& alias);
    // Whether the world holds the payment and it is the person's.
    bool owns(const std::string& id, const OperatorWorld::User& person, const std::string& demoNumber) const;

    // Pays a pending payment with the card, or, when the card's issuer asks for it (the same
    // rule as for payments to persons), holds it for the 3-D Secure check. True when held.
    bool approve(const std::string& id, Payment& p, const OperatorWorld::HeldCard& card);
    void pay(const std::string& id, Payment& p);
    // The outcome of the check for a held payment: paid (kSuccess) when it passed; otherwise
    // it stays pending, to be paid again, and the check failed (kSecureValidationFailed). A
    // payment that waits for no check is no pending payment to authenticate.
    int authenticate(const std::string& id, bool passedCheck);

private:
    // The payment leaves the indexes of what goes unpaid (it was paid, or it goes).
    void unindex(const std::string& id, const Payment& p);
    void letGo(std::map<std::string, Payment>::iterator payment);
};

// The authenticate of a payment held for the card issuer's check: kPaymentNotPending unless it
// is the person's (and, for one that goes unpaid, still within its time); the check passed only
// when the app reports it passed (its outcome text) and the person completed the page the
// service opened for the payment (takeSecureValidation), whose record it takes; a passed check
// pays only with the card it checked, while that is still one of the person's usable cards with
// the number and expiry it was checked with (OperatorWorld::usableCardAsChecked; else
// OperatorWorld::kNoSuchCard, the payment left pending as after a failed check). The world's code
// for it (World::authenticate). The mutex is held.
int authenticateHeld(LocalService& service, World& world, const std::string& id, const OperatorWorld::User& person,
                     const std::string& outcome);

// The refusal of a payment that is another person's: an in-store payment says it belongs to
// another user, as the lock-screen routes do; anything else is as unknown as an id never issued.
// The world's mutex is held.
Reply foreignPayment(const World& world, const std::string& id);

// A transaction as the lists and the receipts show it; one approved with a card names the
// card's scheme ("cardType").
plat::Json transactionJson(const std::string& id, const Payment& p, const CheckOut* checkOut = nullptr,
                           const std::string& root = "");

// The transaction with the number of the card it was approved with, as the payment recorded
// it ("senderCardNumber", encrypted for the session as every card number the operator sends).
plat::Json withCard(LocalService& service, plat::Json t, const Payment& p, const std::string& token);
// The world's user, whose the demo requests and invoices are.
std::string demoNumber(LocalService& service);

// Runs the operation with the body when the request token is logged in; the token, the
// person logged in on it and the request itself are handed on when the operation takes them.
template <typename Next>
Handler route(LocalService& service, Next next) {
    LocalService* owner = &service;
    return [owner, next](const Request& request) {
        const ReplyLanguage language(request);
        const plat::Json body = detail::bodyOf(request);
        const std::string token = detail::tokenOf(request, body);
        const auto person = owner->world().userForToken(token);
        if (!person) return answer(kSessionExpired);
        if constexpr (std::is_invocable_v<Next, const Request&, const plat::Json&, const std::string&,
                                          const OperatorWorld::User&>)
            return next(request, body, token, *person);
        else if constexpr (std::is_invocable_v<Next, const Request&, const plat::Json&>)
            return next(request, body);
        else if constexpr (std::is_invocable_v<Next, const plat::Json&, const std::string&, const OperatorWorld::User&>)
            return next(body, token, *person);
        else if constexpr (std::is_invocable_v<Next, const plat::Json&, const std::string&>)
            return next(body, token);
        else
            return next(body);
    };
}

// The approve of a pending payment by its road: any request (a shop's request, a web shop's
// check-out, an invoice), only a mini store's order, or only a payment a terminal opened.
enum class Road { Request, MiniStore, Instore };
Handler approveRoute(LocalService& service, const std::shared_ptr<World>& world, const char* idKey, Road road);
// The authenticate of a payment held for the card issuer's check.
Handler authenticateRoute(LocalService& service, const std::shared_ptr<World>& world);

// The rooms of the merchant service, each installing its routes over the one world.
void installInstoreRoutes(LocalService& service, const std::shared_ptr<World>& world);
void installInAppRoutes(LocalService& service, const std::shared_ptr<World>& world);
void installMiniStoreRoutes(LocalService& service, const std::shared_ptr<World>& world);
void installInvoiceRoutes(LocalService& service, const std::shared_ptr<World>& world);

}  // namespace tovan::service::merchant
