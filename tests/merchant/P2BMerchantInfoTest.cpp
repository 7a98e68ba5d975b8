#include <gtest/gtest.h>

#include "core/store/HXDBDataBaseCache.h"
#include "core/store/HXDBFunctions.h"
#include "merchant/P2BMerchantInfo.h"
#include "tests/support/LocalService.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

TEST(P2BMerchantInfoTest, FillsFromASaleUnitObjectAndLeavesWhatIsAbsentOrNull) {
    struct Case {
        const char* name;
        plat::Json json;
        int64_t type;
        int64_t subType;
        std::string logoUrl;
    };
    const Case cases[] = {
        {"plain merchant", {{"saleUnitType", "1"}, {"subType", "P2B"}}, 1, 0, ""},
        {"in-app merchant", {{"saleUnitType", 2}, {"subType", "MINISTORE"}}, 3, 1, ""},
        {"type 3 keeps the type", {{"saleUnitType", "3"}, {"subType", "P2B_MINISTORE"}}, 9, 2, ""},
        {"unknown subtype keeps it", {{"saleUnitType", "7"}, {"subType", "SHOP"}}, 9, 5, ""},
        {"logo", {{"imageLogo", {{"logoId", "42"}, {"updatedOn", "2026-12-01 10:15:30.5"}}}}, 9, 5,
         "42/202612011015305"},
        {"logo without a time", {{"imageLogo", {{"logoId", 7}}}}, 9, 5, "7/(null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P2BMerchantInfo merchant;
        merchant.saleUnitName = "Kiosken";
        merchant.merchantType = 9;
        merchant.merchantSubType = 5;
        plat::Json json = c.json;
        json["saleUnitName"] = nullptr;
        json["saleUnitId"] = "100";
        merchant.writeToObjectWithParams(json, nullptr);
        EXPECT_EQ(merchant.saleUnitId, "100");
        EXPECT_EQ(merchant.saleUnitName, "Kiosken");
        EXPECT_EQ(merchant.merchantType, c.type);
        EXPECT_EQ(merchant.merchantSubType, c.subType);
        EXPECT_EQ(merchant.merchantImage.logoUrl, c.logoUrl);
    }
    P2BMerchantInfo merchant;
    merchant.writeToObjectWithParams(plat::Json::array({1, 2}), nullptr);  // not an object: nothing read
    EXPECT_FALSE(merchant.saleUnitId);
}

class MerchantStoreTest : public test::TovanTest {
protected:
    static std::shared_ptr<P2BMerchantInfo> merchant(const std::string& id, const std::string& name, int64_t logo) {
        auto m = std::make_shared<P2BMerchantInfo>();
        m->saleUnitId = id;
        m->saleUnitName = name;
        m->serialNumber = "S" + id;
        m->merchantType = 1;
        m->merchantSubType = 1;
        m->merchantImage.logoId = logo;
        m->merchantImage.updatedOn = "2026-12-01";
        m->merchantImage.updateLogoUrlPath();
        return m;
    }
    static bool store(const std::shared_ptr<P2BMerchantInfo>& m, uint64_t operation) {
        std::optional<bool> result;
        m->insertSelectedMerchantToDatabaseForMerchantOperationTypeWithCompletionHandler(operation,
                                                                                        [&](bool ok) { result = ok; });
        EXPECT_TRUE(test::runMainUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    }
    static int64_t count(const std::string& sql) {
        auto table = HXDBFunctions::sharedDBFunctions().readFromTableExecutingQuery(sql);
        return table ? table->rowCount() : -1;
    }
};

TEST_F(MerchantStoreTest, PaidSearchedAndRefreshedMerchantsKeepOneRowEach) {
    auto& cache = HXDBDataBaseCache::sharedDBCache();
    ASSERT_TRUE(store(merchant("100", "Bakeriet", 5), 1));
    ASSERT_TRUE(store(merchant("200", "Kiosken", 0), 0));
    EXPECT_EQ(count("SELECT * FROM Latest_Transaction_Merchant_Table"), 1);
    EXPECT_EQ(count("SELECT * FROM Latest_Searched_Merchant_Table"), 1);
    ASSERT_TRUE(cache.latestPaidMerchantList && cache.latestSearchedMerchantList);
    EXPECT_EQ(cache.latestPaidMerchantList->front()->getMenuTitle(), "Bakeriet");
    EXPECT_EQ(cache.latestSearchedMerchantList->front()->getMenuTitle(), "Kiosken");

    // A refresh rewrites the merchant's own row, adds no list entry and leaves the cache lists.
    ASSERT_TRUE(store(merchant("100", "Bakeriet AS", 5), 2));
    EXPECT_EQ(count("SELECT * FROM Merchant_Table"), 2);
    EXPECT_EQ(count("SELECT * FROM Merchant_Table WHERE sale_unit_name = 'Bakeriet AS' AND merchant_subType = "
                    "'MINISTORE' AND image_table_id IS NOT NULL"),
              1);
    EXPECT_EQ(count("SELECT * FROM Latest_Transaction_Merchant_Table"), 1);
    EXPECT_EQ(count("SELECT * FROM Image_Table WHERE image_id = '5'"), 1);
    EXPECT_EQ(cache.latestPaidMerchantList->size(), 1u);
    EXPECT_EQ(cache.latestPaidMerchantList->front()->getMenuTitle(), "Bakeriet");

    // A merchant in neither list does not outlive the next paid or searched store.
    ASSERT_TRUE(store(merchant("300", "Kafeen", 0), 2));
    EXPECT_EQ(count("SELECT * FROM Merchant_Table"), 3);
    ASSERT_TRUE(store(merchant("200", "Kiosken", 0), 0));
    EXPECT_EQ(count("SELECT * FROM Merchant_Table WHERE sale_unit_id = '300'"), 0);
    // Merchants without a logo leave no picture row behind; the logo still in use stays.
    EXPECT_EQ(count("SELECT * FROM Image_Table"), 1);
}

}  // namespace
}  // namespace tovan
