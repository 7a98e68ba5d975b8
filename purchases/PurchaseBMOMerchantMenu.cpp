#include <set>
#include <string>

#include "core/store/HXDBDataBaseCache.h"
#include "core/store/HXDBFunctions.h"
#include "merchant/P2BMerchantInfo.h"
#include "merchant/P2BTransactionBMO.h"
#include "purchases/PurchaseBMO.h"

namespace tovan {

namespace {

// The recently paid merchants joined to their rows and logos, newest first; rows written in
// one batch share their time, so the higher row id comes first among them.
constexpr const char* kRecentPaidMerchantsQuery =
    "SELECT * FROM Latest_Transaction_Merchant_Table INNER JOIN Merchant_Table ON "
    "Latest_Transaction_Merchant_Table.merchant_id = Merchant_Table.pk_merchant_id LEFT OUTER JOIN Image_Table ON "
    "Merchant_Table.image_table_id = Image_Table.pk_image_id ORDER BY "
    "Latest_Transaction_Merchant_Table.update_timestamp DESC, Latest_Transaction_Merchant_Table.pk_latest_merchant_id "
    "DESC;";

}  // namespace

PurchaseBMO::MerchantList PurchaseBMO::merchantsOfPurchases() const {
    MerchantList merchants;
    for (const auto& purchase : allPurchaseArray) {
        if (purchase && purchase->merchant) merchants.push_back(purchase->merchant);
    }
    return merchants;
}

PurchaseBMO::MerchantList PurchaseBMO::newestOfEachSaleUnit(const MerchantList& merchants) {
    MerchantList unique;
    std::set<std::string> seen;
    for (const auto& merchant : merchants) {
        if (!merchant) continue;
        if (seen.insert(merchant->saleUnitId.value_or("")).second) unique.push_back(merchant);
    }
    return unique;
}

void PurchaseBMO::insertMerchantsWithCompletionHandler(const MerchantList& given,
                                                       std::function<void(bool)> completion) {
    // A shop paid twice among the latest purchases is one recent merchant, at its newest place.
    const MerchantList merchants = newestOfEachSaleUnit(given);
    std::vector<HXSQLQuery> queries;
    queries.emplace_back("DELETE FROM Latest_Transaction_Merchant_Table;");
    std::set<std::string> logos;
    // Last element first: the first merchant gets the highest row id and reads back first.
    for (auto it = merchants.rbegin(); it != merchants.rend(); ++it) {
        const P2BMerchantInfo& merchant = **it;
        if (merchant.serialNumber.value_or("").empty()) continue;
        const std::string id = merchant.saleUnitId.value_or("");
        const std::string logoId = std::to_string(merchant.merchantImage.logoId);
        const std::string updatedOn = merchant.merchantImage.updatedOn.value_or("");
        const bool hasLogo = merchant.merchantImage.logoId != 0;
        if (merchant.merchantImage.logoId >= 1 && logos.insert(logoId + "\n" + updatedOn).second) {
            queries.emplace_back("INSERT INTO Image_Table(image_id, image_update_date) VALUES(?1, ?2);",
                                 HXSQLQuery::Parameters{logoId, updatedOn});
        }
        // A sale unit the store already holds keeps its row: the insert leaves it, the update
        // refreshes it.
        queries.emplace_back("INSERT OR IGNORE INTO Merchant_Table(sale_unit_id) VALUES(?1);",
                             HXSQLQuery::Parameters{id});
        queries.emplace_back(
            "UPDATE Merchant_Table SET sale_unit_serial_number = ?2, sale_unit_name = ?3, company_name = ?4, "
            "merchant_service_types = ?5, sale_unit_type = ?5, merchant_subType = ?6, image_table_id = (SELECT "
            "max(pk_image_id) FROM Image_Table WHERE image_id = ?7 AND image_update_date = ?8) WHERE sale_unit_id = ?1;",
            HXSQLQuery::Parameters{id, merchant.serialNumber.value_or(""), merchant.saleUnitName.value_or(""),
                                   merchant.companyName.value_or(""), std::to_string(merchant.merchantType),
                                   merchant.merchantSubtype(), hasLogo ? logoId : "-1", hasLogo ? updatedOn : "-1"});
        queries.emplace_back(
            "INSERT INTO Latest_Transaction_Merchant_Table(merchant_id, update_timestamp) SELECT pk_merchant_id, "
            "CURRENT_TIMESTAMP FROM Merchant_Table WHERE sale_unit_id = ?1;",
            HXSQLQuery::Parameters{id});
    }
    auto copy = std::make_shared<MerchantList>(merchants);
    // The database works on its own serial queue; the answer and the cache update come back
    // on the main thread.
    HXDBFunctions::sharedDBFunctions().executeDMQueriesWithCompletion(
        std::move(queries), [copy, completion = std::move(completion)](bool ok) {
            if (ok) HXDBDataBaseCache::sharedDBCache().latestPaidMerchantList = *copy;
            if (completion) completion(ok);
        });
}

void PurchaseBMO::fetchMerchantListForRecentTransactionWithCompletionHandler(
    std::function<void(std::optional<MerchantList>)> completion) {
    HXDBFunctions::sharedDBFunctions().readFromTableExecutingQueryWithCompletion(
        HXSQLQuery(kRecentPaidMerchantsQuery), [completion = std::move(completion)](std::optional<HXDBDataTable> table) {
            if (!table) {
                if (completion) completion(std::nullopt);
                return;
            }
            MerchantList merchants = P2BMerchantInfo::getMerchantListFromTable(*table);
            HXDBDataBaseCache::sharedDBCache().latestPaidMerchantList = merchants;
            if (completion) completion(std::move(merchants));
        });
}

}  // namespace tovan
