/*
 * Checks the payment object that carries a transaction, a counterpart and a chosen card. The first
 * fixture hands it JSON directly, with a tag as second argument that names the call the answer
 * belongs to, and reads the fields back. The second sends payments and requests to the test
 * service, where run waits for the callback before the checks go on. Cards come from the shared
 * customer profile, so the test that fills its card list also empties it.
 */
#include "p2p/P2PPaymentInfo.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/CardInfoBO.h"

#include <gtest/gtest.h>

#include "people/P2pUser.h"
#include "tests/p2p/P2PFixture.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

class P2PPaymentInfoTest : public test::TovanTest {};

TEST_F(P2PPaymentInfoTest, DefaultMessageByType) {
    // An empty message gets a default chosen by type: 3 takes TOVAN_TEXT, 4 takes
    // REQUEST_MONEY_DEFAULT_MESSAGE, and types outside both groups, such as 0 and -1, keep the
    // message they had.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {1, "TOVAN_TEXT"}, {3, "TOVAN_TEXT"}, {7, "TOVAN_TEXT"}, {12, "TOVAN_TEXT"}, {5, "TOVAN_TEXT"},
        {6, "TOVAN_TEXT"}, {9, "TOVAN_TEXT"}, {2, "REQUEST_MONEY_DEFAULT_MESSAGE"}, {4, "REQUEST_MONEY_DEFAULT_MESSAGE"},
        {8, "REQUEST_MONEY_DEFAULT_MESSAGE"}, {13, "REQUEST_MONEY_DEFAULT_MESSAGE"},
        {14, "REQUEST_MONEY_DEFAULT_MESSAGE"}, {0, "as it was"}, {10, "as it was"}, {11, "as it was"},
        {15, "as it was"}, {-1, "as it was"}};
    for (const auto& [type, message] : cases) {
        SCOPED_TRACE(type);
        auto p = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(type, nullptr);
        // The earlier text makes "left alone" distinguishable from "set to empty".
        p->transaction->strMessage = "as it was";
        p->updateTransactionMessage("");
        EXPECT_EQ(p->transaction->strMessage, message);
        // Typed text wins over the default for every type in the table and is not trimmed: the
        // outer spaces survive.
        p->updateTransactionMessage("  Til deg ");
        EXPECT_EQ(p->transaction->strMessage, "  Til deg ");
    }
}

TEST_F(P2PPaymentInfoTest, PeopleListRowAndItsPreview) {
    struct Case {
        plat::Json row;
        std::string preview;
    };
    // Category and type pick the preview: a received 200 is money sent to the user, a 300 is a
    // request, and a 100 shows its message. Amounts may be text or numbers and get two decimals,
    // so 1234.5 becomes 1 234,50 with a no-break space after the thousands.
    const std::vector<Case> cases = {
        {{{"category", "Received"}, {"type", "200"}, {"transactionAmount", "150"}}, "SENT_YOU kr 150,00"},
        {{{"category", "Received"}, {"type", "300"}, {"transactionAmount", 1234.5}}, "IS_REQUESTING kr 1\u00a0234,50"},
        {{{"category", "Sent"}, {"type", "300"}, {"transactionAmount", "20"}}, "YOU_REQUEST_KR_20,00"},
        {{{"category", "Sent"}, {"type", "100"}, {"message", "Hei"}}, "Hei"},
        {{{"category", "Sent"}, {"type", "100"}}, ""},
        {{{"type", "7"}, {"lastMessage", "Takk"}}, "Takk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.dump());
        P2PPaymentInfo row;
        row.writeToObjectWithParams(c.row, nullptr);
        ASSERT_TRUE(row.transaction);
        ASSERT_TRUE(row.p2pUser);
        EXPECT_EQ(row.transactionSettlementText, c.preview);
    }
    P2PPaymentInfo counted;
    // A count sent as text is parsed, and a null keeps the 3 read before.
    counted.writeToObjectWithParams({{"unreadCount", "3"}}, nullptr);
    EXPECT_EQ(counted.unreadCount, 3);
    counted.writeToObjectWithParams({{"unreadCount", nullptr}}, nullptr);
    EXPECT_EQ(counted.unreadCount, 3);
}

TEST_F(P2PPaymentInfoTest, AnswersGoWhereTheirTagSays) {
    auto p = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(3, nullptr);
    auto transaction = p->transaction;
    p->writeToObjectWithParams({{"surchargeFee", "4.00"}}, {{"surchargeFee", "surchargeFee"}});
    EXPECT_EQ(transaction->strTransactionFee, "4.00");
    p->writeToObjectWithParams({{"tovanTransactionId", "T1"}}, {{"approvePayment", "approvePayment"}});
    EXPECT_EQ(transaction->strTransactionId, "T1");
    // This answer sets the id to T2 as well as the status, which is why T2 is still expected after
    // the requestMoney answer below.
    p->writeToObjectWithParams({{"transactionId", "T2"}, {"transactionStatus", "3"}}, {{"autheticate", "autheticate"}});
    EXPECT_EQ(transaction->strTransactionStatus, "3");
    p->writeToObjectWithParams({{"transactionId", "T3"}}, {{"requestMoney", "requestMoney"}});
    EXPECT_EQ(transaction->strTransactionId, "T2");
    // Answers are written into the transaction that already exists, so a pointer taken earlier
    // stays current.
    EXPECT_EQ(p->transaction, transaction);

    // Request details: an empty list changes nothing; otherwise the first element.
    P2PPaymentInfo pending;
    const plat::Json detailTag = {{"requestTransactionDetail", "requestTransactionDetail"}};
    pending.writeToObjectWithParams({{"users", plat::Json::array()}}, detailTag);
    EXPECT_FALSE(pending.transaction);
    EXPECT_FALSE(pending.p2pUser);
    // R7 comes first and is taken; R8 leaves no trace. Since R7 has type 300, its id also becomes
    // the request id.
    pending.writeToObjectWithParams(
        {{"users", {{{"type", "300"}, {"transactionId", "R7"}, {"transactionStatus", "5"}}, {{"transactionId", "R8"}}}}},
        detailTag);
    ASSERT_TRUE(pending.transaction);
    ASSERT_TRUE(pending.p2pUser);
    EXPECT_EQ(pending.transaction->strTransactionId, "R7");
    EXPECT_EQ(pending.transaction->strRequestId, "R7");
    EXPECT_EQ(pending.transaction->strTransactionStatus, "5");
}

class P2PPaymentProcessTest : public test::P2PServiceTest {};

// Types that neither pay nor ask send nothing and never answer.
TEST_F(P2PPaymentProcessTest, ProcessDispatchesByType) {
    for (int64_t type : {0, 10, 11, 15}) {
        auto p = payment(type, kPer, "100");
        bool called = false;
        p->processPaymentWithCompleteHandler([&](auto) { called = true; });
        // Draining the main loop lets a queued answer run while called is still alive; without it
        // the check could pass too early.
        plat::RunLoop::main().drain();
        EXPECT_FALSE(called) << type;
    }
    EXPECT_EQ(service().requestCount(), 0u);

    auto ask = payment(4, kIngrid, "75");
    auto asked = run<std::shared_ptr<Response>>([&](auto done) { ask->processPaymentWithCompleteHandler(done); });
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->isSuccess());
    EXPECT_EQ(last().path, "payment/requestPaymentV02");
    // The number under senderMobileNumber is that of the person asked, who would send the money.
    EXPECT_EQ(last().decrypted["senderMobileNumber"], kIngrid);

    // A send without a card is not sent: the card comes from the profile.
    auto send = payment(3, kIngrid, "75");
    auto refused = run<std::shared_ptr<Response>>([&](auto done) { send->processPaymentWithCompleteHandler(done); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->responseInfo->clientErrorCode, IP2PTransactionDataHandler::kIncompleteRequest);
    // The count is still the one from the request above, so the refusal was made before anything
    // went out.
    EXPECT_EQ(service().requestCount(), 1u);
}

// The confirmation screen starts from the profile's default card; without one nothing is chosen.
TEST_F(P2PPaymentProcessTest, DefaultCardComesFromTheProfile) {
    auto profile = CustomerProfile::customerProfileShareInstance();
    auto other = std::make_shared<CardInfoBO>();
    other->strCardId = "5002";
    auto preferred = std::make_shared<CardInfoBO>();
    preferred->strCardId = "5001";
    preferred->isDefaultCard = true;
    auto send = payment(3, kIngrid, "75");
    profile->paymentCardInfoArray = {other};
    send->setDefaultCard();
    EXPECT_FALSE(send->selectedCard);
    // A lone card without the flag was not chosen above. Here the default card stands second, so
    // it is found by its flag and not by its place.
    profile->paymentCardInfoArray = {other, preferred};
    send->setDefaultCard();
    ASSERT_TRUE(send->selectedCard);
    EXPECT_EQ(send->selectedCard->strCardId, "5001");
    send->removeSeletcdCard();
    EXPECT_FALSE(send->selectedCard);
    // The profile is a shared instance and would carry these cards into whatever uses it next.
    profile->paymentCardInfoArray.clear();
}

TEST_F(P2PPaymentProcessTest, RequestDetailsOfAPushRequest) {
    auto request = std::make_shared<P2PPaymentInfo>();
    request->transactionType = 6;
    auto info = run<std::shared_ptr<ResponseInfo>>(
        [&](auto done) { request->requestTransactionDetailCompleteHandler("R1001", done); });
    ASSERT_TRUE(info && info->isSuccess());
    EXPECT_EQ(lastBody()["requestID"], "R1001");
    ASSERT_TRUE(request->transaction);
    EXPECT_EQ(request->transaction->strTransactionStatus, "5");
    EXPECT_EQ(request->transaction->strTransactionAmount, "120.00");
    EXPECT_EQ(request->transaction->strRequestId, "R1001");
    EXPECT_EQ(request->transaction->strCategory, "Received");
}

}  // namespace
}  // namespace tovan
