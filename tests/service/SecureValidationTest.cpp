// The card issuer's 3-D Secure check is the service's record, on every road that asks for it:
// an authenticate without the person's Complete on the page the service opened is refused and
// pays nothing, a completed page serves one authenticate, and a page opened again, or past its
// time, holds nothing earlier.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "service/MerchantRoutes.h"
#include "service/OperatorWorld.h"
#include "service/P2PLedger.h"
#include "service/P2PRoutes.h"
#include "service/SecureValidationRecords.h"
#include "tests/support/LocalService.h"
#include "tests/support/OperatorClient.h"
#include "tests/support/SecureValidationPage.h"

namespace tovan::service {
namespace {

constexpr const char* kCheckPhone = "6F1B2C3D-0000-4000-8000-0000000035D0";
constexpr const char* kCheckPer = "41234567";

class SecureValidationTest : public test::LocalServiceTest {
public:
    void SetUp() override {
        test::LocalServiceTest::SetUp();
        kari = std::make_unique<test::OperatorClient>(*running, kCheckPhone);
        ASSERT_TRUE(kari->connect());
        ASSERT_EQ(kari->logIn("91234567", "1357"), 9000);
    }

    // One road that asks for the check: its approve with the card whose issuer always checks,
    // its authenticate with the app's report of the outcome, and whether its money moved.
    struct Road {
        const char* name;
        std::function<plat::Json(SecureValidationTest&)> approve;
        std::function<int(SecureValidationTest&, const plat::Json& approved, const char* outcome)> authenticate;
        std::function<int(SecureValidationTest&)> paidCount;
        std::function<std::string(const plat::Json& approved)> page;
    };
    static std::vector<Road> roads();

    int moneyToPer() {
        int paid = 0;
        for (const auto& e : service().world().ledger().conversation("91234567", kCheckPer))
            paid += e.type == "200" && e.from == "91234567";
        return paid;
    }
    int64_t statusOf(const std::string& id) {
        return kari->post("v1/payment/request/details", {{"transactionInfo", {{"tovanTransactionId", id}}}})["result"]
                                                                                                        ["transactionInfo"]
            .value("tovanTransactionStatus", int64_t{0});
    }
    int latestPaid() {
        const plat::Json latest = kari->post("v2/merchant/transaction/latest", {{"pageInfo", {{"startIndex", 0}, {"endIndex", 100}}}});
        int paid = 0;
        for (const auto& row : latest["result"]["transactions"])
            paid += !row["transactionInfo"].value("tovanTransactionId", "").starts_with("H");
        return paid;
    }

    std::unique_ptr<test::OperatorClient> kari;
};

std::vector<SecureValidationTest::Road> SecureValidationTest::roads() {
    const std::string card = OperatorWorld::kSecureCardId;
    auto result = [](const plat::Json& reply) { return reply.value("result", plat::Json::object()); };
    return {
        {"to a person",
         [card](SecureValidationTest& t) {
             return t.kari->post("v1/payment/p2p/approve", {{"transactionAmount", "100"},
                                                            {"cardId", card},
                                                            {"transactionText", "Takk"},
                                                            {"receiverMobileNumber", t.kari->seal(kCheckPer)}});
         },
         [](SecureValidationTest& t, const plat::Json& approved, const char* outcome) {
             return t.kari->call("v1/payment/p2p/authenticate",
                                 {{"netsTransactionId", approved["result"].value("netsTransactionId", "")},
                                  {"secureValidationRequired", outcome},
                                  {"authenticated3dsecure", "true"},
                                  {"transactionAmount", "100"},
                                  {"cardId", OperatorWorld::kSecureCardId},
                                  {"receiverMobileNumber", t.kari->seal(kCheckPer)}});
         },
         [](SecureValidationTest& t) { return t.moneyToPer(); },
         [result](const plat::Json& approved) { return result(approved).value("terminalURL", ""); }},
        {"a shop's request",
         [card](SecureValidationTest& t) {
             return t.kari->post("v1/payment/p2b/approve",
                                 {{"transactionInfo", {{"tovanTransactionId", "7001"}, {"paymentCardId", card}}}});
         },
         [](SecureValidationTest& t, const plat::Json&, const char* outcome) {
             return t.kari->call("v1/payment/p2b/authenticate", {{"transactionInfo", {{"tovanTransactionId", "7001"}}},
                                                                 {"authenticationInfo", {{"3DSecureStatus", outcome}}}});
         },
         [](SecureValidationTest& t) { return t.latestPaid(); },
         [result](const plat::Json& approved) { return result(approved)["transactionInfo"].value("terminalURL", ""); }},
        {"to a sale unit",
         [card](SecureValidationTest& t) {
             return t.kari->post("v1/payment/p2bDirect/approve",
                                 {{"saleUnitId", "201"}, {"transactionAmount", "100"}, {"paymentCardId", card}});
         },
         [](SecureValidationTest& t, const plat::Json& approved, const char* outcome) {
             return t.kari->call("v1/payment/p2bDirect/authenticate",
                                 {{"netsTransactionId", approved["result"].value("netsTransactionId", "")},
                                  {"authenticatedVia3dSecure", outcome}});
         },
         [](SecureValidationTest& t) { return t.latestPaid(); },
         [result](const plat::Json& approved) { return result(approved).value("terminalUrl", ""); }},
        {"another app's order",
         [card](SecureValidationTest& t) {
             return t.kari->post("v1/payment/inapp/approve",
                                 {{"merchantInfo",
                                   {{"appId", kInAppMerchantAppId},
                                    {"appIdentifier", kInAppMerchantAppIdentifier},
                                    {"serialNumber", kInAppMerchantSerial}}},
                                  {"transactionInfo",
                                   {{"amount", "12900"}, {"paymentCardId", card}, {"transactionSupportData", {{"orderId", "S1"}}}}}});
         },
         [](SecureValidationTest& t, const plat::Json& approved, const char* outcome) {
             return t.kari->call("v1/payment/inapp/authenticate",
                                 {{"transactionInfo",
                                   {{"tovanTransactionId", approved["result"]["transactionInfo"].value("tovanTransactionId", "")}}},
                                  {"authenticationInfo", {{"3DSecureStatus", outcome}}}});
         },
         [](SecureValidationTest& t) { return t.latestPaid(); },
         [result](const plat::Json& approved) { return result(approved)["transactionInfo"].value("terminalURL", ""); }},
    };
}

TEST_F(SecureValidationTest, OnlyTheCompletedPageOfThePaymentPassesTheCheckAndOnce) {
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.name);
        const int paidBefore = road.paidCount(*this);
        auto approve = [&] {
            const plat::Json approved = road.approve(*this);
            EXPECT_EQ(test::OperatorClient::code(approved), 9000);
            EXPECT_FALSE(road.page(approved).empty()) << approved.dump();
            return approved;
        };

        // The app says the check passed, but the page was never opened: refused, nothing paid.
        plat::Json approved = approve();
        EXPECT_EQ(road.authenticate(*this, approved, "true"), kSecureValidationFailed);
        EXPECT_EQ(road.paidCount(*this), paidBefore);

        // The page completed, then opened again for a new approve: the earlier Complete is gone.
        approved = approve();
        ASSERT_NE(test::completeSecureValidationPage(*running, road.page(approved)).find("responseCode=OK"),
                  std::string::npos);
        approved = approve();
        EXPECT_EQ(road.authenticate(*this, approved, "true"), kSecureValidationFailed);
        EXPECT_EQ(road.paidCount(*this), paidBefore);

        // Completed, but the app reports the check failed: refused, and the Complete is spent.
        approved = approve();
        ASSERT_NE(test::completeSecureValidationPage(*running, road.page(approved)).find("responseCode=OK"),
                  std::string::npos);
        EXPECT_EQ(road.authenticate(*this, approved, "false"), kSecureValidationFailed);
        EXPECT_EQ(road.paidCount(*this), paidBefore);

        // Completed past the page's time: it ends as cancelled, and records nothing (an order
        // of another app may have gone unpaid by then too).
        approved = approve();
        plat::Clock::advance(SecureValidationRecords::kPageSeconds);
        EXPECT_NE(test::completeSecureValidationPage(*running, road.page(approved)).find("responseCode=Cancel"),
                  std::string::npos);
        EXPECT_NE(road.authenticate(*this, approved, "true"), 9000);
        EXPECT_EQ(road.paidCount(*this), paidBefore);

        // The person completes the page the service opened: paid, once.
        approved = approve();
        const std::string outcome = test::completeSecureValidationPage(*running, road.page(approved));
        EXPECT_EQ(outcome.substr(outcome.rfind('&') + 1), "responseCode=OK");
        EXPECT_NE(outcome.find("?transactionId="), std::string::npos) << "the payment's text first";
        EXPECT_EQ(road.authenticate(*this, approved, "true"), 9000);
        EXPECT_EQ(road.paidCount(*this), paidBefore + 1);
        EXPECT_NE(road.authenticate(*this, approved, "true"), 9000);
        EXPECT_EQ(road.paidCount(*this), paidBefore + 1);
    }
    EXPECT_EQ(statusOf("7001"), 3);
    EXPECT_EQ(SecureValidationRecords::of(service())->held(), 0u) << "every page taken or gone";
}

// A page the service never opened cannot be completed, whatever its address says.
TEST_F(SecureValidationTest, APageTheServiceDidNotOpenEndsAsCancelled) {
    for (const char* id : {"7002", "N7000", "", "9001%26responseCode%3DOK"}) {
        SCOPED_TRACE(id);
        const std::string outcome =
            test::completeSecureValidationPage(*running, running->url(std::string("pages/3dsecure?transactionId=") + id));
        EXPECT_EQ(outcome.substr(outcome.rfind('&') + 1), "responseCode=Cancel");
    }
    EXPECT_EQ(SecureValidationRecords::of(service())->held(), 0u);
}

}  // namespace
}  // namespace tovan::service
