/*
 * Moves a merchant record between the service's JSON, the phone's database and the in-memory
 * recent lists. JSON fills only the fields it carries, so a record can be updated in part. Storing
 * builds an ordered batch of SQL statements, runs it, and touches the in-memory lists only when
 * the batch succeeded. Reading back turns table rows into new records that hold fewer fields than
 * the JSON gives.
 */
#include "merchant/P2BMerchantInfo.h"

#include <iterator>

#include "core/net/ServiceValueConverter.h"
#include "core/store/HXDBDataBaseCache.h"
#include "core/store/HXDBDataTable.h"
#include "core/store/HXDBFunctions.h"
#include "platform/base/LooseValue.h"

namespace tovan {

namespace {

// The subtypes' texts, indexed by subtype.
constexpr const char* kSubTypeTexts[] = {"P2B", "MINISTORE", "P2B_MINISTORE"};

// Treats a missing key and a JSON null alike. The pointer refers into the given JSON, so it must
// not be kept longer than that object.
const plat::Json* present(const plat::Json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && !it->is_null() ? &*it : nullptr;
}

// "address1, address2, postalCode city", leaving out the empty parts.
std::string composeAddress(const plat::Json& address) {
    auto part = [&address](const char* key) { return plat::loose::nullSafeMember(address, key); };
    const std::string address1 = part("address1"), address2 = part("address2"), city = part("city"),
                      postalCode = part("postalCode");
    // Each part brings its own separator, so an empty one leaves no gap: "Storgata 1", no
    // address2, "0150" and "Oslo" give "Storgata 1, 0150 Oslo".
    std::string line;
    if (!address1.empty()) line += address1 + ", ";
    if (!address2.empty()) line += address2 + ", ";
    if (!postalCode.empty()) line += postalCode + " ";
    if (!city.empty()) line += city;
    return line;
}

}  // namespace

std::string P2BMerchantInfo::fetchUniqueId() const { return saleUnitId.value_or(""); }

std::string P2BMerchantInfo::merchantSubtype() const {
    // A subtype past the end of the table, such as 3, gives an empty text instead of reading
    // outside the array.
    if (merchantSubType >= std::size(kSubTypeTexts)) return "";
    return kSubTypeTexts[merchantSubType];
}

// The inverse of merchantSubtype(). The match is exact, including letter case, and an unknown text
// gives no value so that each caller picks its own fallback.
std::optional<uint64_t> P2BMerchantInfo::subTypeFromText(const std::string& text) {
    for (uint64_t subType = 0; subType < std::size(kSubTypeTexts); ++subType) {
        if (text == kSubTypeTexts[subType]) return subType;
    }
    return std::nullopt;
}

// Only service type 2 changes its number, to 3; types 1, 4, 5 and 6 map to themselves.
void P2BMerchantInfo::assignMerchantType() {
    switch (plat::loose::integerValue(saleUnitType.value_or(""))) {
        case 1: merchantType = 1; break;
        case 2: merchantType = 3; break;
        case 4: merchantType = 4; break;
        case 5: merchantType = 5; break;
        case 6: merchantType = 6; break;
        default: break;  // 3 and values outside 1 to 6 leave the type as it was
    }
}

plat::Json P2BMerchantInfo::readObject(const plat::Json&) { return plat::Json::object(); }

void P2BMerchantInfo::writeToObjectWithParams(const plat::Json& json, const plat::Json&) {
    if (!json.is_object()) return;
    auto text = [](const plat::Json* value) { return plat::loose::nullSafe(value); };
    if (auto* v = present(json, "saleUnitId")) saleUnitId = text(v);
    if (auto* v = present(json, "serialNumber")) serialNumber = text(v);
    if (auto* v = present(json, "saleUnitName")) saleUnitName = text(v);
    if (auto* v = present(json, "saleUnitType")) {
        saleUnitType = text(v);
        assignMerchantType();
    }
    if (auto* v = present(json, "companyName")) companyName = text(v);
    // The value is turned into text first, so getAccountStatus receives a JSON string whether the
    // service sent a number or a string.
    if (auto* v = present(json, "status")) status = getAccountStatus(plat::Json(plat::loose::textOf(*v)));
    if (auto* v = present(json, "imageLogo")) {
        // Starting from an empty image keeps the old logo's id or date from surviving when the new
        // logo object lacks them.
        merchantImage = P2PImage{};
        merchantImage.writeToObjectWithParams(*v, nullptr);
    }
    if (auto* v = present(json, "canCheckout")) canCheckout = plat::loose::boolValue(plat::loose::textOf(*v));
    if (auto* v = present(json, "pendingRequestCount")) {
        pendingRequestCount = plat::loose::integerValue(plat::loose::textOf(*v));
    }
    if (auto* v = present(json, "merchantWebsite")) merchantWebsite = text(v);
    if (auto* v = present(json, "orgNumber")) merchantOrganisationNumber = text(v);
    // An address that is not an object is ignored and the earlier address stays.
    if (auto* v = present(json, "address"); v && v->is_object()) merchantAddress = composeAddress(*v);
    if (auto* v = present(json, "storeURL")) storeURL = text(v);
    if (auto* v = present(json, "redirectionURL")) redirectionURL = text(v);
    if (auto* v = present(json, "subType")) {
        // An unknown subtype text keeps the current subtype, unlike a database row, where it falls
        // back to 0.
        if (auto subType = subTypeFromText(text(v))) merchantSubType = *subType;
    }
}

// Never returns null: JSON that is not an object gives a record with its default values.
std::shared_ptr<P2BMerchantInfo> P2BMerchantInfo::merchantFromJson(const plat::Json& json) {
    auto merchant = std::make_shared<P2BMerchantInfo>();
    merchant->writeToObjectWithParams(json, nullptr);
    return merchant;
}

// The order of the statements matters. The merchant insert looks up the key of the image row
// written before it, and the recent-list insert looks up the merchant's key. The coalesce in each
// insert reuses the key of an existing row, so references to it stay valid; otherwise it takes the
// highest key plus one, for example 8 after 7.
std::vector<HXSQLQuery> P2BMerchantInfo::queriesForMerchantOperationType(uint64_t operationType) const {
    using Parameters = HXSQLQuery::Parameters;
    std::vector<HXSQLQuery> queries;
    const bool hasLogo = merchantImage.logoId >= 1;
    const std::string logoId = hasLogo ? std::to_string(merchantImage.logoId) : std::string();
    queries.emplace_back(
        "INSERT or REPLACE INTO Image_Table (pk_image_id,image_id,image_update_date)     VALUES (coalesce ((SELECT "
        "pk_image_id FROM Image_Table WHERE image_id = ?1),(SELECT max(pk_image_id) from Image_Table )+1),?1,?2)",
        Parameters{logoId, merchantImage.updatedOn});
    // The position in this list is the parameter number in the SQL: saleUnitId is ?1, used both
    // for the lookup and as a value, and the subtype text is ?8. Inserting a value in the middle
    // would shift all the later ones.
    Parameters merchantValues{saleUnitId,
                              serialNumber,
                              saleUnitName,
                              companyName,
                              std::to_string(merchantType),
                              redirectionURL.value_or(""),
                              storeURL.value_or(""),
                              merchantSubtype()};
    std::string imageColumn, imageValue;
    // With a logo, its id and date become ?9 and ?10 and find the image row just written. Without
    // one the column is left out, so a replaced merchant row loses its earlier image link.
    if (hasLogo) {
        merchantValues.push_back(logoId);
        merchantValues.push_back(merchantImage.updatedOn);
        imageColumn = ", image_table_id";
        imageValue = ", (SELECT pk_image_id FROM  Image_Table WHERE  image_id=?9 AND image_update_date=?10)";
    }
    queries.emplace_back(
        "INSERT or REPLACE INTO Merchant_Table (pk_merchant_id,sale_unit_serial_number, sale_unit_name, "
        "company_name, sale_unit_id, merchant_service_types,ministore_redirection_url,mini_store_url,"
        "merchant_subType" + imageColumn + ") VALUES (coalesce ((SELECT pk_merchant_id FROM Merchant_Table WHERE "
        "sale_unit_id = ?1),(SELECT max(pk_merchant_id) from Merchant_Table)+1),?2, ?3, ?4, ?1, ?5, ?6, ?7, ?8" +
            imageValue + ")",
        std::move(merchantValues));
    // Operation 1 records a paid merchant and 0 a searched one; other values store the merchant
    // without touching a recent list. The trimming comes before the merchant cleanup, so a
    // merchant pushed out as the 21st is deleted in the same batch unless the other list holds it.
    // The cleanup skips NULL ids because a single NULL inside NOT IN would keep it from deleting
    // anything.
    if (operationType == 0 || operationType == 1) {
        const std::string table = operationType == 1 ? "Latest_Transaction_Merchant_Table" : "Latest_Searched_Merchant_Table";
        queries.emplace_back(
            "INSERT or REPLACE INTO " + table + " (pk_latest_merchant_id,merchant_id, update_timestamp) VALUES "
            "(coalesce ((SELECT pk_latest_merchant_id FROM " + table + " WHERE merchant_id = (SELECT pk_merchant_id "
            "from Merchant_Table WHERE sale_unit_id=?1)),(SELECT max(pk_latest_merchant_id) from " + table + ")+1),"
            "(SELECT pk_merchant_id from Merchant_Table WHERE sale_unit_id=?1), CURRENT_TIMESTAMP)",
            Parameters{saleUnitId});
        // The 20 newest stay; of merchants stored within the same second the later row wins.
        queries.emplace_back("DELETE FROM " + table + " WHERE pk_latest_merchant_id NOT IN (SELECT "
                             "pk_latest_merchant_id FROM " + table +
                             " order by update_timestamp DESC, pk_latest_merchant_id DESC limit 20)");
        // A merchant stays while either recent list holds it.
        queries.emplace_back(
            "DELETE FROM Merchant_Table WHERE pk_merchant_id NOT IN (SELECT merchant_id FROM "
            "Latest_Searched_Merchant_Table WHERE merchant_id IS NOT NULL) AND pk_merchant_id NOT IN (SELECT "
            "merchant_id FROM Latest_Transaction_Merchant_Table WHERE merchant_id IS NOT NULL)");
    }
    // Comes last because the statements above can leave images that no merchant refers to any
    // more.
    queries.push_back(HXDBFunctions::deleteUnusedImagesQuery());
    return queries;
}

void P2BMerchantInfo::insertSelectedMerchantToDatabaseForMerchantOperationTypeWithCompletionHandler(
    uint64_t operationType, const std::function<void(bool ok)>& completion) {
    const bool ok = HXDBFunctions::sharedDBFunctions().executeDMQueries(queriesForMerchantOperationType(operationType));
    // The lists hold the record itself; a record nobody shares cannot be listed.
    auto& cache = HXDBDataBaseCache::sharedDBCache();
    // lock() gives null for a record not owned by a shared_ptr, where shared_from_this() would
    // throw. The completion still reports the database result in that case.
    if (auto self = weak_from_this().lock(); ok && self) {
        if (operationType == 1) cache.insertOrUpdatePaidMerchantListWithMerchatInfo(self);
        if (operationType == 0) cache.insertOrUpdateSearchedMerchantListWithMerchatInfo(self);
    }
    if (completion) completion(ok);
}

// The row has to come from a query that joins the merchant with its image, because the image id
// and date are columns of Image_Table.
std::shared_ptr<P2BMerchantInfo> P2BMerchantInfo::getMerchantForRowFromTable(long row, const HXDBDataTable& table) {
    auto text = [&](const char* column) { return table.getStringForRowAndForColumnName(row, column); };
    auto merchant = std::make_shared<P2BMerchantInfo>();
    merchant->serialNumber = text("sale_unit_serial_number");
    merchant->saleUnitName = text("sale_unit_name");
    merchant->companyName = text("company_name");
    merchant->saleUnitId = text("sale_unit_id");
    merchant->merchantImage.logoId = plat::loose::integerValue(text("image_id").value_or(""));
    merchant->merchantImage.updatedOn = text("image_update_date");
    merchant->merchantImage.updateLogoUrlPath();
    merchant->merchantType = 1;
    // A missing or unknown subtype text is read as 0, which is "P2B".
    merchant->merchantSubType = subTypeFromText(text("merchant_subType").value_or("")).value_or(0);
    return merchant;
}

std::vector<std::shared_ptr<P2BMerchantInfo>> P2BMerchantInfo::getMerchantListFromTable(const HXDBDataTable& table) {
    std::vector<std::shared_ptr<P2BMerchantInfo>> merchants;
    // The records keep the order of the table's rows, and an empty table gives an empty list.
    for (long row = 0; row < table.rowCount(); ++row) merchants.push_back(getMerchantForRowFromTable(row, table));
    return merchants;
}

}  // namespace tovan
