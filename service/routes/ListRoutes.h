#pragma once
#include <cstdint>

#include "platform/base/Types.h"
#include "service/LocalService.h"

namespace tovan::service {

// Paged lists with fixed contents, each answering the window from its start index to its end
// index (both included) of:
//   "v2/merchant/transaction/latest"   kPurchaseCount purchases ("transactions")
//   "v2/merchant/transaction"          kSaleUnitTransactionCount transactions of any sale unit,
//                                      20 to a "transactionMonth"
//   "v2/merchant/transaction/due"      kDuePaymentCount payments, with "totalRequestCount"
//   "v2/merchant/transaction/archive"  kArchivedPaymentCount payments, without a count
//   "chatV01/getAllRecentMessagesV01"  kLatestPeopleCount rows ("users", "total", "totalUnreadCount" 2)
//   "chatV02/getMessagesByUserV02"     kUserHistoryCount chat messages ("messages"), 8 a day
//   "saleUnit/searchWithLocation"      kMerchantCount sale units "Merchant <n>" (id 100 + n, serial
//                                      "S<n>", a mini store when n is even) whose name or serial
//                                      holds the "searchString"; the result is the list itself
// A paging test installs them as its own routes with RouteAccess::Open, so that they answer
// any caller.
void installListRoutes(LocalService& service, RouteAccess access = RouteAccess::AfterLogin);

// The rows a list request asks for, both included.
struct ListWindow {
    int64_t from = 0;
    int64_t to = 0;
};
// From "pageInfo" or from the body's top level; an end of 0 or none means start + 10.
ListWindow windowOf(const plat::Json& body);

// The fixed rows of the lists above. The service's own routes replace all but the archive: a
// session is answered from the world's ledger (service/routes/P2PRoutes.h) and merchants
// (service/routes/MerchantRoutes.h), and a request without one is 1003 there as everywhere after the
// login. The archive answers its fixed rows to every session; the others answer them only where
// a test installs them itself (installListRoutes with RouteAccess::Open, or one filler as its
// own route), such as the paging fixtures.
Reply latestPeopleFiller(const Request& request);
Reply userHistoryFiller(const Request& request);
// The due list ("D0" and on), the purchase list ("P0" and on) and the merchant search
// ("Merchant <n>").
Reply duePaymentsFiller(const Request& request);
Reply purchasesFiller(const Request& request);
Reply merchantSearchFiller(const Request& request);
Reply saleUnitHistoryFiller(const Request& request);

inline constexpr int64_t kPurchaseCount = 25;
inline constexpr int64_t kSaleUnitTransactionCount = 60;
inline constexpr int64_t kDuePaymentCount = 12;
inline constexpr int64_t kArchivedPaymentCount = 12;
inline constexpr int64_t kLatestPeopleCount = 15;
inline constexpr int64_t kUserHistoryCount = 40;
inline constexpr int64_t kMerchantCount = 30;

}  // namespace tovan::service
