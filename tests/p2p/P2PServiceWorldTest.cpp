/*
 * Runs payments, requests, chat messages and searches through the handlers against the demo
 * service, then checks the outcome by the answer, by a second call or by reading the ledger. The
 * two helpers fetch the people list and one conversation as the logged-in user sees them, while
 * the ledger also shows the other person's side. The tests count on Per's request R1001 being
 * pending at the start, with status 5, although one of them pays it.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "service/routes/ProfileRoutes.h"
#include "tests/p2p/P2PFixture.h"

namespace tovan {
namespace {

using Done = std::function<void(std::shared_ptr<Response>)>;

using Rows = test::Recorder;

class P2PServiceWorldTest : public test::P2PServiceTest {
protected:
    // Returns the whole reply, whose people stand under "users". An empty search asks for the
    // latest rows from index 0 to 10; any other text goes to the search call.
    plat::Json latest(const std::string& search = "") {
        auto rows = std::make_shared<Rows>();
        auto h = handlerFor(rows);
        auto r = run<std::shared_ptr<Response>>([&](Done d) {
            if (search.empty()) h->fetchLatestP2PTransactionListListFromIndexToIndexWithCompletionHandler(0, 10, d);
            else h->transactionSearchCompleteHandler(search, d);
        });
        EXPECT_TRUE(r && r->isSuccess());
        return rows->received;
    }
    // The number travels encrypted and the profile id as plain text, with "0" for a person who has
    // no profile. The rows come newest first.
    plat::Json conversationWith(const std::string& number, const std::string& profileId) {
        auto rows = std::make_shared<Rows>();
        auto r = run<std::shared_ptr<Response>>([&](Done d) {
            handlerFor(rows)->retriveTransactionHistoryAndTokenIdAndProfileIdAndStartIndexAndEndIndexCompleteHandler(
                Utils::encryptData(number), Utils::getTokenID(), profileId, 0, 20, d);
        });
        EXPECT_TRUE(r && r->isSuccess());
        return rows->received["messages"];
    }
};

// Money the user sends shows in the user's lists as sent and in the receiver's as received.
TEST_F(P2PServiceWorldTest, APaymentAppearsInBothPeoplesLists) {
    auto p = payment(7, kIngrid, "250", "2.50");
    auto response = run<std::shared_ptr<Response>>([&](Done d) {
        handlerFor(p)
            ->approvePaymentForWithseletedCardIdAndTransactionInfoAndTokenIdAndSenderMobileNumberWithRequestTrasnactionIdWithCompleteHandler(
                "5001", p, Utils::getTokenID(), Utils::encryptData(kIngrid), "",
                [d](auto r, const plat::Json&) { d(r); });
    });
    ASSERT_TRUE(response->isSuccess());
    // The approve answer has written the new id into the payment, so the same id can be looked for
    // in the lists.
    const std::string id = p->transaction->strTransactionId;

    const plat::Json mine = conversationWith(kIngrid, "2002");
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["transactionId"], id);
    EXPECT_EQ(mine[0]["category"], "Sent");
    EXPECT_EQ(mine[0]["transactionStatus"], "3");
    // The amount went in as 250 and comes back with two decimals; the 2.50 fee is not added to it.
    EXPECT_EQ(mine[0]["transactionAmount"], "250.00");

    const plat::Json users = latest()["users"];
    ASSERT_GE(users.size(), 2u);
    EXPECT_EQ(users[0]["transactionId"], id);  // newest first
    EXPECT_EQ(users[0]["firstName"], "Ingrid");
    EXPECT_EQ(users[1]["transactionId"], "R1001");  // Per's request

    const auto theirs = ledger().latestPerCounterpart(kIngrid, "");
    ASSERT_EQ(theirs.size(), 1u);
    // The sealing function is passed in, so a readable prefix can take the place of encryption and
    // show whose number was sealed: the payer's.
    const plat::Json row = ledger().rowFor(theirs[0], kIngrid, [](const std::string& n) { return "sealed " + n; });
    EXPECT_EQ(row["category"], "Received");
    EXPECT_EQ(row["mobileNumber"], "sealed " + me());

    // The search finds people by name or number.
    EXPECT_EQ(latest("INGRID")["users"].size(), 1u);
    EXPECT_EQ(latest("4123")["users"][0]["firstName"], "Per");
    // No hit is still a success with an empty list, because latest expects success first.
    EXPECT_TRUE(latest("Kari")["users"].empty());
}

// Money to someone without a profile waits for them; a request of theirs cannot be made.
TEST_F(P2PServiceWorldTest, MoneyToSomeoneWithoutProfileWaits) {
    auto p = payment(1, kSofie, "80");
    auto response = run<std::shared_ptr<Response>>([&](Done d) {
        handlerFor(p)
            ->approvePaymentForWithseletedCardIdAndTransactionInfoAndTokenIdAndSenderMobileNumberWithRequestTrasnactionIdWithCompleteHandler(
                "5001", p, Utils::getTokenID(), Utils::encryptData(kSofie), "", [d](auto r, const plat::Json&) { d(r); });
    });
    ASSERT_TRUE(response->isSuccess());
    // Status 1 means still waiting; the payment to Ingrid, who has a profile, went straight to 3.
    EXPECT_EQ(conversationWith(kSofie, "0")[0]["transactionStatus"], "1");

    // Nobody the user knows: refused.
    auto stranger = payment(1, "99999999", "80");
    auto refused = run<std::shared_ptr<Response>>([&](Done d) {
        handlerFor(stranger)
            ->approvePaymentForWithseletedCardIdAndTransactionInfoAndTokenIdAndSenderMobileNumberWithRequestTrasnactionIdWithCompleteHandler(
                "5001", stranger, Utils::getTokenID(), Utils::encryptData("99999999"), "",
                [d](auto r, const plat::Json&) { d(r); });
    });
    EXPECT_EQ(refused->responseInfo->responseCode, "1025");
}

// A request can be paid once, and not after it was rejected.
TEST_F(P2PServiceWorldTest, ARequestIsServedOnce) {
    auto pay = [&](const std::string& requestId) {
        // Each attempt builds a new payment, so the second refusal depends on what the ledger
        // remembers and not on fields left in the object. The request id is given twice, on the
        // transaction and as an argument.
        auto p = payment(9, kPer, "120.00");
        p->transaction->strRequestId = requestId;
        return run<std::shared_ptr<Response>>([&](Done d) {
            handlerFor(p)
                ->approvePaymentForWithseletedCardIdAndTransactionInfoAndTokenIdAndSenderMobileNumberWithRequestTrasnactionIdWithCompleteHandler(
                    "5001", p, Utils::getTokenID(), Utils::encryptData(kPer), requestId,
                    [d](auto r, const plat::Json&) { d(r); });
        });
    };
    EXPECT_TRUE(pay("R1001")->isSuccess());
    EXPECT_EQ(pay("R1001")->responseInfo->responseCode, "1024");
    auto request = std::make_shared<P2pTransactionInfo>();
    auto rejected = run<std::shared_ptr<ResponseInfo>>([&](auto d) { request->rejectTransactionCompleteHandler("R1001", d); });
    EXPECT_EQ(rejected->responseCode, "1024");
    // The refused rejection leaves the 6 that paying set; an accepted one would have written 7.
    EXPECT_EQ(ledger().entry("R1001")->status, "6");
}

TEST_F(P2PServiceWorldTest, ChatMessagesJoinTheConversation) {
    auto owner = std::make_shared<Rows>();
    auto info = run<std::shared_ptr<ResponseInfo>>([&](auto d) {
        handlerFor(owner)
            ->sendMessageAndAuthTokenIdAndreceiverMobileNumberCompleteHandler("Takk for sist", "", Utils::encryptData(kPer), d);
    });
    ASSERT_TRUE(info && info->isSuccess());
    const plat::Json rows = conversationWith(kPer, "2001");
    // The conversation holds the new message and Per's earlier request: chat rows and money rows
    // share one list and are told apart by type.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["type"], "100");
    EXPECT_EQ(rows[0]["message"], "Takk for sist");
    EXPECT_EQ(rows[1]["transactionId"], "R1001");
}

// Without a session nothing is answered from the world.
TEST_F(P2PServiceWorldTest, UnknownTokenHasExpired) {
    // The rejection itself would be valid, so the 1003 comes from the token alone, and the ledger
    // still showing 5 proves that nothing was changed.
    Utils::setDeviceTokenId("stale");
    auto request = std::make_shared<P2pTransactionInfo>();
    auto info = run<std::shared_ptr<ResponseInfo>>([&](auto d) { request->rejectTransactionCompleteHandler("R1001", d); });
    EXPECT_EQ(info->responseCode, "1003");
    EXPECT_EQ(ledger().entry("R1001")->status, "5");
}

}  // namespace
}  // namespace tovan

namespace tovan {
namespace {

// The card issuer of the demo world asks for 3-D Secure for the user's second usable card at
// any amount and for every card above 5 000 kr; the default card below that pays at once.
TEST_F(P2PServiceWorldTest, ApproveAsksFor3DSecureByCardAndAmount) {
    struct Case {
        const char* card;
        const char* amount;
        bool secure;
    };
    // The amount limit is strict: 5000 still pays at once and 5001 does not. The secure card is
    // held even at 100.
    const std::vector<Case> cases = {
        {"5001", "100", false},
        {"5001", "5000", false},
        {"5001", "5001", true},
        {service::OperatorWorld::kSecureCardId, "100", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " " + c.amount);
        auto p = payment(3, kPer, c.amount);
        auto response = run<std::shared_ptr<Response>>([&](Done d) {
            handlerFor(p)
                ->approvePaymentForWithseletedCardIdAndTransactionInfoAndTokenIdAndSenderMobileNumberWithRequestTrasnactionIdWithCompleteHandler(
                    c.card, p, Utils::getTokenID(), Utils::encryptData(kPer), "", [d](auto r, const plat::Json&) { d(r); });
        });
        ASSERT_TRUE(response->isSuccess());
        EXPECT_EQ(p->transaction->isAutheticateRequired, c.secure);
        // A payment that needs 3-D Secure is still answered as a success but has no transaction id
        // yet, so the flag and the missing id go together.
        EXPECT_EQ(p->transaction->strTransactionId.empty(), c.secure) << "held until authenticated";
    }
    const auto cards = service::demoProfileCards();
    const auto secure = std::find_if(cards.begin(), cards.end(),
                                     [](const auto& card) { return card.id == service::OperatorWorld::kSecureCardId; });
    // The end iterator must be ruled out before the card is read, and ASSERT stops the test here
    // if it is.
    ASSERT_NE(secure, cards.end()) << "the profile offers the card";
    EXPECT_FALSE(secure->isExpired);
    EXPECT_FALSE(secure->isDefault);
}

}  // namespace
}  // namespace tovan
