#include <gtest/gtest.h>

#include "instore/InStoreWrapper.h"
#include "merchant/InAppPaymentProcessManager.h"
#include "merchant/P2BTransactionBMO.h"
#include "onboarding/CustomerProfile.h"
#include "tests/merchant/MerchantServiceFixture.h"
#include "tests/support/SecureValidationPage.h"

namespace tovan {
namespace {

using Done = P2BTransactionBMO::ResponseBlock;

// An in-store coordinator with a terminal: records each approve and answers with a Response
// around the pending payment only when the test says so (fails closed otherwise).
class TerminalDouble : public InStoreWrapper {
public:
    struct Call {
        bool authenticationRequired;
        bool status;
    };
    std::vector<Call>* calls = nullptr;
    std::shared_ptr<Response>* answer = nullptr;
    void approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
        bool required, bool status, ResponseBlock completion) override {
        calls->push_back({required, status});
        if (*answer && completion) completion(*answer);
    }
};

class P2BTransactionBMOTest : public test::MerchantServiceTest {};

TEST_F(P2BTransactionBMOTest, ApproveAndAuthenticateGoWhereTheTypeSays) {
    inAppRequest();
    struct Case {
        int64_t type;
        bool authenticate;
        const char* path;
        const char* member;  // a member of the body that tells the road, as a JSON pointer
        plat::Json value;
    };
    const Case cases[] = {
        {2, false, "v1/payment/p2bDirect/approve", "/paymentCardId", "5001"},
        {22, false, "v1/payment/inapp/approve", "/merchantInfo/serialNumber", "A205"},
        {13, false, "v1/payment/ecomm/approve", "/transactionInfo/tovanTransactionId", "7001"},
        {16, false, "v1/payment/invoice/approve", "/transactionInfo/tovanInvoiceId", "INV7003"},
        // Any approve whose transaction holds an invoice id sends the invoice id.
        {5, false, "v1/payment/p2b/approve", "/transactionInfo/tovanTransactionId", "INV7003"},
        {2, true, "v1/payment/p2bDirect/authenticate", "/authenticatedVia3dSecure", "true"},
        {22, true, "v1/payment/inapp/authenticate", "/authenticationInfo/3DSecureStatus", "True"},
        {16, true, "v1/payment/invoice/authenticate", "/transactionInfo/tovanTransactionId", "7001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " type " + std::to_string(c.type));
        auto p = payment(c.type);
        if (c.type == 22) p->merchant->serialNumber = "A205";
        if (c.type == 2) p->netsTransactionId = "N9001";
        if (c.type == 16 || c.type == 5) p->transaction->tovanInvoiceId = "INV7003";
        service().clearRequestLog();
        auto response = run([&](Done d) {
            if (c.authenticate) p->autheticateTrasnactionWithAutheticationStatusWithCompleteHandler(true, d);
            else p->approveTransaction(d);
        });
        ASSERT_TRUE(response);
        EXPECT_EQ(response->result, p);
        ASSERT_EQ(service().requestCount(), 1u);
        EXPECT_EQ(last().path, c.path);
        const plat::Json body = plat::Json::parse(last().body);
        EXPECT_EQ(body.value(plat::Json::json_pointer(c.member), plat::Json()), c.value);
    }
}

// The card issuer checks payments with the credit card and any card payment above 5 000 kr
// first: the approve answers the check's page and holds the payment; a failed check leaves it
// pending (to be paid again), a passed one pays it, and a second outcome finds nothing held.
TEST_F(P2BTransactionBMOTest, TheCardIssuersCheckComesBeforeEveryKindOfPaymentThatNeedsIt) {
    struct Case {
        int64_t type;  // 2 direct, 9 request, 16 invoice, 22 in-app
        const char* card;
        const char* amount;  // direct: kroner; in-app: øre; requests and invoices: the service's
        bool checked;
    };
    const Case cases[] = {
        {2, "5001", "250.00", false},  {2, "5003", "250.00", true},   {2, "5001", "5000.00", false},
        {2, "5001", "5000.01", true},  {22, "5001", "12900", false},  {22, "5003", "12900", true},
        {22, "5001", "500001", true},  {9, "5001", "", false},        {9, "5003", "", true},
        {16, "5003", "", true},
    };
    const std::string page = service().rootUrl() + "p2pMobileWebService/pages/3dsecure?transactionId=";
    // The world's two pending requests, one for each request case.
    const char* requests[] = {"7001", "7002"};
    size_t request = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " card " + c.card + " " + c.amount);
        inAppRequest();
        auto p = payment(c.type);
        p->selectedCard->strCardId = c.card;
        if (c.type == 2) p->transaction->amount = c.amount;
        if (c.type == 22) {
            p->merchant->serialNumber = "A205";
            InAppPaymentProcessManager::sharedManager().amountString = c.amount;
            // An order is paid once: each case is an order of its own.
            InAppPaymentProcessManager::sharedManager().orderIdString = std::string("C") + c.card + "-" + c.amount;
        }
        if (c.type == 9) p->transaction->tovanTransactionId = requests[request++];
        if (c.type == 16) p->transaction->tovanInvoiceId = "INV7005";
        auto approved = run([&](Done d) { p->approveTransaction(d); });
        ASSERT_TRUE(approved && approved->isSuccess());
        EXPECT_EQ(p->transaction->is3DAuthenticationRequired, c.checked);
        if (!c.checked) {
            EXPECT_EQ(p->transaction->secure3dUrl, "");
            continue;
        }
        const std::string held = p->transaction->tovanTransactionId;
        EXPECT_TRUE(p->transaction->secure3dUrl.starts_with(page + held + "&secret="))
            << p->transaction->secure3dUrl << " is the page the service opened for the payment, with its secret";

        auto outcome = [&](bool passed) {
            auto r = run([&](Done d) { p->autheticateTrasnactionWithAutheticationStatusWithCompleteHandler(passed, d); });
            return r && r->responseInfo ? r->responseInfo->responseCode : std::string();
        };
        EXPECT_EQ(outcome(false), "6002");
        EXPECT_EQ(outcome(true), "1024") << "a failed check holds the payment no longer";
        // The person completes the issuer's page the service opened: only then does a passed
        // check pay.
        auto complete = [&] { EXPECT_FALSE(test::completeSecureValidationPage(*running, p->transaction->secure3dUrl).empty()); };
        if (c.type == 9 || c.type == 16) {
            // The request is still pending: approved again, the check comes again and passes.
            ASSERT_TRUE(run([&](Done d) { p->approveTransaction(d); })->isSuccess());
            EXPECT_TRUE(p->transaction->is3DAuthenticationRequired);
            complete();
            EXPECT_EQ(outcome(true), "9000");
            EXPECT_EQ(run([&](Done d) { p->approveTransaction(d); })->responseInfo->responseCode, "1024")
                << "paid";
        } else {
            ASSERT_TRUE(run([&](Done d) { p->approveTransaction(d); })->isSuccess());
            complete();
            EXPECT_EQ(outcome(true), "9000");
            EXPECT_EQ(outcome(true), "1024");
        }
    }
}

TEST_F(P2BTransactionBMOTest, InStorePaymentsGoThroughTheTerminalCoordinator) {
    std::vector<TerminalDouble::Call> calls;
    std::shared_ptr<Response> answer;
    auto terminal = std::make_unique<TerminalDouble>();
    terminal->calls = &calls;
    terminal->answer = &answer;
    InStoreWrapper::setInstance(std::move(terminal));

    auto p = payment(30);
    int completions = 0;
    p->approveTransaction([&](std::shared_ptr<Response>) { ++completions; });  // no answer from the terminal
    EXPECT_EQ(completions, 0);
    answer = Response::initWithEmptyResult(p);
    p->autheticateTrasnactionWithAutheticationStatusWithCompleteHandler(false, [&](std::shared_ptr<Response> r) {
        ++completions;
        EXPECT_EQ(r, answer);
    });
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].authenticationRequired);
    EXPECT_FALSE(calls[0].status);
    EXPECT_TRUE(calls[1].authenticationRequired);
    EXPECT_FALSE(calls[1].status);
    EXPECT_EQ(service().requestCount(), 0u);

    // With no terminal connected yet the coordinator completes at once, with no reply, so
    // nobody waits forever.
    InStoreWrapper::setInstance(nullptr);
    p->approveTransaction([&](std::shared_ptr<Response> reply) {
        ++completions;
        EXPECT_FALSE(reply);
    });
    EXPECT_EQ(completions, 2);
}

TEST_F(P2BTransactionBMOTest, RejectRejectsRequestsArchivesInvoicesAndIgnoresOtherTypes) {
    struct Case {
        int64_t type;
        const char* path;  // nullptr: nothing happens
    };
    for (const Case& c : {Case{7, "v1/payment/p2b/reject"}, Case{11, "v1/payment/ecomm/reject"},
                         Case{17, "v1/payment/invoice/archive"}, Case{22, nullptr}, Case{2, nullptr}}) {
        SCOPED_TRACE(c.type);
        auto p = payment(c.type);
        p->transaction->tovanTransactionId = c.type == 7 ? "7001" : "7002";  // pending for each case
        p->transaction->tovanInvoiceId = "INV7003";
        service().clearRequestLog();
        if (!c.path) {
            bool called = false;
            p->rejectTrasnactionRequest([&](std::shared_ptr<Response>) { called = true; });
            plat::RunLoop::main().drain();
            EXPECT_FALSE(called);
            EXPECT_EQ(service().requestCount(), 0u);
            continue;
        }
        auto response = run([&](Done d) { p->rejectTrasnactionRequest(d); });
        ASSERT_TRUE(response);
        EXPECT_TRUE(response->isSuccess());
        EXPECT_EQ(last().path, c.path);
    }
}

TEST_F(P2BTransactionBMOTest, RepliesAreMappedByTheirServiceTag) {
    auto p = payment(2);
    p->tovanPinRequired = true;
    // The fee reply touches the fee only; a reply without it keeps the fee.
    p->writeToObjectWithParams({{"surchargeFee", 2.5}, {"tovanTransactionId", "X"}}, {{"TransactionFee", "TransactionFee"}});
    EXPECT_EQ(p->surchrgeFee, "2.5");
    EXPECT_EQ(p->transaction->tovanTransactionId, "7001");
    p->writeToObjectWithParams(plat::Json::object(), {{"TransactionFee", "TransactionFee"}});
    EXPECT_EQ(p->surchrgeFee, "2.5");
    EXPECT_TRUE(p->tovanPinRequired);

    // A full reply without authentication information clears the PIN flag; "TOVAN_PIN" sets it.
    p->writeToObjectWithParams({{"transactionInfo", {{"amount", 5000}}}}, nullptr);
    EXPECT_FALSE(p->tovanPinRequired);
    EXPECT_EQ(p->transaction->amount, "50.00");
    p->writeToObjectWithParams({{"authenticationInfo", {{"authenticationType", "TOVAN_PIN"}}}}, nullptr);
    EXPECT_TRUE(p->tovanPinRequired);
    p->writeToObjectWithParams({{"authenticationInfo", {{"authenticationType", "BANKID"}}}}, nullptr);
    EXPECT_FALSE(p->tovanPinRequired);

    // A sale unit at the top level replaces the merchant only with both its id and name.
    auto merchant = p->merchant;
    p->writeToObjectWithParams({{"saleUnitId", "999"}}, nullptr);
    EXPECT_EQ(p->merchant, merchant);
    p->writeToObjectWithParams({{"saleUnitId", "999"}, {"saleUnitName", "Ny"}}, nullptr);
    EXPECT_NE(p->merchant, merchant);
    EXPECT_EQ(p->merchant->saleUnitName, "Ny");

    // The in-app validation fills the merchant only; the direct approve keeps the card
    // processor's id and the 3-D Secure address.
    p->writeToObjectWithParams({{"merchantInfo", {{"saleUnitName", "Appbutikken"}}}, {"surchargeFee", "9"}},
                               {{"P2bInappvalidate", "P2bInappvalidate"}});
    EXPECT_EQ(p->merchant->saleUnitName, "Appbutikken");
    EXPECT_EQ(p->surchrgeFee, "2.5");
    p->writeToObjectWithParams({{"netsTransactionId", 77}, {"tovanTransactionId", "9001"}},
                               {{"P2bSendApprove", "P2bSendApprove"}});
    EXPECT_EQ(p->netsTransactionId, "77");
    EXPECT_EQ(p->transaction->tovanTransactionId, "9001");
    p->writeToObjectWithParams({{"secureValidationRequired", "false"}}, nullptr);
    EXPECT_FALSE(p->secureValidationRequired);
    p->writeToObjectWithParams({{"secureValidationRequired", "no"}}, nullptr);
    EXPECT_TRUE(p->secureValidationRequired);
}

TEST_F(P2BTransactionBMOTest, DetailsClearAnOrderIdTheReplyDoesNotBring) {
    auto p = payment(4);
    p->transaction->orderId = "A17";
    auto response = run([&](Done d) { p->loadTransactionHistoryDetailsWithCompletionHandler(d); });
    ASSERT_TRUE(response && response->isSuccess());
    EXPECT_EQ(p->transaction->orderId, "");
    EXPECT_EQ(p->transaction->transactionText, "Kaffe og bolle");
    EXPECT_EQ(last().path, "v2/merchant/transaction/details");
}

TEST_F(P2BTransactionBMOTest, HistoryPagesAreGroupedByMonthNewestFirstAcrossAYear) {
    auto row = [](const char* id, const char* stamp) {
        return plat::Json{{"tovanTransactionId", id}, {"transactionTimeStamp", stamp}};
    };
    P2BTransactionBMO history;
    history.createDateWiseSortedArrayofDictionariesFromDataArray(
        plat::Json::array({row("1", "03.01.2027 10:00:00:000"), row("2", "28.12.2026 09:00:00:000"),
                           row("3", "02.01.2027 08:00:00:000"), nullptr}));
    ASSERT_EQ(history.datewiseGroupedTransactionArray.size(), 2u);
    EXPECT_TRUE(history.datewiseGroupedTransactionArray[0].contains("January 2027"));
    EXPECT_TRUE(history.datewiseGroupedTransactionArray[1].contains("December 2026"));
    // A December row of the next page joins the December group of the first; rows keep load order.
    history.createDateWiseSortedArrayofDictionariesFromDataArray(
        plat::Json::array({row("4", "31.12.2026 23:59:00:000"), row("5", "15.11.2026 12:00:00:000")}));
    ASSERT_EQ(history.datewiseGroupedTransactionArray.size(), 3u);
    auto ids = [](const plat::Json& group) {
        std::vector<std::string> out;
        for (const auto& [label, rows] : group.items())
            for (const auto& r : rows) out.push_back(r["tovanTransactionId"]);
        return out;
    };
    EXPECT_EQ(ids(history.datewiseGroupedTransactionArray[0]), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(ids(history.datewiseGroupedTransactionArray[1]), (std::vector<std::string>{"2", "4"}));
    EXPECT_EQ(ids(history.datewiseGroupedTransactionArray[2]), (std::vector<std::string>{"5"}));
    EXPECT_EQ(history.transactionHistoryContainerArray->size(), 5u);
}

TEST_F(P2BTransactionBMOTest, SettlementLineAndFailureReasons) {
    P2BTransactionBMO p;
    struct Case {
        int64_t status;
        std::string line;
    };
    for (const Case& c : {Case{2, "REFUNDED_TEXT kr 50,00"}, Case{10, "YOU_SENT kr 50,00"}, Case{5, "PAYMENT_PENDING_TEXT"},
                         Case{7, "PAYMENT_CANCELLED_TEXT kr 50,00"}, Case{16, "PAYMENT_CANCELLED_TEXT"},
                         Case{6, "PAYMENT_FAILED_TEXT"}}) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(p.createPurchaseMessageFromTransctionAmountTransactionTimeStampAndTransactionStatus("50,00", "", c.status),
                  c.line);
    }
    EXPECT_EQ(P2BTransactionBMO::getFailureReason(0), "USER_CANCEL");
    EXPECT_EQ(P2BTransactionBMO::getFailureReason(2), "TOVAN_TIMEOUT");
    EXPECT_EQ(P2BTransactionBMO::getFailureReason(3), "ECR_TIMEOUT");
    EXPECT_EQ(P2BTransactionBMO::getFailureReason(1), "ECR_CANCEL");
}

class P2BTransactionRecordTest : public test::TovanTest {};

// A new payment names its merchant, starts with an empty transaction and no card; the default
// card is the profile's default one, and none when the profile has no default.
TEST_F(P2BTransactionRecordTest, NewPaymentTakesTheProfilesDefaultCardOrNone) {
    auto merchant = std::make_shared<P2BMerchantInfo>();
    merchant->saleUnitId = "201";
    auto p = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(5, merchant);
    EXPECT_EQ(p->merchantTransactionType, 5);
    EXPECT_EQ(p->merchant, merchant);
    ASSERT_TRUE(p->transaction);
    EXPECT_TRUE(p->transaction->tovanTransactionId.empty());
    EXPECT_FALSE(p->selectedCard);
    EXPECT_EQ(p->readObject(nullptr), plat::Json::object());

    auto profile = CustomerProfile::customerProfileShareInstance();
    auto other = std::make_shared<CardInfoBO>();
    other->strCardId = "5002";
    auto preferred = std::make_shared<CardInfoBO>();
    preferred->strCardId = "5001";
    preferred->isDefaultCard = true;
    profile->paymentCardInfoArray = {other, preferred};
    p->setDefaultcard();
    ASSERT_TRUE(p->selectedCard);
    EXPECT_EQ(p->selectedCard->strCardId, "5001");
    // A profile without a default card leaves none, also over an earlier choice.
    profile->paymentCardInfoArray = {other};
    p->setDefaultcard();
    EXPECT_FALSE(p->selectedCard);
}

}  // namespace
}  // namespace tovan
