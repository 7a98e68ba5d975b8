/*
 * Requests the user's purchases page by page and turns each reply into objects. The three load
 * methods narrow down to one request, and writeToObjectWithParams then replaces the previous page
 * with the reply's rows, both raw and decoded.
 */
#include "purchases/PurchaseBMO.h"

#include "core/net/detail/PagedListRequest.h"
#include "merchant/P2BTransactionBMO.h"

namespace tovan {

void PurchaseBMO::refreshPurchaseListWithCompletionHandler(ResponseBlock completion) {
    loadPurchaseListFromIndexWithCompletionHandler(0, std::move(completion));
}

void PurchaseBMO::loadPurchaseListFromIndexWithCompletionHandler(int64_t index, ResponseBlock completion) {
    // Narrowed to 32 bits first; the unsigned 10u then makes the sum wrap instead of overflowing a
    // signed int. Index 20 asks for 20 to 30.
    const int32_t from = static_cast<int32_t>(index);
    loadPurchaseListFromIndexToIndexWithCompletionHandler(from, static_cast<int32_t>(from + 10u), std::move(completion));
}

void PurchaseBMO::loadPurchaseListFromIndexToIndexWithCompletionHandler(int64_t from, int64_t to,
                                                                       ResponseBlock completion) {
    plat::Json page = {{"startIndex", from}};
    // An end of 0 means no upper limit is sent, only the start.
    if (to != 0) page["endIndex"] = to;
    // shared_from_this requires this object to be owned by a shared_ptr.
    detail::postListPage(detail::ListService::PersonToBusiness, "PURCHASE_LIST_URL", {{"pageInfo", page}}, true,
                         shared_from_this(), std::move(completion));
}

plat::Json PurchaseBMO::readObject(const plat::Json&) { return plat::Json::object(); }

void PurchaseBMO::writeToObjectWithParams(const plat::Json& json, const plat::Json&) {
    allPurchaseArray.clear();
    pageRows = detail::rowsOf(json, "transactions");
    for (const auto& row : pageRows) {
        // A new object for each row, because the array keeps pointers: reusing one would make all
        // entries show the last row.
        purchaseInfo = std::make_shared<P2BTransactionBMO>();
        purchaseInfo->writeToObjectWithParams(row, nullptr);
        allPurchaseArray.push_back(purchaseInfo);
    }
}

}  // namespace tovan
