#include "merchant/P2BMerchantInfo.h"

#include <iterator>

#include "core/net/ServiceValueConverter.h"
#include "core/store/HXDBDataBaseCache.h"
#include "core/store/HXDBFunctions.h"
#include "platform/base/LooseValue.h"

namespace tovan {

namespace {

// The subtypes' texts, indexed by subtype.
constexpr const char* kSubTypeTexts[] = {"P2B", "MINISTORE", "P2B_MINISTORE"};

bool present(const plat::Json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && !it->is_null();
}

}  // namespace

std::string P2BMerchantInfo::fetchUniqueId() const { return saleUnitId.value_or(""); }

void P2BMerchantInfo::MerchantImage::updateLogoUrlPath() {
    std::string stamp;
    for (char c : updatedOn.value_or("(null)")) {
        if (c != ' ' && c != ':' && c != '-' && c != '.') stamp += c;
    }
    logoUrl = std::to_string(logoId) + "/" + stamp;
}

std::string P2BMerchantInfo::merchantSubtype() const {
    if (merchantSubType < 0 || merchantSubType >= std::ssize(kSubTypeTexts)) return "";
    return kSubTypeTexts[merchantSubType];
}

std::optional<int64_t> P2BMerchantInfo::subTypeFromText(const std::string& text) {
    for (int64_t subType = 0; subType < std::ssize(kSubTypeTexts); ++subType) {
        if (text == kSubTypeTexts[subType]) return subType;
    }
    return std::nullopt;
}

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
    auto text = [&json](const char* key) { return plat::loose::nullSafeMember(json, key); };
    if (present(json, "saleUnitId")) saleUnitId = text("saleUnitId");
    if (present(json, "serialNumber")) serialNumber = text("serialNumber");
    if (present(json, "saleUnitName")) saleUnitName = text("saleUnitName");
    if (present(json, "saleUnitType")) {
        saleUnitType = text("saleUnitType");
        assignMerchantType();
    }
    if (present(json, "companyName")) companyName = text("companyName");
    if (present(json, "status")) status = getAccountStatus(json["status"]);
    if (auto it = json.find("imageLogo"); it != json.end() && it->is_object()) {
        merchantImage = MerchantImage{};
        if (present(*it, "logoId")) merchantImage.logoId = plat::loose::integerValue(plat::loose::nullSafeMember(*it, "logoId"));
        if (present(*it, "updatedOn")) merchantImage.updatedOn = plat::loose::nullSafeMember(*it, "updatedOn");
        merchantImage.updateLogoUrlPath();
    }
    if (present(json, "storeURL")) storeURL = text("storeURL");
    if (present(json, "redirectionURL")) redirectionURL = text("redirectionURL");
    if (present(json, "subType")) {
        if (auto subType = subTypeFromText(text("subType"))) merchantSubType = *subType;
    }
}

std::shared_ptr<P2BMerchantInfo> P2BMerchantInfo::merchantFromJson(const plat::Json& json) {
    auto merchant = std::make_shared<P2BMerchantInfo>();
    merchant->writeToObjectWithParams(json, nullptr);
    return merchant;
}

void P2BMerchantInfo::insertSelectedMerchantToDatabaseForMerchantOperationTypeWithCompletionHandler(
    uint64_t operationType, std::function<void(bool ok)> completion) {
    using Parameters = HXSQLQuery::Parameters;
    std::vector<HXSQLQuery> queries;
    Parameters merchantValues{saleUnitId,
                              serialNumber,
                              saleUnitName,
                              companyName,
                              std::to_string(merchantType),
                              redirectionURL.value_or(""),
                              storeURL.value_or(""),
                              merchantSubtype()};
    // Without a logo the merchant row holds no picture reference, so no picture row is written.
    std::string imageColumn, imageValue;
    if (merchantImage.logoId >= 1) {
        const std::string logoId = std::to_string(merchantImage.logoId);
        queries.emplace_back(
            "INSERT or REPLACE INTO Image_Table (pk_image_id,image_id,image_update_date)     VALUES (coalesce ((SELECT "
            "pk_image_id FROM Image_Table WHERE image_id = ?1),(SELECT max(pk_image_id) from Image_Table )+1),?1,?2)",
            Parameters{logoId, merchantImage.updatedOn});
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
    if (operationType == 0 || operationType == 1) {
        const std::string table = operationType == 1 ? "Latest_Transaction_Merchant_Table" : "Latest_Searched_Merchant_Table";
        queries.emplace_back(
            "INSERT or REPLACE INTO " + table + " (pk_latest_merchant_id,merchant_id, update_timestamp) VALUES "
            "(coalesce ((SELECT pk_latest_merchant_id FROM " + table + " WHERE merchant_id = (SELECT pk_merchant_id "
            "from Merchant_Table WHERE sale_unit_id=?1)),(SELECT max(pk_latest_merchant_id) from " + table + ")+1),"
            "(SELECT pk_merchant_id from Merchant_Table WHERE sale_unit_id=?1), CURRENT_TIMESTAMP)",
            Parameters{saleUnitId});
        queries.emplace_back("DELETE FROM " + table + " WHERE pk_latest_merchant_id NOT IN (SELECT "
                             "pk_latest_merchant_id FROM " + table + " order by update_timestamp DESC limit 20)");
        // A merchant stays while either recent list holds it.
        queries.emplace_back(
            "DELETE FROM Merchant_Table WHERE pk_merchant_id NOT IN (SELECT merchant_id FROM "
            "Latest_Searched_Merchant_Table WHERE merchant_id IS NOT NULL) AND pk_merchant_id NOT IN (SELECT "
            "merchant_id FROM Latest_Transaction_Merchant_Table WHERE merchant_id IS NOT NULL)");
    }
    // Rows without a picture hold NULL, which would make NOT IN match nothing and keep every
    // picture row for ever.
    queries.emplace_back(
        "DELETE FROM Image_Table WHERE pk_image_id NOT IN (SELECT image_table_id FROM User_Table WHERE "
        "image_table_id IS NOT NULL UNION SELECT image_table_id FROM Merchant_Table WHERE image_table_id IS NOT NULL)");
    auto self = shared_from_this();
    HXDBFunctions::sharedDBFunctions().executeDMQueriesWithCompletion(
        std::move(queries), [self, operationType, completion = std::move(completion)](bool ok) {
            if (ok && operationType == 1) HXDBDataBaseCache::sharedDBCache().insertOrUpdatePaidMerchantListWithMerchatInfo(self);
            if (ok && operationType == 0) HXDBDataBaseCache::sharedDBCache().insertOrUpdateSearchedMerchantListWithMerchatInfo(self);
            if (completion) completion(ok);
        });
}

}  // namespace tovan
