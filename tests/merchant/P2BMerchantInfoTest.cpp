/*
 * Checks how a merchant record is filled from the service's JSON, and how records are stored,
 * trimmed and read back through the local database. The plain tests work on JSON in memory. The
 * store tests go through one insert call whose operation number decides the effect: 1 enters the
 * merchant in the paid list, 0 in the searched list, and 2 only rewrites the merchant's own row.
 * Results are compared in the tables and in the shared cache's two lists. The order of the stores
 * matters, since it decides which entries are newest and which are dropped.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "core/store/HXDBDataBaseCache.h"
#include "core/store/HXDBFunctions.h"
#include "merchant/P2BMerchantInfo.h"
#include "tests/support/RecentMerchants.h"
#include "tests/support/RecentPeople.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::Json;

TEST(P2BMerchantInfoTest, FillsFromASaleUnitObjectAndLeavesWhatIsAbsentOrNull) {
    struct Case {
        const char* name;
        plat::Json json;
        // The service's sale unit type is translated, not copied: 1 stays 1, 2 becomes 3 and 6
        // stays 6, given as text or as a number. With 3, with 7 or with no type at all, the record
        // keeps the 9 it was given beforehand.
        int32_t type;
        // "P2B" becomes 0, "MINISTORE" 1 and "P2B_MINISTORE" 2. An unknown name such as "SHOP", or
        // none, leaves the preset 5.
        uint64_t subType;
        // The logo's ID, a slash and its time without separators: 42 and "2026-12-01 10:15:30.5"
        // give "42/202612011015305". A missing time appears as the text "(null)", and an ID that
        // is an array counts as 0.
        std::string logoUrl;
    };
    const Case cases[] = {
        {"plain merchant", {{"saleUnitType", "1"}, {"subType", "P2B"}}, 1, 0, ""},
        {"in-app merchant", {{"saleUnitType", 2}, {"subType", "MINISTORE"}}, 3, 1, ""},
        {"type 3 keeps the type", {{"saleUnitType", "3"}, {"subType", "P2B_MINISTORE"}}, 9, 2, ""},
        {"unknown subtype keeps it", {{"saleUnitType", "7"}, {"subType", "SHOP"}}, 9, 5, ""},
        {"types 4 to 6", {{"saleUnitType", "6"}}, 6, 5, ""},
        {"logo", {{"imageLogo", {{"logoId", "42"}, {"updatedOn", "2026-12-01 10:15:30.5"}}}}, 9, 5,
         "42/202612011015305"},
        {"logo without a time", {{"imageLogo", {{"logoId", 7}}}}, 9, 5, "7/(null)"},
        {"logo of the wrong kinds", {{"imageLogo", {{"logoId", {1, 2}}, {"updatedOn", 20261201}}}}, 9, 5,
         "0/20261201"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P2BMerchantInfo merchant;
        merchant.saleUnitName = "Kiosken";
        // Values that no case's JSON produces, so an expected 9 or 5 shows that the field was left
        // alone.
        merchant.merchantType = 9;
        merchant.merchantSubType = 5;
        // The case table is const, so the members common to all cases are added to a copy.
        plat::Json json = c.json;
        // A null member must leave the name set above, just as an absent one would.
        json["saleUnitName"] = nullptr;
        // Present in each case to show that the object was read even where the other fields keep
        // their values.
        json["saleUnitId"] = "100";
        merchant.writeToObjectWithParams(json, nullptr);
        EXPECT_EQ(merchant.saleUnitId, "100");
        EXPECT_EQ(merchant.saleUnitName, "Kiosken");
        EXPECT_EQ(merchant.merchantType, c.type);
        EXPECT_EQ(merchant.merchantSubType, c.subType);
        EXPECT_EQ(merchant.merchantImage.logoUrl, c.logoUrl);
        // Reading and writing are not symmetrical: a filled record still gives back an empty
        // object.
        EXPECT_EQ(merchant.readObject(nullptr), plat::Json::object());
    }
    P2BMerchantInfo merchant;
    merchant.writeToObjectWithParams(plat::Json::array({1, 2}), nullptr);  // not an object: nothing read
    EXPECT_FALSE(merchant.saleUnitId);
}

TEST(P2BMerchantInfoTest, StatusAddressAndReceiptFields) {
    struct Case {
        const char* name;
        plat::Json json;
        // The service's 200 and 400 change places in the record. Any other value than 100, 200 or
        // 400 becomes 300, while a missing status leaves 0.
        int32_t status;
        // No value means that no address object came; an empty object gives an empty text instead.
        // Each street line brings its own ", " and the postal code a space, so "Storgata 1" alone
        // ends in a comma and a space, while the city alone stands bare.
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"active", {{"status", "100"}}, 100, std::nullopt},
        {"400 is blocked", {{"status", "400"}}, 200, std::nullopt},
        {"200 is inactive", {{"status", 200}}, 400, std::nullopt},
        {"anything else", {{"status", "ACTIVE"}}, 300, std::nullopt},
        {"no status", plat::Json::object(), 0, std::nullopt},
        {"whole address",
         {{"address", {{"address1", "Storgata 1"}, {"address2", "Bakgården"}, {"postalCode", "0155"}, {"city", "Oslo"}}}},
         0, "Storgata 1, Bakgården, 0155 Oslo"},
        {"without address2", {{"address", {{"address1", "Storgata 1"}, {"address2", nullptr}, {"postalCode", "0155"},
                                           {"city", "Oslo"}}}},
         0, "Storgata 1, 0155 Oslo"},
        {"city alone", {{"address", {{"city", "Oslo"}}}}, 0, "Oslo"},
        {"address1 alone keeps its separator", {{"address", {{"address1", "Storgata 1"}}}}, 0, "Storgata 1, "},
        {"empty address", {{"address", plat::Json::object()}}, 0, ""},
        {"address that is no object", {{"address", "Storgata 1, 0155 Oslo"}}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P2BMerchantInfo merchant;
        merchant.writeToObjectWithParams(c.json, nullptr);
        EXPECT_EQ(merchant.status, c.status);
        // The comparison is between optionals, so an absent address and an empty one count as
        // different.
        EXPECT_EQ(merchant.merchantAddress, c.address);
    }

    P2BMerchantInfo merchant;
    // Several members land in fields of another name, such as orgNumber in
    // merchantOrganisationNumber, and the request count given as the text "3" is converted to a
    // number.
    merchant.writeToObjectWithParams({{"canCheckout", true},
                                      {"pendingRequestCount", "3"},
                                      {"merchantWebsite", "https://kiosken.no"},
                                      {"orgNumber", "987654321"},
                                      {"companyName", "Kiosken AS"},
                                      {"serialNumber", "SN-1"},
                                      {"storeURL", "https://kiosken.no/store"},
                                      {"redirectionURL", "https://kiosken.no/done"}},
                                     nullptr);
    EXPECT_TRUE(merchant.canCheckout);
    EXPECT_EQ(merchant.pendingRequestCount, 3);
    EXPECT_EQ(merchant.merchantWebsite, "https://kiosken.no");
    EXPECT_EQ(merchant.merchantOrganisationNumber, "987654321");
    EXPECT_EQ(merchant.companyName, "Kiosken AS");
    EXPECT_EQ(merchant.serialNumber, "SN-1");
    EXPECT_EQ(merchant.storeURL, "https://kiosken.no/store");
    EXPECT_EQ(merchant.redirectionURL, "https://kiosken.no/done");
}

TEST(P2BMerchantInfoTest, MembersOfTheWrongKindOrSizeAreReadWithoutHarm) {
    // 102,400 digits, used both as an ID, which is text and may be any length, and as a count,
    // where it is far beyond 64 bits.
    const std::string huge(100 * 1024, '7');
    P2BMerchantInfo merchant;
    merchant.writeToObjectWithParams({{"saleUnitId", huge},
                                      {"saleUnitType", {{"nested", true}}},
                                      {"status", Json::array()},
                                      {"imageLogo", "not a logo"},
                                      {"canCheckout", "maybe"},
                                      {"pendingRequestCount", huge},
                                      {"address", {{"address1", {1, 2}}, {"city", nullptr}}},
                                      {"subType", 1}},
                                     nullptr);
    EXPECT_EQ(merchant.saleUnitId->size(), huge.size());
    EXPECT_EQ(merchant.merchantType, 0);
    // An array counts as an unknown status and gives 300, unlike a missing status, which leaves 0.
    EXPECT_EQ(merchant.status, 300);
    EXPECT_EQ(merchant.merchantImage.logoId, 0);
    EXPECT_FALSE(merchant.canCheckout);
    // A number too large for the field stops at the highest value instead of wrapping round to a
    // negative or small count.
    EXPECT_EQ(merchant.pendingRequestCount, INT64_MAX);
    // The array is taken as its JSON text and still gets the separator of a first address line;
    // the null city adds nothing.
    EXPECT_EQ(merchant.merchantAddress, "[1,2], ");
    EXPECT_EQ(merchant.merchantSubType, 0u);
}

// The tests compare row counts of whole tables, so each has to begin without merchants or pictures
// from another.
class MerchantStoreTest : public test::TovanTest {
protected:
    // Type and subtype are fixed at 5 and 1, which the refresh test later expects in the table as
    // '5' and 'MINISTORE'. A logo ID of 0 stands for a merchant without a logo.
    static std::shared_ptr<P2BMerchantInfo> merchant(const std::string& id, const std::string& name, int64_t logo,
                                                     const std::string& logoTime = "2026-12-01") {
        auto m = std::make_shared<P2BMerchantInfo>();
        m->saleUnitId = id;
        m->saleUnitName = name;
        m->serialNumber = "S" + id;
        m->companyName = name + " AS";
        m->merchantType = 5;
        m->merchantSubType = 1;
        m->storeURL = "https://store.example/" + id;
        m->merchantImage.logoId = logo;
        m->merchantImage.updatedOn = logoTime;
        // Has to follow the two assignments above, because the path is built from the ID and the
        // time.
        m->merchantImage.updateLogoUrlPath();
        return m;
    }
    // Stores and checks that the completion came once, before the call returned.
    static bool store(const std::shared_ptr<P2BMerchantInfo>& m, uint64_t operation) {
        int calls = 0;
        bool result = false;
        // The handler writes to this function's locals by reference, which works only because it
        // is called before the insert returns.
        m->insertSelectedMerchantToDatabaseForMerchantOperationTypeWithCompletionHandler(operation, [&](bool ok) {
            ++calls;
            result = ok;
        });
        EXPECT_EQ(calls, 1);
        return result;
    }
    // Counts the rows a query returns, so callers select rows instead of using COUNT(*). A failed
    // query gives -1, which matches no expected count.
    static int64_t count(const std::string& sql) {
        auto table = HXDBFunctions::sharedDBFunctions().readFromTableExecutingQuery(sql);
        return table ? table->rowCount() : -1;
    }
    // The recent lists' times have a resolution of one second: what was stored so far is made
    // a second older, as if the person had paused between picks.
    static void aSecondLater() {
        // Both lists are shifted by the same second, so entries already stored keep their order
        // and distance from each other.
        for (const char* table : {"Latest_Transaction_Merchant_Table", "Latest_Searched_Merchant_Table"}) {
            ASSERT_TRUE(HXDBFunctions::sharedDBFunctions().executeDMQueries({HXSQLQuery(
                std::string("UPDATE ") + table + " SET update_timestamp = datetime(update_timestamp, '-1 second')")}));
        }
    }
    static std::vector<std::string> ids(const std::vector<std::shared_ptr<P2BMerchantInfo>>& list) {
        std::vector<std::string> out;
        for (const auto& m : list) out.push_back(m->fetchUniqueId());
        return out;
    }
    // Reads through the production conversion from table to records. The "no table" entry keeps a
    // failed query from passing as an empty list.
    static std::vector<std::string> storedIds(const char* sql) {
        auto table = HXDBFunctions::sharedDBFunctions().readFromTableExecutingQuery(sql);
        return table ? ids(P2BMerchantInfo::getMerchantListFromTable(*table)) : std::vector<std::string>{"no table"};
    }
};

TEST_F(MerchantStoreTest, PaidSearchedAndRefreshedMerchantsKeepOneRowEach) {
    auto& cache = HXDBDataBaseCache::sharedDBCache();
    // Operation 1 records a payment and operation 0 a pick from a search, so each list gets one
    // entry and Merchant_Table gets both merchants.
    ASSERT_TRUE(store(merchant("100", "Bakeriet", 5), 1));
    ASSERT_TRUE(store(merchant("200", "Kiosken", 0), 0));
    EXPECT_EQ(count("SELECT * FROM Latest_Transaction_Merchant_Table"), 1);
    EXPECT_EQ(count("SELECT * FROM Latest_Searched_Merchant_Table"), 1);
    // Guards the lines below, which dereference both lists.
    ASSERT_TRUE(cache.latestPaidMerchantList && cache.latestSearchedMerchantList);
    EXPECT_EQ(cache.latestPaidMerchantList->front()->getMenuTitle(), "Bakeriet");
    EXPECT_EQ(cache.latestSearchedMerchantList->front()->getMenuTitle(), "Kiosken");
    // Without a logo the merchant refers to no picture.
    EXPECT_EQ(count("SELECT * FROM Merchant_Table WHERE sale_unit_id = '200' AND image_table_id IS NULL"), 1);

    // A refresh rewrites the merchant's own row, adds no list entry and leaves the cache lists.
    ASSERT_TRUE(store(merchant("100", "Bakeriet AS", 5), 2));
    // Still two rows after three stores, since a known sale unit ID updates its row instead of
    // adding one.
    EXPECT_EQ(count("SELECT * FROM Merchant_Table"), 2);
    // The subtype is stored by name, 1 as 'MINISTORE', and the type as text. The row must also
    // still refer to its picture.
    EXPECT_EQ(count("SELECT * FROM Merchant_Table WHERE sale_unit_name = 'Bakeriet AS' AND merchant_subType = "
                    "'MINISTORE' AND merchant_service_types = '5' AND image_table_id IS NOT NULL"),
              1);
    EXPECT_EQ(count("SELECT * FROM Latest_Transaction_Merchant_Table"), 1);
    EXPECT_EQ(count("SELECT * FROM Latest_Searched_Merchant_Table"), 1);
    // The unchanged logo keeps a single picture row although the merchant was stored twice.
    EXPECT_EQ(count("SELECT * FROM Image_Table WHERE image_id = '5'"), 1);
    EXPECT_EQ(cache.latestPaidMerchantList->size(), 1u);
    // The cached record keeps the old name after the refresh; only the database row has the new
    // one.
    EXPECT_EQ(cache.latestPaidMerchantList->front()->getMenuTitle(), "Bakeriet");
    EXPECT_EQ(cache.latestSearchedMerchantList->size(), 1u);

    // A merchant in neither list does not outlive the next paid or searched store.
    ASSERT_TRUE(store(merchant("300", "Kafeen", 0), 2));
    // A refresh does not prune merchants, so the one in neither list is still there at this point.
    EXPECT_EQ(count("SELECT * FROM Merchant_Table"), 3);
    // This store adds no new merchant, yet its prune is what removes 300.
    ASSERT_TRUE(store(merchant("200", "Kiosken", 0), 0));
    EXPECT_EQ(count("SELECT * FROM Merchant_Table WHERE sale_unit_id = '300'"), 0);
    // Merchants without a logo leave no picture row behind; the logo still in use stays.
    EXPECT_EQ(count("SELECT * FROM Image_Table"), 1);
}

TEST_F(MerchantStoreTest, TwentyRecentMerchantsPerListInTheDatabaseAndInMemory) {
    auto& cache = HXDBDataBaseCache::sharedDBCache();
    std::vector<std::shared_ptr<P2BMerchantInfo>> paid;
    for (int i = 1; i <= 21; ++i) {
        // Every third merchant has no logo. Of merchants 2 to 21, which remain after the trim,
        // these are 3, 6, 9, 12, 15, 18 and 21, so 20 minus 7 leaves the 13 picture rows counted
        // further down.
        paid.push_back(merchant(std::to_string(i), "M" + std::to_string(i), i % 3 ? i : 0));
        ASSERT_TRUE(store(paid.back(), 1));
        // Ageing the entries after each store gives all 21 different times, so the order by time
        // is the order of storing.
        aSecondLater();
    }
    // The oldest of 21 is gone from both; the newest heads both.
    std::vector<std::string> expected;
    // Newest first, from 21 down to 2, which makes exactly 20 entries.
    for (int i = 21; i >= 2; --i) expected.push_back(std::to_string(i));
    ASSERT_TRUE(cache.latestPaidMerchantList);
    EXPECT_EQ(ids(*cache.latestPaidMerchantList), expected);
    EXPECT_EQ(storedIds(test::kRecentPaidMerchants), expected);
    // Leaving its only list also costs the merchant its own row.
    EXPECT_EQ(count("SELECT * FROM Merchant_Table WHERE sale_unit_id = '1'"), 0);
    EXPECT_EQ(cache.latestPaidMerchantList->front(), paid.back());  // the record itself, not a copy

    // Paying a listed merchant again moves it to the head, without a second row.
    ASSERT_TRUE(store(merchant("10", "M10", 10), 1));
    // Merchant 10 is among the 20 listed, so it is taken from its place and put first, and the
    // expected length stays 20.
    expected.erase(std::find(expected.begin(), expected.end(), "10"));
    expected.insert(expected.begin(), "10");
    EXPECT_EQ(ids(*cache.latestPaidMerchantList), expected);
    EXPECT_EQ(storedIds(test::kRecentPaidMerchants), expected);
    EXPECT_EQ(count("SELECT * FROM Latest_Transaction_Merchant_Table"), 20);
    EXPECT_EQ(count("SELECT * FROM Merchant_Table"), 20);
    // Every logo in use, and no other, has its picture row (merchants 3, 6, ... have none).
    EXPECT_EQ(count("SELECT * FROM Image_Table"), 13);

    // A merchant also picked from a search outlives its paid entry; one in neither list goes.
    aSecondLater();
    // Merchant 2 is now the oldest paid entry. Entering it in the searched list as well gives it a
    // second reason to be kept.
    ASSERT_TRUE(store(merchant("2", "M2", 2), 0));
    // Two new payments push the two oldest, 2 and 3, out of the paid list. Only 3 then loses its
    // row, because 2 is still in the searched list.
    for (int i = 22; i <= 23; ++i) {
        // Ageing comes before the store here, since the payment stored last would otherwise share
        // its second with the new one.
        aSecondLater();
        ASSERT_TRUE(store(merchant(std::to_string(i), "M" + std::to_string(i), 0), 1));
    }
    EXPECT_EQ(count("SELECT * FROM Merchant_Table WHERE sale_unit_id = '2'"), 1);
    EXPECT_EQ(count("SELECT * FROM Merchant_Table WHERE sale_unit_id = '3'"), 0);
    EXPECT_EQ(storedIds(test::kRecentSearchedMerchants), std::vector<std::string>{"2"});
    EXPECT_EQ(ids(*cache.latestSearchedMerchantList), std::vector<std::string>{"2"});
    // The list in memory and the one in the database must agree in order as well as in content.
    EXPECT_EQ(ids(*cache.latestPaidMerchantList), storedIds(test::kRecentPaidMerchants));
}

// Merchants paid within the same second: the trim keeps the 20 stored last.
TEST_F(MerchantStoreTest, TheTrimKeepsTheNewestOfMerchantsStoredInOneSecond) {
    // Stored before the trigger exists; the update below gives this entry the same time the
    // trigger gives the later ones.
    ASSERT_TRUE(store(merchant("1", "M1", 0), 1));
    // Every entry gets the same time, as within one second.
    ASSERT_TRUE(HXDBFunctions::sharedDBFunctions().executeDMQueries(
        {HXSQLQuery("UPDATE Latest_Transaction_Merchant_Table SET update_timestamp = '2026-12-15 05:00:00'"),
         HXSQLQuery("CREATE TRIGGER one_second AFTER INSERT ON Latest_Transaction_Merchant_Table BEGIN UPDATE "
                    "Latest_Transaction_Merchant_Table SET update_timestamp = '2026-12-15 05:00:00' WHERE "
                    "pk_latest_merchant_id = NEW.pk_latest_merchant_id; END")}));
    // Twenty more stores make 21 entries with identical times, so time alone cannot choose which
    // to drop. Merchant 1, stored first, has to go, and 21 has to stay. The trigger sets the time
    // after each insert, so it does not matter how long the loop takes.
    for (int i = 2; i <= 21; ++i) ASSERT_TRUE(store(merchant(std::to_string(i), "M" + std::to_string(i), 0), 1));
    EXPECT_EQ(count("SELECT * FROM Latest_Transaction_Merchant_Table"), 20);
    EXPECT_EQ(count("SELECT * FROM Merchant_Table WHERE sale_unit_id = '21'"), 1);
    EXPECT_EQ(count("SELECT * FROM Merchant_Table WHERE sale_unit_id = '1'"), 0);
}

TEST_F(MerchantStoreTest, ReadBackRecordsArePlainMerchantsWithTheirLogo) {
    auto stored = merchant("100", "Bakeriet", 42, "2026-12-01 10:15:30.5");
    // Differs from the helper's 1, to show that the subtype is read from the row while the type is
    // not.
    stored->merchantSubType = 2;
    ASSERT_TRUE(store(stored, 1));
    // A merchant without a picture row must come back in the list as well.
    ASSERT_TRUE(store(merchant("200", "Kiosken", 0), 1));
    auto table = HXDBFunctions::sharedDBFunctions().readFromTableExecutingQuery(test::kRecentPaidMerchants);
    ASSERT_TRUE(table);
    auto list = P2BMerchantInfo::getMerchantListFromTable(*table);
    ASSERT_EQ(list.size(), 2u);
    std::shared_ptr<P2BMerchantInfo> read;
    for (const auto& m : list) {
        EXPECT_EQ(m->merchantType, 1) << "whatever type was stored";
        // The helper set a store URL before storing, so its absence shows that this field does not
        // come back.
        EXPECT_FALSE(m->storeURL);
        EXPECT_FALSE(m->redirectionURL);
        // Picked by ID because both merchants may have been stored within the same second, and the
        // test should not depend on their order.
        if (m->fetchUniqueId() == "100") read = m;
    }
    ASSERT_TRUE(read);
    EXPECT_EQ(read->saleUnitName, "Bakeriet");
    EXPECT_EQ(read->companyName, "Bakeriet AS");
    EXPECT_EQ(read->serialNumber, "S100");
    EXPECT_EQ(read->merchantSubType, 2u);
    EXPECT_EQ(read->merchantImage.logoId, 42);
    // The path read back equals the one built before storing, so the logo's time must survive the
    // trip in a form that gives the same digits.
    EXPECT_EQ(read->merchantImage.logoUrl, stored->merchantImage.logoUrl);
    // A table without rows gives an empty list, not an error.
    EXPECT_TRUE(P2BMerchantInfo::getMerchantListFromTable(HXDBDataTable{}).empty());
}

TEST_F(MerchantStoreTest, PicturesNobodyUsesArePrunedAlsoBesidePeopleWithoutAPicture) {
    // A person without a picture holds NULL in image_table_id; that must not keep every
    // picture alive.
    P2pUser person;
    person.strProfileId = "7";
    person.strMobileNumber = "41234567";
    person.strUserName = "Kari";
    // In SQL, NOT IN against a list that contains NULL is never true. A prune comparing pictures
    // with people's image_table_id in that way would delete nothing unless it left the NULLs out.
    ASSERT_TRUE(HXDBFunctions::sharedDBFunctions().executeDMQueries(test::rememberPerson(person)));

    // Stored as paid so that the merchant stands in a list, which makes the two refreshes below
    // changes to a merchant in use.
    ASSERT_TRUE(store(merchant("100", "Bakeriet", 5, "2026-12-01"), 1));
    EXPECT_EQ(count("SELECT * FROM Image_Table WHERE image_id = '5'"), 1);
    // The merchant gets a new logo: the old picture row goes, the new one stays.
    ASSERT_TRUE(store(merchant("100", "Bakeriet", 6, "2026-12-02"), 2));
    // A refresh prunes pictures even though it leaves unlisted merchants alone.
    EXPECT_EQ(count("SELECT * FROM Image_Table"), 1);
    EXPECT_EQ(count("SELECT * FROM Image_Table WHERE image_id = '6'"), 1);
    // The logo removed: no picture row is left.
    ASSERT_TRUE(store(merchant("100", "Bakeriet", 0), 2));
    EXPECT_EQ(count("SELECT * FROM Image_Table"), 0);
    // Pruning pictures must not touch the person who has none.
    EXPECT_EQ(count("SELECT * FROM User_Table"), 1);
}

TEST_F(MerchantStoreTest, AFailedStoreChangesNeitherTheDatabaseNorTheLists) {
    auto& cache = HXDBDataBaseCache::sharedDBCache();
    // Gives the database and the cached list a known state to compare with after the failure.
    ASSERT_TRUE(store(merchant("100", "Bakeriet", 5), 1));
    // The merchant prune reads both lists: without one of them the batch fails after the
    // picture and merchant rows were written, and must be rolled back as a whole.
    ASSERT_TRUE(HXDBFunctions::sharedDBFunctions().executeDMQueries({HXSQLQuery("DROP TABLE Latest_Searched_Merchant_Table")}));
    // The failure has to reach the completion handler as false, and store() still expects exactly
    // one call.
    EXPECT_FALSE(store(merchant("200", "Kiosken", 7), 1));
    EXPECT_EQ(count("SELECT * FROM Merchant_Table"), 1);
    // The picture is written early in the batch, so a row for logo 7 would mean that only part of
    // it was undone.
    EXPECT_EQ(count("SELECT * FROM Image_Table WHERE image_id = '7'"), 0);
    // The cached list may change only once the database has accepted the store; otherwise it would
    // show a payment entry that no table holds.
    EXPECT_EQ(ids(*cache.latestPaidMerchantList), std::vector<std::string>{"100"});
}

}  // namespace
}  // namespace tovan
