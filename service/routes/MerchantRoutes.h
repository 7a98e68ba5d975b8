#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tovan::service {

class LocalService;

// The merchant service's payment operations over a small world of merchants and their pending
// payments: request details, approve, authenticate and reject by kind, the direct payment to a
// sale unit and its fee, the in-app merchant and payment validation, invoices (details,
// document address, archive, scheduling) and check-out. Every operation wants a known request
// token ("tokenID" in the body or the "Authorization" header), else it answers 1003.
//
// The world (docs/demo-world.md):
//   sale unit 201 "Tovan Kaffebar"  serial "K201"  shop with a card terminal; request "7001" pending
//   sale unit 202 "Nettbutikken"    serial "N202"  web shop; checkout "7002" pending
//   sale unit 203 "Tovan Energi"    serial "E203"  invoice issuer; invoices in each due state:
//                                                  "INV7003" due in 12 days, "INV7005" due today,
//                                                  "INV7006" 2 days overdue, "INV7007" expired,
//                                                  "INV7008" scheduled
//   sale unit 204 "Minibutikken"    serial "M204"  mini store; order "7004" pending
//   sale unit 205 "Appbutikken"     serial "A205"  in-app merchant, below
//   sale unit 206 "Skoluka"         serial "S206"  shop, status "400" (inactive: not to be paid)
//   sale unit 207 "Kioskbua"        serial "B207"  shop, status "200" (blocked: not to be paid)
// An id the world did not issue is no payment: every route answers it kPaymentNotPending. The
// direct payment, every approve and the terminal's merchant check and opening refuse a blocked
// or inactive merchant with kMerchantNotPayable and a message in the phone's language (its
// Accept-Language: Norwegian for nb, no or nn, else English).
//
// Every approve (and the invoice's scheduling) names one of the person's own usable cards
// (OperatorWorld::holdsUsableCard), else OperatorWorld::kNoSuchCard; the lock-screen approve
// pays with the person's default card. The direct payment's amount (kroner) and the in-app
// amount (whole øre, at most 50 000 kr) are read by detail::paymentOre; anything else is
// kInvalidAmount, and nothing is made or paid.
//
// Every approve (requests, checkouts, invoices, mini store, terminal, in-app, direct) follows
// the card rule of payments to persons (OperatorWorld::cardPaymentNeedsSecureValidation): a
// payment it asks the check for is held and the answer names the 3-D Secure page
// (secureValidationPageUrl); the authenticate pays a held payment when the check passed (the
// app reports it passed and the person completed that page: takeSecureValidation) and answers
// kSecureValidationFailed otherwise, leaving it pending; a card the check was for that is no
// longer one of the person's usable cards with the number and expiry checked (deleted, replaced
// or expired since) pays nothing (OperatorWorld::kNoSuchCard with its reason, the payment left
// pending). An authenticate of a payment
// that is not held answers kPaymentNotPending. A direct payment to a sale unit held for the
// check goes with its page (SecureValidationRecords::kPageSeconds) unless paid by then.
// Payment ids (and the direct payment's "netsTransactionId", "N" and its id) are random
// numbers, so that nobody learns one payment's id from another's.
//
// "v2/merchant/transaction/due" answers a session with the payments that wait for the user:
// the requests and checkouts while pending, the invoices also while expired or scheduled, each
// with its merchant ("saleUnitType" 1 shop, 5 web shop, 6 invoice issuer); "totalRequestCount"
// counts the pending ones. A request without a session is refused (1003), as for the two lists
// below.
//
// "v2/merchant/transaction/latest" answers a session with what the user paid in this run,
// newest first, then 40 paid purchases of the world's history ("transactions", each with its
// "transactionInfo" and "merchantInfo"); "v2/merchant/transaction/details" answers a history
// purchase's id with its row. "saleUnit/searchWithLocation" answers a session with
// the world's merchants whose name or serial holds "searchString", nearest first with their
// "distance" in metres when "locationInfo" holds a position. Minibutikken's shop is the page
// "pages/ministore" (a fresh order each time a session's request token opens it, whose "Buy"
// link goes to its redirect address "pages/ministore/paid" with "transactionId"; without a
// session the page makes no order); its orders carry their receipt page
// "pages/ministore/receipt" as "zudodedReceiptUrl". An order is the person's whose session
// opened the page, has a random id and goes when nobody paid it within 5 minutes (plat::Clock).
// What goes unpaid with its time is capped per person and road (another app's orders, a mini
// store's orders, direct payments held for their check): past kUnpaidPerPersonAndRoad (below)
// her oldest unpaid one there goes, as past its time.
// "v1/payment/ministore/approve" pays only a mini store's order, the person's own.
// A check-out is taken only for a purchase that waits for it.
//
// In-app payments: an order is the shop app's "appId" and the order id it gave
// ("transactionInfo"/"transactionSupportData"/"orderId"; without one, kPaymentNotPending). Each
// order has one payment, the person's who first validated or approved it (another person's
// order is kPaymentNotPending); it is paid once. An order nobody paid within the app's in-app
// time-out (the configuration's "timeOutConfigParam" "INAPP" minutes, from its first request;
// plat::Clock) is gone, a payment held for its check included: its id is no payment any more,
// and the shop app's order id starts a new one. A validation or approve of an order paid
// already charges nothing and answers kSuccess with that payment ("tovanTransactionId", its
// "tovanTransactionStatus" 3, "is3DRequired" "false"); a plain approve's answer carries no
// status. "v1/payment/invoice/details" answers only the person's own invoices, as they stand;
// "v1/payment/invoice/archive" takes only the person's own invoice that still waits (pending,
// expired or scheduled). Any other payment is kPaymentNotPending there and stays as it was.
//
// In store: a shop's simulated terminal (service/devices/SimulatedTerminals.h) opens its transaction
// here when the cashier keys an amount: a pending payment of the shop whose serial the terminal
// advertises (Tovan Kaffebar's terminal, "K201"), for the amount and the alias the phone sent
// the terminal. Its id goes to the phone in E1; the phone reads it with "v1/payment/request/details"
// (or "lockscreen/requestdetails") as a pending in-store payment, pays it with
// "v1/payment/instore/terminal/approve" (3-D Secure as other merchant payments) and ends it with
// "v1/payment/instore/terminal/updatetransaction" (or "lockscreen/updatetransaction"), which
// declines it with the update word ("USER_CANCEL", "TOVAN_TIMEOUT", "ECR_TIMEOUT", "ECR_CANCEL");
// a payment paid already stays paid, and the update answers it with its paid status (3).
// "v1/payment/instore/terminal/approve" pays only a payment a terminal opened. The terminal
// answers the phone's acceptance with result 1 only when the payment is paid here, and ends it
// here (endInstoreTransactionUnlessPaid) when the cashier cancels, the link drops or the phone times out,
// cancels or declines, unless the operator paid it already: then the terminal answers result 1. "validatemerchant" (both forms) answers the shop of an advertised
// merchant id.
//
// Requests from another application: "validate/v01/inApp", "v1/payment/inapp/validate" and
// "v1/payment/inapp/approve" take only the in-app merchant's serial and app id (else
// kMerchantUnknown), and as "appIdentifier", the app that opened the request, only the
// merchant's own app (else kInAppAppNotMerchants). The merchant's record, here as wherever a
// merchant with a website is sent, names it as "merchantWebsite": the app sends a payment's
// result only to an address on that host.
//
// The four lock-screen routes ("v1/payment/instore/terminal/lockscreen/...") carry no request
// token. Each proves the phone with "Authorization: Token <proof>" and "X-Client-Nonce: <nonce>":
// the proof is the Base64 SHA-512 of the lock-screen token that the last login with the body's
// "tovanUserId" gave, followed by the nonce's 32 bytes. Refused, in this order: a wrong proof
// (kLockScreenProofRefused), a nonce seen before (kLockScreenNonceReused), a transaction that is
// not a pending in-store payment (kPaymentNotPending), another user's (kLockScreenWrongUser),
// another merchant's (kLockScreenWrongMerchant), another amount in øre (kLockScreenWrongAmount).
// The lock-screen approve pays with the user's default card; a payment its issuer wants to check
// with 3-D Secure cannot be paid from the lock screen (kLockScreenNeedsApp).
void installMerchantRoutes(LocalService& service);

// What a terminal tells the operator about the transaction it opens.
struct InstoreOpening {
    std::string merchantId;     // the terminal's advertised merchant id: a shop's serial
    std::string terminal;       // the terminal's name
    std::string userId;         // the alias the phone sent the terminal
    int64_t amountOre = 0;
    std::string transactionId;  // the terminal's own id for it; empty: the operator numbers it
};
// Opens the in-store transaction in the merchant world of the service started last that still
// runs; returns its id. Empty when no service runs, the merchant id names no shop, the amount is
// not positive, or the id is taken.
std::string openInstoreTransaction(const InstoreOpening& opening);
// Whether the in-store transaction is paid; none when no service runs.
std::optional<bool> instorePaymentApproved(const std::string& transactionId);
// Ends the pending in-store transaction the named terminal opened, unpaid, with the update word
// (as "updatetransaction" does), unless the operator paid it: the check and the end are one
// step under the world's lock, so that the phone's approve either paid it before or finds it
// ended, and nothing pays it afterwards. Whether it is paid; none when no service runs.
std::optional<bool> endInstoreTransactionUnlessPaid(const std::string& transactionId, const std::string& terminal,
                                                    const std::string& word);

// The unpaid payments that go with their time one person may have waiting at one road (another
// app's orders, a mini store's orders, payments to a sale unit held for their check).
inline constexpr size_t kUnpaidPerPersonAndRoad = 10;
// What the merchant world of the service started last that still runs holds unpaid and lets go
// with its time (the orders of a mini store's page and of other apps, payments to a sale unit
// held for their check), for tests of the bound: how many, and the bytes of their texts.
struct MerchantHoldings {
    size_t unpaid = 0;
    size_t bytes = 0;
};
MerchantHoldings merchantHoldings();

// The in-app merchant: the app id and identifier it validates with, its registered website
// (whose host is the one its answers may go to) and its fallback URL on that host.
inline constexpr const char* kInAppMerchantSerial = "A205";
inline constexpr const char* kInAppMerchantAppId = "appbutikken";
inline constexpr const char* kInAppMerchantAppIdentifier = "no.appbutikken.shop";
inline constexpr const char* kInAppMerchantWebsite = "https://appbutikken.example";
inline constexpr const char* kInAppMerchantFallbackUrl = "https://appbutikken.example/paid";

// Result codes of the merchant operations.
inline constexpr int kMerchantUnknown = 8107;        // no such (in-app) merchant
inline constexpr int kInAppAppNotMerchants = 8108;   // the app that opened the request is not the merchant's own
inline constexpr int kMerchantNotPayable = 7000;     // the merchant is blocked or inactive
inline constexpr int kPaymentNotPending = 1024;      // no such pending payment, or a required id missing
inline constexpr int kAmountAboveMerchantLimit = 6001;  // an in-app amount above 50 000 kr
inline constexpr int kAlreadyCheckedOut = 7012;         // a check-out of a purchase already checked out
// Refusals of the lock-screen routes.
inline constexpr int kLockScreenProofRefused = 4901;   // no proof, no nonce of 32 bytes, or a wrong proof
inline constexpr int kLockScreenNonceReused = 4902;    // the nonce came with an earlier request
inline constexpr int kLockScreenWrongUser = 4903;      // "tovanUserId" is not the transaction's user
inline constexpr int kLockScreenWrongMerchant = 4904;  // "merchantProvidedId" is not the transaction's merchant
inline constexpr int kLockScreenWrongAmount = 4905;    // "amount" is not the transaction's amount in øre
inline constexpr int kLockScreenNeedsApp = 4906;       // the card's issuer asks for 3-D Secure: pay in the app
inline constexpr int kUnknownUpdateWord = 4907;        // "updateFor" is none of the four words

}  // namespace tovan::service
