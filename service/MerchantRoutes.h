#pragma once
#include <string>

namespace tovan::service {

class LocalService;

// The merchant service's payment operations over a small world of merchants and their pending
// payments: request details, approve, authenticate and reject by kind, the direct payment to a
// sale unit and its fee, the in-app merchant and payment validation, invoices (details,
// document address, archive, scheduling) and check-out. Every operation wants a known request
// token ("tokenID" in the body or the "Authorization" header), else it answers 1003.
//
// The world (the README's demo world):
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
// Any other request id the service is asked about is a pending request of Tovan Kaffebar.
//
// Every approve (requests, checkouts, invoices, mini store, terminal, in-app, direct) follows
// the card rule of payments to persons (OperatorWorld::cardPaymentNeedsSecureValidation): a
// payment it asks the check for is held and the answer names the 3-D Secure page
// (secureValidationPageUrl); the authenticate pays a held payment when the check passed and
// answers kSecureValidationFailed otherwise, leaving it pending. An authenticate of a payment
// that is not held answers kPaymentNotPending.
//
// "v2/merchant/transaction/due" answers a session with the payments that wait for the user:
// the requests and checkouts while pending, the invoices also while expired or scheduled, each
// with its merchant ("saleUnitType" 1 shop, 5 web shop, 6 invoice issuer); "totalRequestCount"
// counts the pending ones. A client without a session gets the list's fixed rows
// (duePaymentsFiller, service/ListRoutes.h); the same holds for the two lists below.
//
// "v2/merchant/transaction/latest" answers a session with what the user paid in this run,
// newest first, then 40 paid purchases of the world's history ("transactions", each with its
// "transactionInfo" and "merchantInfo"). "saleUnit/searchWithLocation" answers a session with
// the world's merchants whose name or serial holds "searchString", nearest first with their
// "distance" in metres when "locationInfo" holds a position. Minibutikken's shop is the page
// "pages/ministore" (a fresh order each time, whose "Buy" link goes to its redirect address
// "pages/ministore/paid" with "transactionId"); its orders carry their receipt page
// "pages/ministore/receipt" as "zudodedReceiptUrl".
void installMerchantRoutes(LocalService& service);

// The in-app merchant: the app id and identifier it validates with and its fallback URL.
inline constexpr const char* kInAppMerchantSerial = "A205";
inline constexpr const char* kInAppMerchantAppId = "appbutikken";
inline constexpr const char* kInAppMerchantAppIdentifier = "no.appbutikken.shop";
inline constexpr const char* kInAppMerchantFallbackUrl = "https://appbutikken.example/paid";

// Result codes of the merchant operations.
inline constexpr int kMerchantUnknown = 8107;        // no such (in-app) merchant
inline constexpr int kPaymentNotPending = 1024;      // no such pending payment, or a required id missing
inline constexpr int kAmountAboveMerchantLimit = 6001;  // an in-app amount above 50 000 kr
inline constexpr int kAlreadyCheckedOut = 7012;         // a check-out of a purchase already checked out

}  // namespace tovan::service
