#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/net/Response.h"
#include "core/net/iSerializableProtocol.h"

namespace tovan {

class P2BMerchantInfo;
class P2BTransactionBMO;

// The user's latest purchases, a page at a time, each a merchant and the user's payment to it;
// and the local store of recently paid merchants behind the tab screens' menu strip.
class PurchaseBMO : public iSerializableProtocol, public std::enable_shared_from_this<PurchaseBMO> {
public:
    using ResponseBlock = std::function<void(std::shared_ptr<Response>)>;
    using Rows = std::vector<std::shared_ptr<P2BTransactionBMO>>;

    // The purchases of the page read last, in the service's order; replaced by each reply.
    Rows allPurchaseArray;
    // The row read last.
    std::shared_ptr<P2BTransactionBMO> purchaseInfo;
    // The same page as the service sent its rows (what the paging loader keeps).
    std::vector<plat::Json> pageRows;

    void refreshPurchaseListWithCompletionHandler(ResponseBlock completion);
    // Rows index to index + 10 (32-bit arithmetic).
    void loadPurchaseListFromIndexWithCompletionHandler(int64_t index, ResponseBlock completion);
    void loadPurchaseListFromIndexToIndexWithCompletionHandler(int64_t from, int64_t to, ResponseBlock completion);

    // --- the recent-merchant menu (PurchaseBMOMerchantMenu.cpp)
    using MerchantList = std::vector<std::shared_ptr<P2BMerchantInfo>>;
    // Stores the merchants, newest first, as the recently paid ones: a sale unit named twice
    // keeps its first (newest) place, merchants without a serial number are not stored. On
    // success the cache's recently paid list becomes the list without repeats. The block runs
    // on the main thread.
    void insertMerchantsWithCompletionHandler(const MerchantList& merchants, std::function<void(bool)> completion);
    // Reads the recently paid merchants (newest first), sets the cache's list to them and
    // passes them on (none when nothing can be read). The block runs on the main thread.
    void fetchMerchantListForRecentTransactionWithCompletionHandler(
        std::function<void(std::optional<MerchantList>)> completion);
    // The merchants of allPurchaseArray, in order.
    MerchantList merchantsOfPurchases() const;
    // The list with each sale unit once, at its first place.
    static MerchantList newestOfEachSaleUnit(const MerchantList& merchants);

    plat::Json readObject(const plat::Json& params) override;
    // Reads the reply's "transactions"; anything else leaves an empty page.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;
};

}  // namespace tovan
