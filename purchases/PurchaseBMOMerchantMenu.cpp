#include "core/store/HXDBDataBaseCache.h"
#include "core/store/HXDBFunctions.h"
#include "merchant/P2BMerchantInfo.h"
#include "purchases/PurchaseBMO.h"

namespace tovan {

PurchaseBMO::MerchantList PurchaseBMO::merchantsOfPurchases() const {
    MerchantList merchants;
    for (const auto& purchase : allPurchaseArray) {
        if (!purchase.is_object()) continue;
        auto it = purchase.find("merchant");
        if (it == purchase.end() || !it->is_object()) continue;
        merchants.push_back(P2BMerchantInfo::merchantFromJson(*it));
    }
    return merchants;
}

void PurchaseBMO::insertMerchantsWithCompletionHandler(const MerchantList& merchants,
                                                       std::function<void(bool)> completion) {
    std::vector<HXSQLQuery> queries;
    queries.emplace_back("DELETE FROM Latest_Transaction_Merchant_Table;");
    for (const auto& merchant : merchants) {
        if (!merchant) continue;
        const auto id = merchant->saleUnitId;
        queries.emplace_back("INSERT INTO Image_Table(image_id, image_update_date) VALUES(?1, ?2);",
                             HXSQLQuery::Parameters{std::to_string(merchant->merchantImage.logoId),
                                                    merchant->merchantImage.updatedOn});
        queries.emplace_back(
            "INSERT OR IGNORE INTO Merchant_Table(sale_unit_id) VALUES(?1);", HXSQLQuery::Parameters{id});
        queries.emplace_back(
            "UPDATE Merchant_Table SET sale_unit_type = ?2, sale_unit_serial_number = ?3, sale_unit_name = ?4, "
            "merchant_subType = ?5, image_table_id = (SELECT max(pk_image_id) FROM Image_Table) WHERE sale_unit_id = ?1;",
            HXSQLQuery::Parameters{id, std::to_string(merchant->merchantType), merchant->serialNumber,
                                   merchant->saleUnitName, merchant->merchantSubtype()});
        queries.emplace_back(
            "INSERT INTO Latest_Transaction_Merchant_Table(merchant_id) SELECT pk_merchant_id FROM Merchant_Table "
            "WHERE sale_unit_id = ?1;",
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
    HXSQLQuery query(
        "SELECT m.sale_unit_id, m.sale_unit_name, m.sale_unit_serial_number, m.sale_unit_type, m.merchant_subType, "
        "i.image_id, i.image_update_date FROM Latest_Transaction_Merchant_Table l JOIN Merchant_Table m ON "
        "l.merchant_id = m.pk_merchant_id LEFT JOIN Image_Table i ON m.image_table_id = i.pk_image_id ORDER BY "
        "l.pk_latest_merchant_id;");
    HXDBFunctions::sharedDBFunctions().readFromTableExecutingQueryWithCompletion(
        std::move(query), [completion = std::move(completion)](std::optional<HXDBDataTable> table) {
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
