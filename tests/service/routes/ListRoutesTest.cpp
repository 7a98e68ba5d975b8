#include "service/routes/ListRoutes.h"

#include <gtest/gtest.h>

#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "tests/support/TovanTest.h"

namespace tovan::service {
namespace {

class ListRoutesTest : public test::TovanTest {
protected:
    plat::Json answered(const std::string& path, const plat::Json& body) {
        Request request;
        request.method = "POST";
        request.basePath = kP2BBasePath;
        request.path = path;
        plat::Json withSession = body;
        withSession["tokenID"] = token;
        request.body = withSession.dump();
        const Reply reply = service.answer(request);
        EXPECT_EQ(reply.status, 200);
        return plat::Json::parse(reply.body, nullptr, false)["result"];
    }
    plat::Json listed(const std::string& path, const plat::Json& body) { return answered(path, body)["transactionList"]; }
    LocalService service;
    const std::string token = service.world().logInOnAnotherPhone("91234567", "1357").token;
};

// Found by fuzzing: a start index at the top of the range overflowed the window's end.
TEST_F(ListRoutesTest, WindowsClampToTheListAtAnyStartIndex) {
    const struct { plat::Json page; size_t rows; } cases[] = {
        {{{"startIndex", 0}}, 11},                                // an end of none means start + 10
        {{{"startIndex", 10}}, 6},                                // cut at the list's end
        {{{"startIndex", 5}, {"endIndex", 7}}, 3},
        {{{"startIndex", "-3"}, {"endIndex", 1}}, 2},             // a negative start counts from 0
        {{{"startIndex", "99999999999999999999"}}, 0},            // saturates: past every list
        {{{"startIndex", "9223372036854775800"}, {"endIndex", 0}}, 0},
    };
    for (const auto& c : cases) {
        // The coffee bar's 16 purchases of the demo user's history.
        EXPECT_EQ(listed("v2/merchant/transaction", {{"pageInfo", c.page}, {"merchantInfo", {{"saleUnitId", "201"}}}}).size(),
                  c.rows)
            << c.page.dump();
    }
}

// A shop's history shows every paid purchase alike: the scheme of the card that paid it, what
// this session paid as the demo history's purchases, and its receipt the card's number as the
// payment recorded it.
TEST_F(ListRoutesTest, EveryPaidPurchaseNamesTheCardThatPaidIt) {
    const plat::Json paid = answered("v1/payment/p2b/approve",
                                     {{"transactionInfo", {{"tovanTransactionId", "7001"}, {"paymentCardId", "5001"}}}});
    ASSERT_EQ(paid["transactionInfo"].value("tovanTransactionStatus", 0), 3) << paid.dump();
    const plat::Json rows = listed("v2/merchant/transaction",
                                   {{"pageInfo", {{"startIndex", 0}, {"endIndex", 99}}}, {"merchantInfo", {{"saleUnitId", "201"}}}});
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("tovanTransactionId", ""), "7001");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dump());
        const std::string type = row.value("cardType", "");
        EXPECT_TRUE(type == "VISA" || type == "MASTERCARD");
    }
    const struct {
        const char* id;
        const char* type;
        const char* number;
    } receipts[] = {
        {"7001", "VISA", "4571XXXXXXXX1234"},        // this session's, with the default card
        {"H8000", "VISA", "4571XXXXXXXX1234"},       // the demo history's, with the default card
        {"H8007", "MASTERCARD", "5200XXXXXXXX0007"},  // and with the "Kredittkort"
    };
    for (const auto& r : receipts) {
        SCOPED_TRACE(r.id);
        const plat::Json t =
            answered("v2/merchant/transaction/details", {{"transactionInfo", {{"tovanTransactionId", r.id}}}})["transactionInfo"];
        EXPECT_EQ(t.value("cardType", ""), r.type);
        EXPECT_EQ(t.value("senderCardNumber", ""), service.world().encryptForToken(token, r.number));
    }
}

}  // namespace
}  // namespace tovan::service
