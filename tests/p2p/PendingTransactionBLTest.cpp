/*
 * Checks the call that asks whether money waiting for the user needs BankID and keeps the result
 * as a flag. The helper ask makes one call and turns its callback into a code and a tag;
 * answerFlags sets the reply the service will give, while the last test uses the ledger's own
 * entries. A successful answer works the flag out again from the list, and a failure reports its
 * code and leaves the flag alone.
 */
#include "p2p/PendingTransactionBL.h"

#include <gtest/gtest.h>

#include "platform/net/Reachability.h"
#include "tests/p2p/P2PFixture.h"

namespace tovan {
namespace {

class PendingTransactionBLTest : public test::P2PServiceTest {
protected:
    struct Outcome {
        // Starts at values that no test expects, so an answer that never came cannot pass for a
        // real one.
        int64_t code = -1;
        int64_t tag = -1;
    };
    Outcome ask(PendingTransactionBL& bl) {
        std::optional<Outcome> out;
        bl.callPendingTransactionWithBlock([&](const std::any&, int64_t code, int64_t tag) { out = Outcome{code, tag}; });
        EXPECT_TRUE(test::runMainUntil([&] { return out.has_value(); }));
        settle();
        return out.value_or(Outcome{});
    }
    void answerFlags(const std::vector<plat::Json>& flags) {
        plat::Json list = plat::Json::array();
        for (const auto& f : flags) list.push_back({{"transactionId", "T"}, {"isBankIDRequired", f}});
        service().setCannedReply("payment/getReceivePendingTransaction",
                                 service::Reply::json({{"errorCode", "9000"}, {"lstTransactionDTO", list}}));
    }
};

// Any waiting amount that needs BankID sets the flag, wherever it stands in the list.
TEST_F(PendingTransactionBLTest, AnyElementThatNeedsBankIdSetsTheFlag) {
    auto bl = std::make_shared<PendingTransactionBL>();
    // One true element is enough, also as the text "true"; null and 5 do no harm beside it. An
    // empty list counts as no need and clears the flag.
    const std::vector<std::pair<std::vector<plat::Json>, bool>> cases = {
        {{true, true, false}, true},
        {{false, false, true}, true},
        {{false, false}, false},
        {{"true", nullptr, 5}, true},
        {{}, false},
    };
    for (const auto& [flags, expected] : cases) {
        SCOPED_TRACE(plat::Json(flags).dump());
        bl->isBankIdRequiredForPeningTransaction = !expected;
        answerFlags(flags);
        const auto outcome = ask(*bl);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.tag, 1558);
        EXPECT_EQ(bl->isBankIdRequiredForPeningTransaction, expected);
    }
    EXPECT_EQ(plat::Json::parse(last().body), (plat::Json{{"tokenID", Utils::getTokenID()}}));
    // Once answered, nothing but bl still owns the web access object.
    EXPECT_EQ(bl->objWebAcessPendingTransaction.use_count(), 1);
}

TEST_F(PendingTransactionBLTest, FailuresKeepTheFlag) {
    auto bl = std::make_shared<PendingTransactionBL>();
    bl->isBankIdRequiredForPeningTransaction = true;
    struct Case {
        const char* name;
        service::Reply reply;
        int64_t code;
    };
    // The refusal carries an empty list, which would clear the flag on success. HTTP 500 is
    // reported although the body says 9000, and text that is not JSON gives 8787 although the
    // status is 200.
    const std::vector<Case> cases = {
        {"refusal", service::Reply::json({{"errorCode", 1024}, {"lstTransactionDTO", plat::Json::array()}}), 1024},
        {"HTTP 500", service::Reply::json({{"errorCode", "9000"}}, 500), 500},
        {"not JSON", service::Reply{200, "oops", {{"Content-Type", "text/plain"}}}, 8787},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().setCannedReply("payment/getReceivePendingTransaction", c.reply);
        EXPECT_EQ(ask(*bl).code, c.code);
        EXPECT_TRUE(bl->isBankIdRequiredForPeningTransaction);
    }
    // The log is emptied so that the zero below speaks for the offline call alone.
    service().clearRequestLog();
    plat::net::Reachability::setReachable(false);
    EXPECT_EQ(ask(*bl).code, 123456789);
    plat::net::Reachability::setReachable(true);
    EXPECT_EQ(service().requestCount(), 0u);
    EXPECT_TRUE(bl->isBankIdRequiredForPeningTransaction);
}

// Two calls under way at once: each is sent and each caller hears its own answer once.
TEST_F(PendingTransactionBLTest, OverlappingCallsAreEachAnsweredOnce) {
    auto bl = std::make_shared<PendingTransactionBL>();
    answerFlags({false});
    std::vector<int> answered(2, 0);
    for (int i = 0; i < 2; ++i)
        bl->callPendingTransactionWithBlock([&answered, i](const std::any&, int64_t code, int64_t) {
            if (code == 0) ++answered[i];
        });
    EXPECT_TRUE(test::runMainUntil([&] { return answered[0] + answered[1] == 2; }));
    // Waiting ends at two answers; settling then lets an extra one arrive, and {1, 1} rules out
    // one caller being told twice and the other not at all.
    settle();
    EXPECT_EQ(answered, (std::vector<int>{1, 1}));
    EXPECT_EQ(service().requestCount(), 2u);
}

// The service's own answer: money sent to the user and held for BankID.
TEST_F(PendingTransactionBLTest, HeldMoneyFromTheService) {
    auto bl = std::make_shared<PendingTransactionBL>();
    // Asking first with nothing held shows that the later true comes from the entry added below.
    EXPECT_EQ(ask(*bl).code, 0);
    EXPECT_FALSE(bl->isBankIdRequiredForPeningTransaction);
    service::P2PLedger::Entry held;
    held.id = "T900";
    held.type = "200";
    held.from = kPer;
    held.to = me();
    held.amount = "25000.00";
    held.status = "1";
    held.isBankIDRequired = true;
    ledger().addEntry(held);
    EXPECT_EQ(ask(*bl).code, 0);
    EXPECT_TRUE(bl->isBankIdRequiredForPeningTransaction);
}

}  // namespace
}  // namespace tovan
