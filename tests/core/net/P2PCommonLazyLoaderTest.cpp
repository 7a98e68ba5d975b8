/*
 * Pages lists through the loader against a test service and checks the rows handed over, the rows
 * kept and the index range sent. The number given to a Loader picks the list type; a refresh asks
 * from index 0 and a next page goes on after the items already held. The fixture's `load` turns
 * the asynchronous answer into a return value by running the main loop until the block is called,
 * while the service's request log shows what went out. Further tests cover overlapping calls,
 * registered list sources, types without a list and a loader destroyed before its answer.
 */
#include "core/net/P2PCommonLazyLoader.h"

#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "people/P2pUser.h"
#include "purchases/P2BMerchantSearchBMO.h"
#include "purchases/P2PPaymentBMO.h"
#include "service/routes/ListRoutes.h"
#include "tests/core/net/PinnedService.h"

namespace tovan {
namespace {

using Loader = P2PCommonLazyLoader;

// The three arguments of a completion block, kept for checking. Rows that are absent and rows that
// are present but empty mean different things here, so the optionals must stay.
struct Answer {
    std::optional<Loader::Rows> rows;
    std::shared_ptr<ResponseInfo> info;
    std::optional<Loader::Extras> extras;
};

class P2PCommonLazyLoaderTest : public test::PinnedServiceTest {
protected:
    void SetUp() override {
        PinnedServiceTest::SetUp();
        // The loader's requests carry this token in their Authorization header, which the first
        // test checks.
        Utils::setDeviceTokenId("token-1");
        // The lists with fixed rows, as the test's own routes: the paging is what is tested,
        // for any caller.
        service::installListRoutes(service(), service::RouteAccess::Open);
    }

    // Runs the call and waits for its answer.
    template <class Call>
    Answer load(Call call) {
        // The outer optional tells an answer whose three parts are all empty from no answer at
        // all.
        std::optional<Answer> answer;
        call([&](auto rows, auto info, auto extras) { answer = Answer{rows, info, extras}; });
        // ASSERT_TRUE cannot be used in a function that returns a value, so a timeout is recorded
        // here and an empty Answer is returned.
        EXPECT_TRUE(test::runMainUntil([&] { return answer.has_value(); }));
        return answer.value_or(Answer{});
    }
    Answer refresh(Loader& loader, const std::any& param = {}) {
        return load([&](auto done) { loader.refreshTableWithParamAndCompletionHandler(param, done); });
    }
    Answer next(Loader& loader, const std::any& param = {}) {
        return load([&](auto done) { loader.updateTableWithParamAndCompletionHandler(param, done); });
    }
    // Reads the range from the newest request. With an empty log it gives a null Json, so a
    // comparison fails instead of reading past the log.
    plat::Json lastPageInfo() {
        auto log = service().requestLog();
        return log.empty() ? plat::Json() : plat::Json::parse(log.back().body)["pageInfo"];
    }
    // A purchase list route that answers `count` rows whatever is asked.
    void answerRows(const std::string& path, int count) {
        // The count is captured by value because the route runs after this function has returned.
        service().setRoute(path, [count](const service::Request&) {
            plat::Json rows = plat::Json::array();
            for (int i = 0; i < count; ++i) rows.push_back({{"transactionInfo", {{"tovanTransactionId", std::to_string(i)}}}});
            return service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}, {"result", {{"transactions", rows}}}});
        }, service::RouteAccess::Open);
    }
};

// The service holds 25 purchases, which arrive in pages of 11, 11 and 3.
TEST_F(P2PCommonLazyLoaderTest, PurchasesEndOnAShortPage) {
    Loader loader(1);
    Answer first = refresh(loader);
    ASSERT_TRUE(first.rows);
    EXPECT_EQ(first.rows->size(), 11u);
    EXPECT_TRUE(first.info->isSuccess());
    EXPECT_FALSE(loader.serverCallNotRequiredCheckerFlag);
    // The end index is inclusive: 0 to 10 asks for eleven rows.
    EXPECT_EQ(lastPageInfo(), (plat::Json{{"startIndex", 0}, {"endIndex", 10}}));
    EXPECT_EQ(service().requestLog().back().header("Authorization"), "Token token-1");

    EXPECT_EQ(next(loader).rows->size(), 22u);
    // The start is the number of rows held, 11, and the end is 11 + 10 = 21.
    EXPECT_EQ(lastPageInfo(), (plat::Json{{"startIndex", 11}, {"endIndex", 21}}));
    EXPECT_EQ(next(loader).rows->size(), 25u);
    // The last page brought 3 rows, fewer than the 11 asked for, and that marks the end of the
    // list.
    EXPECT_TRUE(loader.serverCallNotRequiredCheckerFlag);

    // The end is reached: the next call answers at once with nothing and sends nothing.
    const size_t sent = service().requestCount();
    bool called = false;
    loader.updateTableWithParamAndCompletionHandler({}, [&](auto rows, auto info, auto extras) {
        called = true;
        EXPECT_FALSE(rows);
        EXPECT_FALSE(info);
        EXPECT_FALSE(extras);
    });
    // The main loop has not run since the call, so the block was called from inside it.
    EXPECT_TRUE(called);
    EXPECT_EQ(service().requestCount(), sent);
    EXPECT_EQ(loader.fetchDataArray().size(), 25u);
}

// Tests the boundary: ten rows fall one short of the eleven asked for and end the list, while
// eleven fill the page, so more may follow.
TEST_F(P2PCommonLazyLoaderTest, PurchasePagesOfTenEndTheListElevenDoNot) {
    for (int count : {10, 11}) {
        SCOPED_TRACE(count);
        answerRows("v2/merchant/transaction/latest", count);
        Loader loader(1);
        refresh(loader);
        EXPECT_EQ(loader.serverCallNotRequiredCheckerFlag, count == 10);
    }
}

TEST_F(P2PCommonLazyLoaderTest, AFailedPurchasePageKeepsRowsAndEndFlag) {
    Loader loader(1);
    refresh(loader);
    // The canned reply stands in for the route until it is cleared, so the list can be asked again
    // further down.
    service().setCannedReply("v2/merchant/transaction/latest", service::Reply::json({{"message", "down"}}, 500));
    Answer failed = next(loader);
    EXPECT_FALSE(failed.rows);
    EXPECT_EQ(failed.info->clientErrorCode, "CE_1000");
    EXPECT_EQ(loader.fetchDataArray().size(), 11u);
    EXPECT_FALSE(loader.serverCallNotRequiredCheckerFlag);
    service().clearCannedReply("v2/merchant/transaction/latest");
    next(loader);
    // The failed page did not move the start: the retry asks from 11 again.
    EXPECT_EQ(lastPageInfo()["startIndex"], 11);
}

TEST_F(P2PCommonLazyLoaderTest, SaleUnitHistoryContinuesAfterTheTransactionsOfAllGroups) {
    service().setRoute("v2/merchant/transaction", [](const service::Request&) {
        plat::Json rows = plat::Json::array();
        // Ids 0 to 2 fall in February and 3 to 6 in January, which gives groups of three and four.
        for (int i = 0; i < 7; ++i) rows.push_back({{"id", i}, {"transactionMonth", i < 3 ? "2024-02" : "2024-01"}});
        return service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}, {"result", {{"transactionList", rows}}}});
    }, service::RouteAccess::Open);
    Loader loader(2);
    Answer first = refresh(loader, std::string("su-1"));
    ASSERT_TRUE(first.rows);
    // A row here is a whole month, an object whose single key is the month and whose value is its
    // transactions.
    ASSERT_EQ(first.rows->size(), 2u);
    EXPECT_EQ((*first.rows)[0]["2024-02"].size(), 3u);
    EXPECT_EQ((*first.rows)[1]["2024-01"].size(), 4u);
    auto body = plat::Json::parse(service().requestLog().back().body);
    EXPECT_EQ(body["pageInfo"], (plat::Json{{"startIndex", 0}, {"endIndex", 50}}));
    EXPECT_EQ(body["merchantInfo"]["saleUnitId"], "su-1");

    next(loader, std::string("su-1"));
    // The start counts transactions, 3 + 4 = 7, and not the two groups. Counting rows would ask
    // for five of them a second time.
    EXPECT_EQ(lastPageInfo(), (plat::Json{{"startIndex", 7}, {"endIndex", 57}}));
}

TEST_F(P2PCommonLazyLoaderTest, PaymentListsHandOnTheirCountAndZeroWhenTheServerSendsNone) {
    Loader due(5);
    Answer answer = refresh(due);
    ASSERT_TRUE(answer.extras);
    // The count travels as a string inside std::any; any_cast to a number type would throw.
    EXPECT_EQ(std::any_cast<std::string>(answer.extras->at("totalRequestCount")), "12");
    ASSERT_TRUE(answer.rows);
    EXPECT_EQ(answer.rows->size(), 11u);
    EXPECT_EQ(due.fetchDataArray().size(), 11u);
    EXPECT_EQ(due.getPaymentBMO()->paymentArray->size(), 11u);
    // True after the full first page of 11 rows, and false once the second page brings only one
    // more, 12 in all.
    EXPECT_TRUE(due.getPaymentBMO()->isDataRefreshNeeded);
    next(due);
    EXPECT_EQ(lastPageInfo(), (plat::Json{{"startIndex", 11}, {"endIndex", 21}}));
    EXPECT_EQ(due.fetchDataArray().size(), 12u);
    EXPECT_FALSE(due.getPaymentBMO()->isDataRefreshNeeded);

    Loader archived(6);
    Answer plain = refresh(archived);
    ASSERT_TRUE(plain.extras);
    // The archive reply has no count, so the caller gets "0" and not a missing key.
    EXPECT_EQ(std::any_cast<std::string>(plain.extras->at("totalRequestCount")), "0");
    EXPECT_EQ(service().requestLog().back().path, "v2/merchant/transaction/archive");
}

TEST_F(P2PCommonLazyLoaderTest, LatestPeopleRefreshHandsOnTheTotals) {
    Loader loader(7);
    Answer first = refresh(loader);
    EXPECT_EQ(first.rows->size(), 11u);
    // The total covers the whole list, not this page: 11 rows have come and 4 are left.
    EXPECT_EQ(std::any_cast<std::string>(first.extras->at("total")), "15");
    EXPECT_EQ(std::any_cast<std::string>(first.extras->at("totalUnreadCount")), "2");
    Answer more = next(loader);
    EXPECT_EQ(more.rows->size(), 15u);
    // The totals come with a refresh only, so a caller has to keep them while paging on.
    EXPECT_FALSE(more.extras);
}

TEST_F(P2PCommonLazyLoaderTest, AFailedMerchantSearchStillHandsOnTheList) {
    Loader loader(10);
    // The key must be spelled exactly as it stands here, since the parameters are looked up by
    // name.
    Loader::Params params{{"P2BMerchanSearchtext", std::string("merchant 1")}};
    Answer found = refresh(loader, params);
    EXPECT_EQ(found.rows->size(), 11u);  // "Merchant 1" and "Merchant 10" to "Merchant 19"
    EXPECT_EQ(plat::Json::parse(service().requestLog().back().body)["searchString"], "merchant 1");

    service().setCannedReply("saleUnit/searchWithLocation", service::Reply::json({}, 503));
    Answer failed = refresh(loader, params);
    // Unlike a failed purchase page, which hands over no rows, a failed search hands over a list
    // that is present but empty.
    ASSERT_TRUE(failed.rows);
    EXPECT_TRUE(failed.rows->empty());
    EXPECT_EQ(failed.info->clientErrorCode, "CE_1000");
    auto bmo = std::any_cast<std::shared_ptr<P2BMerchantSearchBMO>>(failed.extras->at("MerchantSearchValue"));
    EXPECT_TRUE(bmo);
}

// Overlapping calls: the later ones send nothing and are answered at once with the dropped
// answer, for every list type; once the answer is in, the next call goes out.
TEST_F(P2PCommonLazyLoaderTest, EveryListTypeDropsACallWhileOneIsUnderWay) {
    // The conversation's request carries the person's number encrypted under a payload key.
    Utils::setRandomKey("a2tra2tra2tra2tra2tra2tra2tra2tra2tra2tra2s=");  // 32 bytes
    auto person = std::make_shared<P2pUser>();
    person->strMobileNumber = "41234567";
    // One map serves several list types: the conversation needs the user, the merchant search its
    // text.
    const std::any params = Loader::Params{{"user", person}, {"P2BMerchanSearchtext", std::string("")}};
    for (int64_t type : {1, 2, 5, 6, 7, 9, 10}) {
        for (bool refreshFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "type " << type << (refreshFirst ? " refresh" : " next page"));
            Loader loader(type);
            // Type 2 takes the sale unit id as a bare string and not as a map.
            const std::any param = type == 2 ? std::any(std::string("su-1")) : params;
            // The counts of 1 and 2 below hold for one loader only, so the log has to start empty
            // in each round.
            service().clearRequestLog();
            int first = 0, dropped = 0;
            auto start = [&](int& counter) {
                auto done = [&counter](auto, auto, auto extras) {
                    // A real answer must not carry the mark of a dropped one, or callers could not
                    // tell them apart.
                    EXPECT_FALSE(Loader::isDroppedAnswer(extras));
                    ++counter;
                };
                if (refreshFirst) loader.refreshTableWithParamAndCompletionHandler(param, done);
                else loader.updateTableWithParamAndCompletionHandler(param, done);
            };
            auto droppedAnswer = [&](auto rows, auto info, auto extras) {
                EXPECT_FALSE(rows);
                EXPECT_FALSE(info);
                EXPECT_TRUE(Loader::isDroppedAnswer(extras));
                ++dropped;
            };
            // The main loop is not run yet, so this request is still under way when the next two
            // calls come.
            start(first);
            // A copy, so that it still shows the old rows if a dropped call were to change the
            // loader's own.
            const auto rowsBefore = loader.fetchDataArray();
            loader.updateTableWithParamAndCompletionHandler(param, droppedAnswer);
            loader.refreshTableWithParamAndCompletionHandler(param, droppedAnswer);
            EXPECT_EQ(dropped, 2);  // at once, before the first answer
            EXPECT_EQ(loader.fetchDataArray(), rowsBefore);
            ASSERT_TRUE(test::runMainUntil([&] { return first > 0; }));
            // Leaves time for a second answer to turn up before the counters are checked.
            settle();
            EXPECT_EQ(first, 1);
            EXPECT_EQ(dropped, 2);
            EXPECT_EQ(service().requestCount(), 1u);

            // The block on overlapping calls must be lifted by the answer: the same call now sends
            // a second request.
            int third = 0;
            start(third);
            ASSERT_TRUE(test::runMainUntil([&] { return third > 0; }));
            EXPECT_EQ(service().requestCount(), 2u);
        }
    }
}

// A model of a later subsystem reaches the loader only through the registration of its type.
class RecordingSource : public P2PLazyListSource {
public:
    // The number of rows the loader passed in at each next page.
    std::vector<size_t> heldAtNext;
    void refresh(const std::any&, PageBlock done) override {
        // The first list goes to the caller and the second is what the loader keeps. Their sizes
        // differ, 2 and 3, so the test can tell which one ended up where.
        done(Page{Rows{1, 2}, Rows{1, 2, 3}, std::make_shared<ResponseInfo>(), Extras{{"x", 1}}, std::nullopt});
    }
    void next(const std::any&, const Rows& held, PageBlock done) override {
        heldAtNext.push_back(held.size());
        // A page with nothing in it plays the failed call.
        done(Page{std::nullopt, std::nullopt, nullptr, std::nullopt, std::nullopt});
    }
    std::any model() const override { return std::string("model"); }
};

TEST_F(P2PCommonLazyLoaderTest, ARegisteredModelServesItsListType) {
    int made = 0;
    std::shared_ptr<RecordingSource> source;
    // Registration is by type number and outlives a single loader. The factory holds this test's
    // locals by reference, so it has to be removed before the test ends.
    Loader::registerListSource(42, [&] {
        ++made;
        source = std::make_shared<RecordingSource>();
        return source;
    });
    Loader loader(42);
    Answer first = refresh(loader);
    EXPECT_EQ(first.rows, (Loader::Rows{1, 2}));
    EXPECT_EQ(std::any_cast<int>(first.extras->at("x")), 1);
    EXPECT_EQ(loader.fetchDataArray().size(), 3u);
    Answer failed = next(loader);
    EXPECT_FALSE(failed.rows);
    EXPECT_EQ(loader.fetchDataArray().size(), 3u);  // a failed page keeps the rows
    EXPECT_EQ(made, 1);                             // one model for the loader's life
    ASSERT_TRUE(source);
    // The source was given the 3 rows kept, not the 2 handed to the caller.
    EXPECT_EQ(source->heldAtNext, std::vector<size_t>{3});
    EXPECT_EQ(loader.p2pPeopleLatestTransaction(), nullptr);  // a model of another class
    // A null factory takes the type out again, so that no later loader calls into locals that are
    // gone.
    Loader::registerListSource(42, nullptr);
}

TEST_F(P2PCommonLazyLoaderTest, OtherTypesDoNothing) {
    // For these numbers neither call answers or sends anything, so a caller must not wait for its
    // block.
    for (int64_t type : {0, 3, 4, 8, 11}) {
        Loader loader(type);
        bool called = false;
        loader.refreshTableWithParamAndCompletionHandler({}, [&](auto, auto, auto) { called = true; });
        loader.updateTableWithParamAndCompletionHandler({}, [&](auto, auto, auto) { called = true; });
        // Runs whatever is queued, so a block that was merely posted for later would be noticed
        // too.
        plat::RunLoop::main().drain();
        EXPECT_FALSE(called) << type;
    }
    EXPECT_EQ(service().requestCount(), 0u);
}

TEST_F(P2PCommonLazyLoaderTest, AnAnswerForALoaderThatIsGoneIsDropped) {
    bool called = false;
    {
        // The loader lives only in this scope and is destroyed right after the call, while its
        // request is under way.
        Loader loader(7);
        loader.refreshTableWithParamAndCompletionHandler({}, [&](auto, auto, auto) { called = true; });
    }
    // The request still reaches the service, so the block stays silent because the answer is
    // dropped, not because nothing was sent.
    ASSERT_TRUE(test::runMainUntil([&] { return service().requestCount() == 1; }));
    settle();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace tovan
