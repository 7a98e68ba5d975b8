/*
 * Exercises the person-to-person payment handler against the pinned local service, checking both
 * the request it sends and what it makes of the answer. A test builds an owner, either a payment
 * or a Recorder, gets a handler for it from handlerFor, and starts one operation through call,
 * which waits for the completion. What was sent is then read back from the service's request log,
 * and what was received from the owner and the completion's arguments. The log, canned replies and
 * reachability outlive a single call, so tests that loop over cases and count requests clear or
 * restore them as they go.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/net/Reachability.h"
#include "service/world/GroupLedger.h"
#include "tests/p2p/P2PFixture.h"
#include "tests/support/SecureValidationPage.h"

namespace tovan {
namespace {

using Done = std::function<void(std::shared_ptr<Response>)>;
using test::Recorder;

// Adds adapters that bring the handler's differing completion shapes down to one, Done, so that a
// table of cases can hold different operations side by side and check them with the same lines.
class P2PDataHandlerTest : public test::P2PServiceTest {
protected:
    // run expects exactly one completion and waits for the transfer to end, so the request log is
    // settled when this returns. If the completion never ran, the result is a null pointer, which
    // is why callers assert it before reading it.
    std::shared_ptr<Response> call(const std::function<void(Done)>& start) {
        return run<std::shared_ptr<Response>>(start);
    }
    // Adapts a completion with the whole answer to one with the envelope only.
    static auto answerOnly(Done done) {
        // done is captured by value because the completion runs after the function that built the
        // adapter has returned. The JSON argument is dropped; tests that need it pass their own
        // lambda instead.
        return [done](std::shared_ptr<Response> r, const plat::Json&) { done(std::move(r)); };
    }
    static auto infoOnly(Done done) {
        // Wraps the envelope in a fresh Response, so isSuccess and the code checks work the same
        // for operations that hand back only a ResponseInfo.
        return [done](std::shared_ptr<ResponseInfo> info) {
            auto r = std::make_shared<Response>();
            r->responseInfo = std::move(info);
            done(r);
        };
    }
    std::string token() { return Utils::getTokenID(); }
};

// Each operation's path and body as the service received it; encrypted members are checked
// after the service decrypted them.
TEST_F(P2PDataHandlerTest, EveryOperationPostsItsPathAndBody) {
    const std::string encPer = Utils::encryptData(kPer);
    struct Case {
        const char* name;
        std::function<void(Done)> start;
        const char* path;
        plat::Json body;  // members in order; encrypted ones as "*"
        // Plain values expected after decryption, by member name. Null means the operation has no
        // encrypted member, and the loop then skips that comparison.
        plat::Json decrypted;
    };
    auto recorder = std::make_shared<Recorder>();
    auto h = handlerFor(recorder);
    // The expected bodies take the token while this table is built, but the lambdas take it when
    // each call starts, so the session's token has to stay the same for the whole loop. The
    // lambdas also refer to h and encPer by reference, so both must be declared before the table
    // and outlive it.
    const std::vector<Case> cases = {
        {"profile look-up",
         [&](Done d) { h->getUserInformationFromTovanAndMobileNumberWithCompletionHandler(token(), encPer, d); },
         "profile/searchP2PProfile",
         {{"tokenID", token()}, {"isImageNotRequired", "Y"}, {"searchMobileNumbers", {"*"}}},
         {{"searchMobileNumbers", {kPer}}}},
        {"people list",
         [&](Done d) { h->fetchLatestP2PTransactionListListFromIndexToIndexWithCompletionHandler(11, 21, d); },
         "chatV01/getAllRecentMessagesV01",
         {{"tokenID", token()}, {"startIndex", "11"}, {"endIndex", "21"}, {"searchText", ""}, {"isImageNotRequired", "Y"}},
         nullptr},
        {"search", [&](Done d) { h->transactionSearchCompleteHandler("ola", d); }, "chatV01/getAllRecentMessagesV01",
         {{"tokenID", token()}, {"startIndex", "0"}, {"endIndex", "50"}, {"searchText", "ola"}, {"isImageNotRequired", "Y"}},
         nullptr},
        {"conversation",
         [&](Done d) {
             // The argument order differs from the body order: number, token, profile and range go
             // in, while the body starts with the token and the range. The range is passed as
             // numbers and sent as text, so 0 and 20 become "0" and "20".
             h->retriveTransactionHistoryAndTokenIdAndProfileIdAndStartIndexAndEndIndexCompleteHandler(encPer, token(),
                                                                                                       "2001", 0, 20, d);
         },
         "chatV02/getMessagesByUserV02",
         {{"tokenID", token()}, {"startIndex", "0"}, {"endIndex", "20"}, {"mobileNumber", "*"}, {"profileID", "2001"}},
         {{"mobileNumber", kPer}}},
        {"reject", [&](Done d) { h->rejectTransactionAndAuthTokenIdCompleteHandler("R1001", token(), infoOnly(d)); },
         "payment/rejectRequestPayment", {{"tokenID", token()}, {"requestPaymentId", "R1001"}}, nullptr},
        {"request details",
         [&](Done d) { h->requestTransactionDetailAndAuthTokenIdCompleteHandler("R1001", token(), infoOnly(d)); },
         "chatV01/getUserDetailsV01", {{"tokenID", token()}, {"requestID", "R1001"}}, nullptr},
        {"transaction details",
         [&](Done d) { h->transactionDetailAndAuthTokenIdCompleteHandler("T7", token(), infoOnly(d)); },
         "payment/getTransactionDetailsV02", {{"tokenID", token()}, {"transactionDetailId", "T7"}}, nullptr},
        // The chat message carries the current token whatever token it is given.
        {"chat message",
         [&](Done d) {
             h->sendMessageAndAuthTokenIdAndreceiverMobileNumberCompleteHandler("Hei", "stale", encPer, infoOnly(d));
         },
         "chatV01/sendMessageV01", {{"tokenID", token()}, {"message", "Hei"}, {"mobileNumber", "*"}},
         {{"mobileNumber", kPer}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the count below would include the requests of earlier cases.
        service().clearRequestLog();
        auto response = call(c.start);
        ASSERT_TRUE(response);
        // Also guards last(), which takes the back of the log and must not be called on an empty
        // one.
        ASSERT_EQ(service().requestCount(), 1u);
        const auto request = last();
        EXPECT_EQ(request.basePath, service::kP2PBasePath);
        EXPECT_EQ(request.path, c.path);
        plat::Json body = plat::Json::parse(request.body);
        for (const char* key : {"mobileNumber"}) {
            // The ciphertext is swapped for the star used in the table so that the rest of the
            // body can be compared literally. The number itself is compared below, through
            // request.decrypted.
            if (c.body.contains(key) && c.body[key] == "*") body[key] = "*";
        }
        if (c.body.contains("searchMobileNumbers")) body["searchMobileNumbers"] = {"*"};
        // Comparing the dumped text makes member order and value types part of the check: a
        // startIndex sent as the number 11 would not match the expected text "11".
        EXPECT_EQ(body.dump(), c.body.dump());
        if (!c.decrypted.is_null()) {
            for (const auto& [key, value] : c.decrypted.items()) EXPECT_EQ(request.decrypted[key], value) << key;
        }
    }
}

// Shows how the payment type decides the path and the id key. Types 1 and 3 send no id, 5 and 9
// send requestPaymentId, and 12 goes to the split-bill path with expenseSettlementId.
TEST_F(P2PDataHandlerTest, ApproveBodiesByType) {
    struct Case {
        int64_t type;
        std::string requestId;
        const char* path;
        const char* idKey;  // nullptr: neither id key is sent
        // Rows that stop before this field pay Per 150. The rows for R1001 and 7001 override the
        // amount, and the latter the receiver too, to match the entry being paid.
        const char* to = kPer;
        const char* amount = "150";
    };
    const std::vector<Case> cases = {
        {3, "", "v1/payment/p2p/approve", nullptr},
        {1, "", "v1/payment/p2p/approve", nullptr},
        // Per's request is paid with its own amount.
        {9, "R1001", "v1/payment/p2p/approve", "requestPaymentId", kPer, "120"},
        // An accept without the request's id still names the key, with the empty text.
        {5, "", "v1/payment/p2p/approve", "requestPaymentId"},
        // The demo world's settlement row 7001: the user owes Lars 350.00.
        {12, "7001", "v1/payment/splitbill/approve", "expenseSettlementId", "93456789", "350.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        service().clearRequestLog();
        // The payment is both the handler's owner and an argument of the call, so the answer is
        // written back into the same object that supplied the body. That is what the checks on p
        // at the end of the loop rely on. The blank message given by the helper comes out as
        // "TOVAN_TEXT" for these types.
        auto p = payment(c.type, c.to, c.amount, "1.50");
        auto response = call([&](Done d) {
            handlerFor(p)
                ->approvePaymentForWithseletedCardIdAndTransactionInfoAndTokenIdAndSenderMobileNumberWithRequestTrasnactionIdWithCompleteHandler(
                    "5001", p, token(), Utils::encryptData(c.to), c.requestId, answerOnly(d));
        });
        ASSERT_TRUE(response);
        EXPECT_TRUE(response->isSuccess()) << response->responseInfo->responseCode;
        ASSERT_EQ(last().path, c.path);
        plat::Json body = lastBody();
        // Has to come from the decrypted members, since the next line overwrites the ciphertext in
        // the parsed body.
        EXPECT_EQ(last().decrypted["receiverMobileNumber"], c.to);
        body["receiverMobileNumber"] = "*";
        plat::Json expected = {{"tokenID", token()},
                               {"transactionAmount", c.amount},
                               {"transactionText", "TOVAN_TEXT"},
                               {"receiverMobileNumber", "*"},
                               {"surchargeFee", "1.50"},
                               {"cardId", "5001"}};
        // Added last because the text comparison is sensitive to order: the id key must follow
        // cardId. For type 12 the expected body ends with expenseSettlementId "7001", for type 5
        // with an empty requestPaymentId.
        if (c.idKey) expected[c.idKey] = c.requestId;
        EXPECT_EQ(body.dump(), expected.dump());
        EXPECT_FALSE(p->transaction->strTransactionId.empty());
        EXPECT_FALSE(p->transaction->isAutheticateRequired);
    }
    // Per's request was paid once: the service knows it is no longer pending.
    EXPECT_EQ(ledger().entry("R1001")->status, "6");
}

TEST_F(P2PDataHandlerTest, RequestMoneyPathsAndRefusedTypes) {
    // Hytteturen's settlement started by the user, its admin: Ingrid owes Per 8.33, which the
    // user asks of her on Per's behalf.
    auto& groups = service().world().groups();
    // Must come first: the row that the type 14 request refers to is looked up in the group's
    // settlement afterwards. A failure here ends the test, as the lookup below would have nothing
    // dependable to find.
    ASSERT_EQ(groups.markAsSettled(service().world().user().mobileNumber, "301", "", true, true).code, 9000);
    // The row's id is found by who owes, member "3013", rather than written into the test. It
    // stays empty if no row matches.
    std::string ingridsRow;
    const auto cabin = groups.group("301");
    for (const auto& t : cabin->settlement)
        if (t.fromId == "3013") ingridsRow = t.settlementId;
    for (int64_t type : {8, 14}) {
        SCOPED_TRACE(type);
        auto p = payment(type, kIngrid, type == 14 ? "8.33" : "300");
        // The request-money call has no parameter for an id, unlike approve, so the settlement row
        // travels in the payment itself. Type 8 leaves it empty and its body must not contain
        // expenseSettlementId.
        p->transaction->strRequestId = type == 14 ? ingridsRow : "";
        auto response = call([&](Done d) {
            handlerFor(p)->requestMoneyTransactionAndTransactionInfoWandSenderMobileNumberWithCompleteHandler(
                token(), p, Utils::encryptData(kIngrid), answerOnly(d));
        });
        EXPECT_TRUE(response->isSuccess());
        EXPECT_EQ(last().path, type == 8 ? "payment/requestPaymentV02" : "splitBillPayment/requestPayment");
        EXPECT_EQ(last().decrypted["senderMobileNumber"], kIngrid);
        const plat::Json body = lastBody();
        EXPECT_EQ(body["transactionText"], "REQUEST_MONEY_DEFAULT_MESSAGE");
        EXPECT_EQ(body.contains("expenseSettlementId"), type == 14);
        // The helper sets a fee of "0.00" on the payment, so this shows that a request leaves the
        // fee out even when the owner has one.
        EXPECT_FALSE(body.contains("surchargeFee"));
    }
    // A person without a profile cannot be asked: the refusal comes back as the answer's code.
    auto p = payment(2, kSofie, "50");
    auto refused = call([&](Done d) {
        handlerFor(p)->requestMoneyTransactionAndTransactionInfoWandSenderMobileNumberWithCompleteHandler(
            token(), p, Utils::encryptData(kSofie), answerOnly(d));
    });
    // The refusal is a response code from the service, not a client error: the request was
    // complete and was sent.
    EXPECT_EQ(refused->responseInfo->responseCode, "1025");
}

// A card payment above the 3-D Secure amount: the approve answer asks for the check, and the
// authenticate call reports its outcome; without success the payment does not go through.
TEST_F(P2PDataHandlerTest, AuthenticateCarriesTheOutcomeAndTheApprovalsFlag) {
    // Each round approves a new payment of its own, since an authenticate call needs the acquirer
    // id and the page address that its approval returned.
    for (bool outcome : {false, true}) {
        SCOPED_TRACE(outcome);
        auto p = payment(3, kPer, "6000", "60.00");
        plat::Json answer;
        auto approved = run<std::shared_ptr<Response>>([&](Done d) {
            handlerFor(p)
                ->approvePaymentForWithseletedCardIdAndTransactionInfoAndTokenIdAndSenderMobileNumberWithRequestTrasnactionIdWithCompleteHandler(
                    "5001", p, token(), Utils::encryptData(kPer), "", [&, d](auto r, const plat::Json& a) {
                        // Copied out because the test needs the raw answer as well as the
                        // envelope. Capturing answer by reference works since run does not return
                        // before the completion has run.
                        answer = a;
                        d(r);
                    });
        });
        ASSERT_TRUE(approved->isSuccess());
        EXPECT_EQ(answer["result"]["secureValidationRequired"], "true");
        // Stops the test if the check was not asked for, because the steps below use the address
        // and the id that come with it.
        ASSERT_TRUE(p->transaction->isAutheticateRequired);
        EXPECT_FALSE(p->transaction->netstransactionId.empty());
        EXPECT_NE(p->transaction->autheticateUrl.find("3dsecure"), std::string::npos);
        // The person completes the issuer's page; what the app reports decides the rest.
        EXPECT_FALSE(test::completeSecureValidationPage(*running, p->transaction->autheticateUrl).empty());

        auto done = call([&](Done d) {
            handlerFor(p)
                ->autheticatePaymentAutheticateStausHasAutheticateUrlAndTokenIdWithTrasnactionInformationAndSeletedCardIdAndNetstransactionIdAndRecevierMobileNumberWithCompleteHandler(
                    outcome ? "true" : "false", "true", token(), p, "5001", p->transaction->netstransactionId,
                    Utils::encryptData(kPer), answerOnly(d));
        });
        EXPECT_EQ(last().path, "v1/payment/p2p/authenticate");
        const plat::Json body = lastBody();
        // The first argument of the call ends up in secureValidationRequired and the second in
        // authenticated3dsecure. The round with outcome false is the one that tells them apart,
        // sending "false" and "true"; in the other round both are "true".
        EXPECT_EQ(body["secureValidationRequired"], outcome ? "true" : "false");
        EXPECT_EQ(body["authenticated3dsecure"], "true");
        EXPECT_EQ(body["netsTransactionId"], p->transaction->netstransactionId);
        EXPECT_FALSE(body.contains("requestPaymentId"));
        EXPECT_EQ(done->isSuccess(), outcome);
        if (!outcome) {
            EXPECT_EQ(done->responseInfo->responseCode, "6002");
        }
    }
}

// 9000, a refusal, HTTP 500, a status that is not 200, an answer that is not JSON, and no
// network: the owner is written only when an answer was read; the completion runs once.
TEST_F(P2PDataHandlerTest, CommonAnswerCourse) {
    struct Case {
        const char* name;
        // Set, it replaces the service's own answer on the approve path for that row.
        std::optional<service::Reply> reply;  // none: the default route
        bool offline;
        const char* clientCode;
        const char* responseCode;
        bool written;
        bool wholeAnswer;
    };
    // The refusals carry a transaction id so that a write to the owner leaves a trace even without
    // success. The old form has a numeric errorCode, and 4060 must come out as the text "4060".
    // The HTTP 500 row holds a 9000 body to show that the status outweighs the content, and 204
    // counts as a failure although it is a 2xx status.
    const std::vector<Case> cases = {
        {"success", std::nullopt, false, "", "9000", true, true},
        {"refusal", service::Reply::json({{"responseInfo", {{"responseCode", "1024"}, {"responseMessage", "Nei"}}},
                                          {"result", {{"tovanTransactionId", "X"}}}}),
         false, "", "1024", true, true},
        {"old refusal", service::Reply::json({{"errorCode", 4060}, {"errorMessage", "Nede"}, {"tovanTransactionId", "Y"}}), false, "", "4060", true,
         true},
        {"HTTP 500", service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}}, 500), false, "CE_1000", "",
         false, false},
        {"HTTP 204", service::Reply{204, "", {}}, false, "CE_1000", "", false, false},
        {"not JSON", service::Reply{200, "<html>busy</html>", {{"Content-Type", "text/html"}}}, false, "CE_999", "",
         false, false},
        {"no network", std::nullopt, true, "CE_1234", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().clearRequestLog();
        // A canned reply stays in place until it is replaced or cleared, so a row without one has
        // to remove what the previous row left.
        if (c.reply) service().setCannedReply("v1/payment/p2p/approve", *c.reply);
        else service().clearCannedReply("v1/payment/p2p/approve");
        plat::net::Reachability::setReachable(!c.offline);
        auto p = payment(3, kIngrid, "100");
        // Starts as a string, so is_object() below turns true only if the completion handed over a
        // parsed object.
        plat::Json answer = "untouched";
        auto response = call([&](Done d) {
            handlerFor(p)
                ->approvePaymentForWithseletedCardIdAndTransactionInfoAndTokenIdAndSenderMobileNumberWithRequestTrasnactionIdWithCompleteHandler(
                    "5001", p, token(), Utils::encryptData(kIngrid), "", [&, d](auto r, const plat::Json& a) {
                        answer = a;
                        d(r);
                    });
        });
        // Restored before the assertion that follows, because a failed ASSERT returns from the
        // test and would leave the network switched off for the tests after it.
        plat::net::Reachability::setReachable(true);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->responseInfo->clientErrorCode, c.clientCode);
        EXPECT_EQ(response->responseInfo->responseCode, c.responseCode);
        EXPECT_EQ(response->isSuccess(), std::string(c.responseCode) == "9000");
        // The payment starts without a transaction id, so a filled one is the sign that the answer
        // was written to the owner.
        EXPECT_EQ(!p->transaction->strTransactionId.empty(), c.written);
        EXPECT_EQ(answer.is_object(), c.wholeAnswer);
        EXPECT_EQ(service().requestCount(), c.offline ? 0u : 1u);
    }
}

// A body that lacks a value it needs is never sent: the caller hears a client error at once
// and the owner is untouched. So is a request-money or authenticate call of a type without a
// path.
TEST_F(P2PDataHandlerTest, MissingValuesSendNothing) {
    // These helpers return a lambda that runs later, after their own parameters are gone, so the
    // inner lambda copies the payment and the text. It calls Utils::getTokenID() directly because
    // token() is a member function and would tie the lambda to the fixture object.
    auto approve = [&](std::shared_ptr<P2PPaymentInfo> p, const std::string& card) {
        return [=](Done d) {
            handlerFor(p)
                ->approvePaymentForWithseletedCardIdAndTransactionInfoAndTokenIdAndSenderMobileNumberWithRequestTrasnactionIdWithCompleteHandler(
                    card, p, Utils::getTokenID(), Utils::encryptData(kPer), "", answerOnly(d));
        };
    };
    auto authenticate = [&](std::shared_ptr<P2PPaymentInfo> p, const std::string& nets) {
        return [=](Done d) {
            handlerFor(p)
                ->autheticatePaymentAutheticateStausHasAutheticateUrlAndTokenIdWithTrasnactionInformationAndSeletedCardIdAndNetstransactionIdAndRecevierMobileNumberWithCompleteHandler(
                    "true", "true", Utils::getTokenID(), p, "5001", nets, Utils::encryptData(kPer), answerOnly(d));
        };
    };
    auto requestMoney = [&](std::shared_ptr<P2PPaymentInfo> p) {
        return [=](Done d) {
            handlerFor(p)->requestMoneyTransactionAndTransactionInfoWandSenderMobileNumberWithCompleteHandler(
                Utils::getTokenID(), p, Utils::encryptData(kPer), answerOnly(d));
        };
    };
    auto noFee = payment(3, kPer, "100", "");
    auto noMessage = payment(15, kPer, "100");
    // The helper fills in a message while building a type 3 payment. Building it as type 15 and
    // switching the type afterwards gives a type that approve accepts but whose message is still
    // empty.
    noMessage->transactionType = 3;
    auto noAmount = payment(3, kPer, "");
    auto noTransaction = payment(3, kPer, "100");
    noTransaction->transaction.reset();
    // The approve helper passes an empty id. Type 5 sends that as an empty requestPaymentId, as
    // ApproveBodiesByType shows, whereas a settlement must be stopped before sending.
    auto settlementWithoutId = payment(12, kPer, "100");
    auto recorder = std::make_shared<Recorder>();
    const std::vector<std::pair<const char*, std::function<void(Done)>>> cases = {
        {"approve without fee", approve(noFee, "5001")},
        {"approve without card", approve(payment(3, kPer, "100"), "")},
        {"approve without message", approve(noMessage, "5001")},
        {"approve without amount", approve(noAmount, "5001")},
        {"approve without transaction", approve(noTransaction, "5001")},
        {"settlement without its id", approve(settlementWithoutId, "5001")},
        {"authenticate without acquirer id", authenticate(payment(3, kPer, "100"), "")},
        {"authenticate of a request type", authenticate(payment(2, kPer, "100"), "N1")},
        {"request money of a send type", requestMoney(payment(3, kPer, "100"))},
        {"request money without amount", requestMoney(payment(4, kPer, ""))},
        {"reject without id",
         [&](Done d) { handlerFor(recorder)->rejectTransactionAndAuthTokenIdCompleteHandler("", token(), infoOnly(d)); }},
        {"details without id",
         [&](Done d) { handlerFor(recorder)->transactionDetailAndAuthTokenIdCompleteHandler("", token(), infoOnly(d)); }},
        {"empty chat message",
         [&](Done d) {
             handlerFor(recorder)->sendMessageAndAuthTokenIdAndreceiverMobileNumberCompleteHandler(
                 "", token(), Utils::encryptData(kPer), infoOnly(d));
         }},
        {"look-up without number",
         [&](Done d) { handlerFor(recorder)->getUserInformationFromTovanAndMobileNumberWithCompletionHandler(token(), "", d); }},
        {"fee without amount",
         [&](Done d) {
             auto p = payment(3, kPer, "");
             handlerFor(p)->fetchSurchargeFeeofTransactionWithCompleteHandler(answerOnly(d));
         }},
    };
    for (const auto& [name, start] : cases) {
        SCOPED_TRACE(name);
        auto response = call(start);
        ASSERT_TRUE(response);
        // The code is a client error set by the handler itself; no answer from the service is
        // involved.
        EXPECT_EQ(response->responseInfo->clientErrorCode, IP2PTransactionDataHandler::kIncompleteRequest);
        EXPECT_FALSE(response->isSuccess());
    }
    // The log is not cleared inside the loop, so this one count covers all the cases together. The
    // write count after it covers the cases that use the shared recorder as owner.
    EXPECT_EQ(service().requestCount(), 0u);
    EXPECT_EQ(recorder->writes, 0);
}

TEST_F(P2PDataHandlerTest, FeeOnlyForAPaymentOwner) {
    auto p = payment(3, kPer, "500");
    auto response = call([&](Done d) { handlerFor(p)->fetchSurchargeFeeofTransactionWithCompleteHandler(answerOnly(d)); });
    EXPECT_TRUE(response->isSuccess());
    EXPECT_EQ(lastBody().dump(), (plat::Json{{"tokenID", token()}, {"transactionAmount", "500"}}).dump());
    // The helper set the fee to "0.00", so "5.00" for an amount of 500 can only have come from the
    // answer.
    EXPECT_EQ(p->transaction->strTransactionFee, "5.00");

    // Any other owner: nothing is sent and the completion never runs.
    bool called = false;
    // Started directly rather than through call, which would wait for a completion that is not
    // going to run.
    handlerFor(std::make_shared<Recorder>())
        ->fetchSurchargeFeeofTransactionWithCompleteHandler([&](auto, const plat::Json&) { called = true; });
    // Gives a completion queued on the main loop its chance to run before the flag is read. The
    // request count after it is still 1, from the payment's own fee call above.
    plat::RunLoop::main().drain();
    EXPECT_FALSE(called);
    EXPECT_EQ(service().requestCount(), 1u);
}

// An owner receives its answers through one method, writeToObjectWithParams, so the params tag is
// how it can tell operations apart. Search and people list post to the same path, yet only the
// search carries a tag.
TEST_F(P2PDataHandlerTest, AnswersReachTheOwnerWithTheOperationsTag) {
    auto recorder = std::make_shared<Recorder>();
    auto h = handlerFor(recorder);
    call([&](Done d) { h->transactionSearchCompleteHandler("", d); });
    EXPECT_EQ(recorder->params, (plat::Json{{"SearchTransaction", "SearchTransaction"}}));
    call([&](Done d) { h->fetchLatestP2PTransactionListListFromIndexToIndexWithCompletionHandler(0, 10, d); });
    // The recorder still held the search tag from the call before, so null here shows that the
    // list's answer was written over it.
    EXPECT_TRUE(recorder->params.is_null());
    ASSERT_TRUE(recorder->received.contains("users"));
    call([&](Done d) {
        h->getUserInformationFromTovanAndMobileNumberWithCompletionHandler(token(), Utils::encryptData(kIngrid), d);
    });
    EXPECT_EQ(recorder->params, (plat::Json{{"SearchUser", "SearchUser"}}));
    EXPECT_EQ(recorder->received["searchProfileList"][0]["firstName"], "Ingrid");
}

}  // namespace
}  // namespace tovan
