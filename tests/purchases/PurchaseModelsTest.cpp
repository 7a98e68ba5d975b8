// The list models behind the purchases tab: the latest purchases and the recently paid
// merchants, the due list and its count, and merchant search, against the local service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store/HXDBDataBaseCache.h"
#include "merchant/P2BMerchantInfo.h"
#include "merchant/P2BTransactionBMO.h"
#include "platform/base/Device.h"
#include "platform/devices/LocationManager.h"
#include "purchases/P2BMerchantSearchBMO.h"
#include "purchases/P2PPaymentBMO.h"
#include "purchases/PurchaseBMO.h"
#include "shell/AppDelegate.h"
#include "tests/merchant/MerchantServiceFixture.h"

namespace tovan {
namespace {

using plat::Json;
using Done = P2BTransactionBMO::ResponseBlock;

// Wraps a result in the service's reply envelope. The code "9000" is what the models take as
// success; the error reply in the due list test uses "1003" instead.
Json success(Json result) { return {{"responseInfo", {{"responseCode", "9000"}}}, {"result", std::move(result)}}; }

// A due or purchase row: a request (transaction id) or an invoice (invoice id) of a shop.
Json row(const std::string& transactionId, const std::string& invoiceId = "", const std::string& text = "") {
    // The text key is present in every row, but an id key is added only when its argument is not
    // empty. A request therefore has no invoice id key at all, instead of one with an empty value,
    // and the other way round.
    Json info = {{"transactionText", text}};
    if (!transactionId.empty()) info["tovanTransactionId"] = transactionId;
    if (!invoiceId.empty()) info["tovanInvoiceID"] = invoiceId;
    return {{"transactionInfo", info}, {"merchantInfo", {{"saleUnitId", "201"}, {"saleUnitName", "Tovan Kaffebar"}}}};
}

// Builds a merchant of type 1 as the database tests need it. Logo id 0 stands for no logo, and a
// null updatedOn leaves that field as the constructor set it.
std::shared_ptr<P2BMerchantInfo> shop(const std::string& id, const std::string& serial, int64_t logo = 0,
                                      const char* updatedOn = nullptr) {
    auto merchant = std::make_shared<P2BMerchantInfo>();
    merchant->saleUnitId = id;
    merchant->serialNumber = serial;
    merchant->saleUnitName = "Shop " + id;
    merchant->merchantType = 1;
    merchant->merchantImage.logoId = logo;
    if (updatedOn) merchant->merchantImage.updatedOn = updatedOn;
    // Must come after the id and the date are set, as the path is made from them: logo 42 updated
    // on "2026-12-01 10:15" is expected back as "42/202612011015".
    merchant->merchantImage.updateLogoUrlPath();
    return merchant;
}

class PurchaseModelsTest : public test::MerchantServiceTest {
protected:
    // The reply stays set for the path until another one replaces it or clearCannedReply removes
    // it, so one answer can serve several requests of a test.
    void answer(const std::string& path, Json reply) { service().setCannedReply(path, service::Reply::json(reply)); }
    // Reads the latest request the service received, so a check on it has to follow its own call
    // before the next request goes out.
    Json lastBody() { return Json::parse(last().body); }

    // Renders each row as "id/text", taking the invoice id when the transaction id is empty. The
    // two kinds look alike in the output: in the paging test "7/again" is request 7 and "7/" is
    // invoice 7.
    std::vector<std::string> ids(const P2PPaymentBMO& list) {
        std::vector<std::string> out;
        for (const auto& r : *list.paymentArray)
            out.push_back(r->transaction->tovanTransactionId.empty() ? r->transaction->tovanInvoiceId + "/" +
                                                                           r->transaction->transactionText
                                                                     : r->transaction->tovanTransactionId + "/" +
                                                                           r->transaction->transactionText);
        return out;
    }
    // The flag has to be set before the load starts, because it decides what the reply does to the
    // rows held: true replaces them, false merges the page into them.
    std::shared_ptr<Response> due(P2PPaymentBMO& list, bool first, int64_t from = 0) {
        list.setIsDataRefreshNeeded(first);
        return run([&](Done d) { list.loadDuePaymentListFromIndexWithCompletionHandler(from, d); });
    }
    // Takes merchants through a full round trip: insert, note what the cache holds, then read them
    // back through the same model. A read that yields no list comes out as an empty one, so
    // callers compare against one type.
    PurchaseBMO::MerchantList stored(const PurchaseBMO::MerchantList& merchants) {
        auto bmo = std::make_shared<PurchaseBMO>();
        std::optional<bool> ok;
        bmo->insertMerchantsWithCompletionHandler(merchants, [&](bool r) { ok = r; });
        // EXPECT is used here because the function returns a value; ASSERT compiles only in
        // functions returning void.
        EXPECT_TRUE(test::runMainUntil([&] { return ok.has_value(); }));
        EXPECT_TRUE(ok.value_or(false));
        // Noted before the fetch, so it shows what the insert alone left in the cache.
        cachedAfterStore = saleUnits(*HXDBDataBaseCache::sharedDBCache().latestPaidMerchantList);
        std::optional<PurchaseBMO::MerchantList> read;
        bool answered = false;
        bmo->fetchMerchantListForRecentTransactionWithCompletionHandler([&](auto list) {
            read = std::move(list);
            answered = true;
        });
        EXPECT_TRUE(test::runMainUntil([&] { return answered; }));
        return read.value_or(PurchaseBMO::MerchantList{});
    }
    // Holds the cached sale units of the last stored() call; the next call overwrites it.
    std::vector<std::string> cachedAfterStore;
    static std::vector<std::string> saleUnits(const PurchaseBMO::MerchantList& merchants) {
        std::vector<std::string> out;
        // A missing sale unit shows as "?", which keeps it apart from an empty one, such as that
        // of shop("", "").
        for (const auto& m : merchants) out.push_back(m->saleUnitId.value_or("?"));
        return out;
    }
};

TEST_F(PurchaseModelsTest, APurchasePageIsReadInTheServicesOrderAndReplacedByTheNext) {
    auto bmo = std::make_shared<PurchaseBMO>();
    // The ids are out of order so that any sorting would show. "junk" is not an object but still
    // takes a place, as a purchase without a transaction, so four entries are expected and the
    // last prints as "-".
    answer("v2/merchant/transaction/latest", success({{"transactions", {row("3"), row("1"), row("2"), "junk"}}}));
    ASSERT_TRUE(run([&](Done d) { bmo->loadPurchaseListFromIndexWithCompletionHandler(11, d); })->isSuccess());
    // The end index is the start plus 10, here 11 to 21.
    EXPECT_EQ(lastBody()["pageInfo"], (Json{{"startIndex", 11}, {"endIndex", 21}}));
    std::vector<std::string> read;
    for (const auto& p : bmo->allPurchaseArray) read.push_back(p->transaction ? p->transaction->tovanTransactionId : "-");
    EXPECT_EQ(read, (std::vector<std::string>{"3", "1", "2", "-"}));
    EXPECT_EQ(bmo->allPurchaseArray[0]->merchant->saleUnitName, "Tovan Kaffebar");
    EXPECT_EQ(bmo->purchaseInfo, bmo->allPurchaseArray.back());

    // An empty array, a value that is not an array and a missing key are all successful replies,
    // and each must empty the list that the previous load filled.
    for (const Json& result : {Json{{"transactions", Json::array()}}, Json{{"transactions", "none"}}, Json::object()}) {
        answer("v2/merchant/transaction/latest", success(result));
        ASSERT_TRUE(run([&](Done d) { bmo->refreshPurchaseListWithCompletionHandler(d); })->isSuccess());
        EXPECT_TRUE(bmo->allPurchaseArray.empty()) << result.dump();
        EXPECT_EQ(lastBody()["pageInfo"]["startIndex"], 0);
    }
}

// A logged-in user's purchases come from the world; a shop paid twice among them is one
// recent merchant, at its newest place.
TEST_F(PurchaseModelsTest, RecentMerchantsReadBackInOrderWithoutRepeats) {
    EXPECT_EQ(saleUnits(stored({shop("A", "a"), shop("B", "b"), shop("C", "c")})),
              (std::vector<std::string>{"A", "B", "C"}));
    // C was stored by the call before and is gone here, so an insert replaces the stored list
    // instead of adding to it. Of the two Bs the first one counts, as the front of the list is the
    // newest.
    EXPECT_EQ(saleUnits(stored({shop("B", "b"), shop("A", "a"), shop("B", "b"), shop("", "")})),
              (std::vector<std::string>{"B", "A"}))
        << "a repeat keeps its newest place; a merchant without serial is not stored";
    EXPECT_EQ(cachedAfterStore, (std::vector<std::string>{"B", "A", ""})) << "the cache keeps the unstored one";

    // Two shops sharing a logo point at one logo row.
    auto read = stored({shop("L1", "l1", 42, "2026-12-01 10:15"), shop("L2", "l2", 42, "2026-12-01 10:15"),
                        shop("N", "n")});
    // Stops the test here if a merchant is missing, since the checks below index the list.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0]->merchantImage.logoUrl, "42/202612011015");
    EXPECT_EQ(read[1]->merchantImage.logoUrl, "42/202612011015");
    EXPECT_EQ(read[2]->merchantImage.logoId, 0);

    auto bmo = std::make_shared<PurchaseBMO>();
    // No reply is canned for this path in the test, so the service's own world answers. The window
    // includes both ends: 0 to 39 gives 40 purchases.
    ASSERT_TRUE(run([&](Done d) { bmo->loadPurchaseListFromIndexToIndexWithCompletionHandler(0, 39, d); })->isSuccess());
    ASSERT_EQ(bmo->allPurchaseArray.size(), 40u);
    PurchaseBMO::MerchantList shops;
    // Other merchant types are left out so that the expected list names shops alone. The repeats
    // stay in, and it is the insert that has to remove them.
    for (const auto& m : bmo->merchantsOfPurchases())
        if (m->merchantType == 1) shops.push_back(m);
    EXPECT_EQ(saleUnits(stored(shops)), (std::vector<std::string>{"201", "204", "205", "206", "207"}));
}

TEST_F(PurchaseModelsTest, DuePagesReplaceMergeByIdAndCount) {
    auto list = std::make_shared<P2PPaymentBMO>();
    // Fills the list with 25 rows first, so that the next first page has something to clear away.
    Json many = Json::array();
    for (int i = 0; i < 25; ++i) many.push_back(row("R" + std::to_string(i)));
    answer("v2/merchant/transaction/due", success({{"transactions", many}, {"totalRequestCount", 25}}));
    ASSERT_TRUE(due(*list, true)->isSuccess());
    // A second owner of the same list, kept to compare pointers later: the screen holds this
    // object too, and would go on showing old rows if a load put a new list in its place.
    auto shared = list->paymentArray;
    EXPECT_EQ(list->monthWiseGroupPaymentArray, shared) << "one list object for loader and screen";

    answer("v2/merchant/transaction/due",
           success({{"transactions", {row("7"), row("", "INV7"), row("", "7"), row("7", "", "again")}},
                    {"totalRequestCount", "12"}}));
    // The count arrives as the string "12" here and as a number in the replies before and after
    // it; the model keeps it as text in either case.
    ASSERT_TRUE(due(*list, true)->isSuccess());
    EXPECT_EQ(list->paymentArray, shared) << "a first page refills the same list";
    EXPECT_EQ(ids(*list), (std::vector<std::string>{"7/again", "INV7/", "7/"}))
        << "a repeat stands once with its last content; a request id never matches an invoice id";
    EXPECT_EQ(list->totalRequestCount, "12");

    answer("v2/merchant/transaction/due",
           success({{"transactions", {row("8"), row("", "INV7", "renewed")}}, {"totalRequestCount", 12}}));
    // Three rows are held, so the next page starts at 3 and ends at 13. INV7 is updated where it
    // stands, while the unknown id 8 goes to the end.
    ASSERT_TRUE(due(*list, false, 3)->isSuccess());
    EXPECT_EQ(lastBody()["pageInfo"], (Json{{"startIndex", 3}, {"endIndex", 13}}));
    EXPECT_EQ(ids(*list), (std::vector<std::string>{"7/again", "INV7/renewed", "7/", "8/"}));

    // An error answer to a first page leaves the rows and the count as they were.
    answer("v2/merchant/transaction/due",
           Json{{"responseInfo", {{"responseCode", "1003"}}}, {"result", {{"transactions", Json::array()}}}});
    // The error reply carries an empty transactions array too. A loader that cleared or read the
    // rows before looking at the response code would lose the four rows held.
    EXPECT_FALSE(due(*list, true)->isSuccess());
    EXPECT_EQ(list->paymentArray->size(), 4u);
    EXPECT_EQ(list->totalRequestCount, "12");

    answer("v2/merchant/transaction/due", success({{"transactions", Json::array()}}));
    ASSERT_TRUE(due(*list, false, 13)->isSuccess());
    EXPECT_EQ(lastBody()["pageInfo"], (Json{{"startIndex", 13}, {"endIndex", 23}}));
    EXPECT_EQ(list->totalRequestCount, "0") << "a reply without a count";
}

// The value counts as whole metres before the unit is chosen: 999.49 gives 999 and stays in
// metres, while 999.5 gives 1000 and becomes "1.00 km". Kilometres have two decimals, and 15625 m,
// or 15.625 km, goes to the even digit, "15.62". A null distance gives an empty text.
TEST(MerchantDistanceTest, DistancesRoundHalfUpToMetresOrKilometres) {
    const struct {
        // Kept as Json because the distance can be null, a string or a number.
        Json distance;
        const char* text;
    } cases[] = {
        {nullptr, ""},        {"12.3", "12 m"},       {"999.49", "999 m"}, {"999.5", "1.00 km"},
        {1000, "1.00 km"},    {"15625", "15.62 km"},  // kilometres round half to even  {"abc", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(P2BMerchantSearchBMO::distanceText(c.distance), c.text) << c.distance.dump();
}

TEST(MerchantDistanceTest, KilometresUseThePhonesDecimalSeparator) {
    // The language setting is static on Device and would carry over into other tests, so it is
    // saved here and put back at the end. The checks between are EXPECTs, which let the test reach
    // that last line even when one fails.
    const auto languages = plat::Device::preferredLanguages();
    plat::Device::setPreferredLanguages({"nb-NO"});
    EXPECT_EQ(P2BMerchantSearchBMO::distanceText("2540"), "2,54 km");
    EXPECT_EQ(P2BMerchantSearchBMO::distanceText("540"), "540 m");
    plat::Device::setPreferredLanguages({"en-GB"});
    EXPECT_EQ(P2BMerchantSearchBMO::distanceText("2540"), "2.54 km");
    plat::Device::setPreferredLanguages(languages);
}

TEST_F(PurchaseModelsTest, SearchPagesTwentyAtATimeAndDropsAnswersForAnOlderText) {
    auto search = std::make_shared<P2BMerchantSearchBMO>();
    // Builds a reply of the given number of rows. With distances, the first row's is null and the
    // others are "999.49"; without, the key is missing altogether.
    auto page = [](int count, bool withDistance) {
        Json rows = Json::array();
        for (int i = 0; i < count; ++i) {
            Json r = {{"saleUnitId", std::to_string(300 + i)}, {"saleUnitName", "Shop"}, {"saleUnitType", "5"}};
            if (withDistance) r["distance"] = i == 0 ? Json() : Json("999.49");
            rows.push_back(r);
        }
        return success(rows);
    };
    // The value under this key reaches the service as "searchString". The odd spelling is part of
    // the key and has to stay the same on both sides.
    const P2BMerchantSearchBMO::Params ab{{"P2BMerchanSearchtext", std::string("ab")}};
    answer("saleUnit/searchWithLocation", page(20, true));
    ASSERT_TRUE(run([&](Done d) { search->refreshP2BMerchantWithCompletionHandler(ab, d); })->isSuccess());
    EXPECT_EQ(last().header("Authorization"), "") << "the token travels in the body only";
    // The indexes travel as strings here, unlike the numbers of the purchase and due lists.
    EXPECT_EQ(lastBody()["pageInfo"], (Json{{"startIndex", "0"}, {"endIndex", "20"}}));
    EXPECT_EQ(lastBody()["searchString"], "ab");
    ASSERT_EQ(search->merchantList->size(), 20u);
    // A page with the full 20 rows means there may be more; the 19 rows of the next page end the
    // search.
    EXPECT_TRUE(search->isFetchNextRecordRequired);
    EXPECT_EQ((*search->merchantList)[0]->distance, "");
    EXPECT_EQ((*search->merchantList)[1]->distance, "999 m");
    // The rows say saleUnitType "5", yet type 1 is expected: a search result does not take its
    // merchant type from that field.
    EXPECT_EQ((*search->merchantList)[1]->merchantType, 1);

    answer("saleUnit/searchWithLocation", page(19, false));
    ASSERT_TRUE(run([&](Done d) { search->fetchNextRecordWithCompletionHandler(ab, d); })->isSuccess());
    EXPECT_EQ(lastBody()["pageInfo"], (Json{{"startIndex", "20"}, {"endIndex", "40"}}))
        << "the service's windows include both ends: the next one starts at the first row not held";
    // The second page repeats sale units 300 to 318 of the first and is still added in full, 20 +
    // 19 = 39. Search pages are appended without matching ids, unlike due pages.
    EXPECT_EQ(search->merchantList->size(), 39u);
    EXPECT_FALSE(search->isFetchNextRecordRequired);

    // The user typed on while the answer for "ab" travelled: its rows are dropped, its size
    // still counts.
    answer("saleUnit/searchWithLocation", page(20, false));
    // Set to false so that the true expected below can come only from the late answer.
    search->isFetchNextRecordRequired = false;
    bool done = false;
    // Started without run(), which would wait for the answer: the text has to change after the
    // request has gone out and before its reply is handled.
    search->refreshP2BMerchantWithCompletionHandler(ab, [&](auto) { done = true; });
    search->setSearchText("abc");
    ASSERT_TRUE(test::runMainUntil([&] { return done; }));
    EXPECT_TRUE(search->merchantList->empty());
    EXPECT_TRUE(search->isFetchNextRecordRequired);

    // Nearby: no text, no "searchString".
    service().clearCannedReply("saleUnit/searchWithLocation");
    ASSERT_TRUE(run([&](Done d) { search->refreshP2BMerchantWithCompletionHandler({}, d); })->isSuccess());
    EXPECT_FALSE(lastBody().contains("searchString"));
    EXPECT_EQ(search->merchantList->size(), 7u) << "the world's merchants near the demo position";
}

TEST_F(PurchaseModelsTest, ThePositionIsSentOnlyWhenPermittedAndOffTheZeroAxes) {
    using plat::devices::AuthorizationStatus;
    auto& app = AppDelegate::sharedDelegate();
    // Latitude stands for the whole position: sent with six decimals, or as an empty string when
    // the position is withheld. Either coordinate at exactly 0 withholds it, and so does a
    // latitude of 91, which is beyond the pole.
    const struct {
        AuthorizationStatus status;
        double latitude, longitude;
        const char* sent;
    } cases[] = {
        {AuthorizationStatus::AuthorizedWhenInUse, 59.9139, 10.7522, "59.913900"},
        {AuthorizationStatus::AuthorizedAlways, 59.9139, 10.7522, "59.913900"},
        {AuthorizationStatus::Denied, 59.9139, 10.7522, ""},
        {AuthorizationStatus::AuthorizedAlways, 0.0, 10.7522, ""},
        {AuthorizationStatus::AuthorizedAlways, 59.9139, 0.0, ""},
        {AuthorizationStatus::AuthorizedAlways, 91.0, 10.0, ""},
    };
    auto search = std::make_shared<P2BMerchantSearchBMO>();
    for (const auto& c : cases) {
        plat::devices::LocationManager::setAuthorizationStatus(c.status);
        app.currentCoordinate = {c.latitude, c.longitude};
        // The search is expected to succeed in every case, so a withheld position does not stop
        // it.
        ASSERT_TRUE(run([&](Done d) { search->refreshP2BMerchantWithCompletionHandler({}, d); })->isSuccess());
        EXPECT_EQ(lastBody()["locationInfo"]["latitude"], c.sent) << c.latitude << "," << c.longitude;
    }
}

TEST_F(PurchaseModelsTest, RecentlySearchedMerchantsReadBackNewestFirst) {
    for (const char* id : {"A", "B", "C"}) {
        std::optional<bool> ok;
        shop(id, std::string("s") + id)->insertSelectedMerchantToDatabaseForMerchantOperationTypeWithCompletionHandler(
            0, [&](bool r) { ok = r; });
        // Checked without running the main loop, so this insert has to call back before it
        // returns, unlike the one in stored().
        ASSERT_TRUE(ok.value_or(false));
    }
    auto search = std::make_shared<P2BMerchantSearchBMO>();
    std::optional<P2BMerchantSearchBMO::MerchantList> read;
    bool answered = false;
    search->fetchRecentSelectedMerchantFromDatabase([&](auto list) {
        read = std::move(list);
        answered = true;
    });
    ASSERT_TRUE(test::runMainUntil([&] { return answered; }));
    ASSERT_TRUE(read);
    // C was inserted last and comes first.
    EXPECT_EQ(saleUnits(*read), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(saleUnits(*HXDBDataBaseCache::sharedDBCache().latestSearchedMerchantList), saleUnits(*read));
}

TEST_F(PurchaseModelsTest, ValidationKeepsTheLastRowOfTheSaleUnit) {
    auto search = std::make_shared<P2BMerchantSearchBMO>();
    answer("saleUnit/searchWithLocation",
           success({{{"saleUnitId", "204"}, {"saleUnitName", "first"}},
                    {{"saleUnitId", "999"}, {"saleUnitName", "other"}},
                    {{"saleUnitId", "204"}, {"saleUnitName", "second"}, {"distance", "5"}}}));
    // The reply holds sale unit 204 twice with 999 between. The later 204 wins, and its distance
    // "5" is not taken over, since a validation sends no position to measure from.
    auto response = run([&](Done d) {
        search->fetchMerchantDetailsForMerchantSerialNumberAndMerchantSalesUnitIdWithCompletionHandler("M204", "204", d);
    });
    ASSERT_TRUE(response->isSuccess());
    auto found = std::dynamic_pointer_cast<P2BMerchantInfo>(response->result);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->saleUnitName, "second");
    EXPECT_EQ(found->distance, "");
    EXPECT_EQ(lastBody()["locationInfo"], (Json{{"latitude", ""}, {"longitude", ""}}));
    // The list pointer is still null, not merely empty: this search object has never run a search.
    EXPECT_FALSE(search->merchantList) << "a validation leaves the search alone";

    // The canned rows hold no sale unit 205. That is a successful answer with a null result, so
    // callers have to check the result as well as isSuccess().
    response = run([&](Done d) {
        search->fetchMerchantDetailsForMerchantSerialNumberAndMerchantSalesUnitIdWithCompletionHandler("M204", "205", d);
    });
    EXPECT_TRUE(response->isSuccess());
    EXPECT_FALSE(response->result) << "not available";
}

}  // namespace
}  // namespace tovan
