// The card issuer's 3-D Secure check is the service's record, on every road that asks for it:
// an authenticate without the person's Complete on the page the service opened, with the secret
// its address carries, is refused and pays nothing, a completed page serves one authenticate,
// and a page opened again, or past its time, holds nothing earlier. What is held for the check
// is the person's, counted and let go with its page.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "service/routes/P2PRoutes.h"
#include "service/routes/ProfileRoutes.h"
#include "service/world/SecureValidationRecords.h"
#include "service/routes/Replies.h"
#include "tests/support/CardPage.h"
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
    // The order the mini store's page makes for her session.
    std::string miniStoreOrder() {
        plat::net::HttpRequest page;
        page.url = running->url("pages/ministore?saleUnitId=204");
        page.headers = {{"Authorization", "Token " + kari->token}};
        const auto shown = plat::net::HttpClient::sendBlocking(page, running->trustsOwnCertificate());
        const std::string html = shown.ok() ? plat::toString(shown.response.body) : std::string();
        const size_t at = html.find("transactionId=");
        return at == std::string::npos ? std::string() : html.substr(at + 14, html.find('"', at) - at - 14);
    }
    int latestPaid() {
        const plat::Json latest = kari->post("v2/merchant/transaction/latest", {{"pageInfo", {{"startIndex", 0}, {"endIndex", 100}}}});
        int paid = 0;
        for (const auto& row : latest["result"]["transactions"])
            paid += !row["transactionInfo"].value("tovanTransactionId", "").starts_with("H");
        return paid;
    }

    // Her card of the id replaced by the number typed on the acquirer's page.
    int replaceCard(const std::string& id, const std::string& number, const std::string& expiry) {
        const std::string psp = kari->post("psp/initializePSP", plat::Json::object())["result"].value("pspTransactionId", "");
        test::postCardForm(*running, psp, number, expiry);
        return kari->call("paymentCard/updatePaymentCard", {{"paymentCardDetailID", id}, {"pspTransactionId", psp}});
    }
    // Kari's call, its reply kept.
    int call(const std::string& path, plat::Json body) {
        lastReply = kari->post(path, std::move(body));
        return test::OperatorClient::code(lastReply);
    }

    std::unique_ptr<test::OperatorClient> kari;
    plat::Json lastReply;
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
             return t.call("v1/payment/p2p/authenticate",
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
             return t.call("v1/payment/p2b/authenticate", {{"transactionInfo", {{"tovanTransactionId", "7001"}}},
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
             return t.call("v1/payment/p2bDirect/authenticate",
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
             return t.call("v1/payment/inapp/authenticate",
                                 {{"transactionInfo",
                                   {{"tovanTransactionId", approved["result"]["transactionInfo"].value("tovanTransactionId", "")}}},
                                  {"authenticationInfo", {{"3DSecureStatus", outcome}}}});
         },
         [](SecureValidationTest& t) { return t.latestPaid(); },
         [result](const plat::Json& approved) { return result(approved)["transactionInfo"].value("terminalURL", ""); }},
        {"an invoice",
         [card](SecureValidationTest& t) {
             return t.kari->post("v1/payment/invoice/approve",
                                 {{"transactionInfo", {{"tovanInvoiceId", "INV7003"}, {"paymentCardId", card}}}});
         },
         [](SecureValidationTest& t, const plat::Json&, const char* outcome) {
             return t.call("v1/payment/invoice/authenticate",
                                 {{"transactionInfo", {{"tovanTransactionId", "INV7003"}}},
                                  {"authenticationInfo", {{"3DSecureStatus", outcome}}}});
         },
         [](SecureValidationTest& t) { return t.latestPaid(); },
         [result](const plat::Json& approved) { return result(approved)["transactionInfo"].value("terminalURL", ""); }},
        {"a mini store's order",
         [card](SecureValidationTest& t) {
             return t.kari->post("v1/payment/ministore/approve",
                                 {{"transactionInfo", {{"tovanTransactionId", t.miniStoreOrder()}, {"paymentCardId", card}}}});
         },
         [](SecureValidationTest& t, const plat::Json& approved, const char* outcome) {
             return t.call("v1/payment/ministore/authenticate",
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

// A passed check pays only with the card it checked, while that card is still hers with the
// number it had: replaced by another number under the same id or deleted while the issuer asked,
// the authenticate is refused with the card's code and its reason in the phone's language, and
// nothing is paid, then or by the spent check. The replaced card checked anew pays, also renamed
// and made default after its check: an edit that keeps the number keeps the card checked. The
// deleted card approved again is refused at the approve, with its reason in either language.
TEST_F(SecureValidationTest, APassedCheckPaysOnlyWithTheCardItChecked) {
    const std::string card = OperatorWorld::kSecureCardId;
    struct Change {
        const char* name;
        const char* language;
        std::function<int(SecureValidationTest&)> make;
        bool checkedAnew;  // approved, checked, renamed and paid after the refusal
    };
    const Change changes[] = {
        {"replaced by another number", "nb",
         [card](SecureValidationTest& t) { return t.replaceCard(card, "5555555555554444", "11/31"); }, true},
        {"deleted", "en",
         [card](SecureValidationTest& t) {
             return t.kari->call("paymentCard/deletePaymentCard", {{"paymentCardDetailID", card}});
         },
         false},
    };
    for (const Road& road : roads()) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(road.name) + ", the card " + change.name);
            kari.reset();
            TearDown();
            SetUp();
            kari->language = change.language;
            const int paidBefore = road.paidCount(*this);
            const plat::Json approved = road.approve(*this);
            ASSERT_NE(test::completeSecureValidationPage(*running, road.page(approved)).find("responseCode=OK"),
                      std::string::npos);
            ASSERT_EQ(change.make(*this), 9000);
            EXPECT_EQ(road.authenticate(*this, approved, "true"), OperatorWorld::kNoSuchCard);
            EXPECT_EQ(lastReply["responseInfo"].value("responseMessage", ""),
                      detail::checkedCardGoneText(std::string(change.language) == "nb"));
            EXPECT_NE(road.authenticate(*this, approved, "true"), 9000) << "the check is spent";
            EXPECT_EQ(road.paidCount(*this), paidBefore) << "nothing paid, by the refusal nor after it";
            if (!change.checkedAnew) {
                for (const char* language : {"en", "nb"}) {
                    kari->language = language;
                    const plat::Json refused = road.approve(*this);
                    EXPECT_EQ(test::OperatorClient::code(refused), OperatorWorld::kNoSuchCard) << language;
                    EXPECT_EQ(refused["responseInfo"].value("responseMessage", ""),
                              detail::notOwnCardText(std::string(language) == "nb"));
                }
                EXPECT_EQ(road.paidCount(*this), paidBefore);
                continue;
            }
            const plat::Json again = road.approve(*this);
            ASSERT_NE(test::completeSecureValidationPage(*running, road.page(again)).find("responseCode=OK"),
                      std::string::npos);
            ASSERT_EQ(kari->call("v1/paymentCard/updateAlias",
                                 {{"paymentCardDetailID", card}, {"cardAliasName", "Reise"}, {"isDefault", "true"}}),
                      9000);
            EXPECT_EQ(road.authenticate(*this, again, "true"), 9000);
            EXPECT_EQ(road.paidCount(*this), paidBefore + 1);
        }
    }
}

// The Complete link completes the page only with the secret its address came with, once: a bare
// Complete, a wrong secret or one cut short record nothing and leave the page open for her; her
// own secret used again changes nothing either.
TEST_F(SecureValidationTest, OnlyThePagesOwnSecretCompletesItAndOnce) {
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.name);
        const plat::Json approved = road.approve(*this);
        const std::string page = road.page(approved);
        const size_t at = page.rfind("&secret=");
        ASSERT_NE(at, std::string::npos) << page;
        const std::string bare = page.substr(0, at), secret = page.substr(at + 8);
        EXPECT_EQ(secret.size(), 32u);
        std::string wrong = secret;
        wrong[5] = wrong[5] == 'a' ? 'b' : 'a';
        struct Try {
            const char* name;
            std::string page;
            const char* outcome;
        };
        const Try tries[] = {
            {"without the secret", bare, "responseCode=Cancel"},
            {"with a wrong secret", bare + "&secret=" + wrong, "responseCode=Cancel"},
            {"with the secret cut short", bare + "&secret=" + secret.substr(0, 31), "responseCode=Cancel"},
            {"with its secret", page, "responseCode=OK"},
            {"with its secret again", page, "responseCode=Cancel"},
        };
        for (const Try& t : tries) {
            SCOPED_TRACE(t.name);
            const std::string outcome = test::completeSecureValidationPage(*running, t.page);
            EXPECT_EQ(outcome.substr(outcome.rfind('&') + 1), t.outcome);
        }
        EXPECT_EQ(road.authenticate(*this, approved, "true"), 9000) << "her Complete stands";
        size_t masked = 0;
        for (const auto& entry : service().requestLog()) {
            EXPECT_EQ(entry.query.find(secret), std::string::npos) << "the log keeps no page's secret: " << entry.path;
            masked += entry.query.find("secret=" + std::string(secret.size(), '*')) != std::string::npos;
        }
        EXPECT_GE(masked, 2u) << "the page and its Complete are logged, the secret masked";
    }
}

// A payment to a person held for the check is the person's, goes with its page and counts among
// her pages: past the cap her oldest let go, and after the page's time nothing is held and the
// authenticate pays nothing. Another person's pages count for her alone.
TEST_F(SecureValidationTest, AHoldGoesWithItsPageAndCountsPerPerson) {
    const std::string text(2000, 'x');
    auto hold = [&text](test::OperatorClient& payer) {
        const plat::Json approved = payer.post("v1/payment/p2p/approve", {{"transactionAmount", "100"},
                                                                          {"cardId", OperatorWorld::kSecureCardId},
                                                                          {"transactionText", text},
                                                                          {"receiverMobileNumber", payer.seal(kCheckPer)}});
        EXPECT_EQ(test::OperatorClient::code(approved), 9000);
        return approved["result"];
    };
    auto authenticate = [this](const plat::Json& held) {
        return kari->call("v1/payment/p2p/authenticate", {{"netsTransactionId", held.value("netsTransactionId", "")},
                                                          {"secureValidationRequired", "true"},
                                                          {"authenticated3dsecure", "true"}});
    };
    auto records = SecureValidationRecords::of(service());
    constexpr size_t kCap = SecureValidationRecords::kPagesPerPerson;
    std::vector<plat::Json> held;
    for (size_t i = 0; i < 3 * kCap; ++i) held.push_back(hold(*kari));
    EXPECT_EQ(records->held(), kCap);
    EXPECT_GT(records->heldBytes(), kCap * text.size());
    EXPECT_LT(records->heldBytes(), kCap * (text.size() + 1000)) << "the person's cap, not all she asked for";
    // Ids are no sequence: "N" and ten random digits each.
    for (size_t i = 1; i < held.size(); ++i) {
        const std::string id = held[i].value("netsTransactionId", "");
        ASSERT_EQ(id.size(), 11u);
        EXPECT_EQ(id[0], 'N');
        EXPECT_EQ(id.find_first_not_of("0123456789", 1), std::string::npos);
        EXPECT_NE(std::stoll(id.substr(1)), std::stoll(held[i - 1].value("netsTransactionId", "").substr(1)) + 1);
    }

    // Ingrid's hold (a payment to a shop above what her card pays unchecked) is hers: it lets
    // none of Kari's go.
    const std::string ingrid = service().world().logInOnAnotherPhone("92345678", "2468").token;
    const auto ingridsCard = service().world().person("92345678");
    ASSERT_TRUE(ingridsCard);
    const plat::Json shop = kari->post("v1/payment/p2bDirect/approve", {{"tokenID", ingrid},
                                                                       {"saleUnitId", "201"},
                                                                       {"transactionAmount", "6000"},
                                                                       {"paymentCardId", ingridsCard->cardId}});
    ASSERT_EQ(shop["result"].value("secureValidationRequired", ""), "true") << shop.dump();
    EXPECT_EQ(records->held(), kCap + 1);
    EXPECT_EQ(merchantHoldings().unpaid, 1u) << "the shop's payment waits for its check";

    // Kari's oldest went past the cap, completed or not; her newest still pays.
    const int paidBefore = moneyToPer();
    EXPECT_NE(test::completeSecureValidationPage(*running, held.front().value("terminalURL", "")).find("responseCode=Cancel"),
              std::string::npos);
    EXPECT_EQ(authenticate(held.front()), kNoSuchRequest);
    ASSERT_NE(test::completeSecureValidationPage(*running, held.back().value("terminalURL", "")).find("responseCode=OK"),
              std::string::npos);
    EXPECT_EQ(authenticate(held.back()), 9000);
    EXPECT_EQ(moneyToPer(), paidBefore + 1);

    // A hold that outlives its page: completed in time, authenticated after it, it is gone and
    // nothing is paid; nothing is held any more.
    const plat::Json late = held[held.size() - 2];
    ASSERT_NE(test::completeSecureValidationPage(*running, late.value("terminalURL", "")).find("responseCode=OK"),
              std::string::npos);
    plat::Clock::advance(SecureValidationRecords::kPageSeconds);
    EXPECT_EQ(records->held(), 0u);
    EXPECT_EQ(records->heldBytes(), 0u);
    EXPECT_EQ(merchantHoldings().unpaid, 0u) << "the shop's payment went with its page";
    EXPECT_EQ(authenticate(late), kNoSuchRequest);
    EXPECT_EQ(moneyToPer(), paidBefore + 1);
}

// A payment held for the check that meets the day's limit while the card issuer asks (another
// payment went meanwhile) is refused with the limit's code and its reason in the phone's
// language, as the approve would refuse it, and nothing is paid.
TEST_F(SecureValidationTest, AHoldThatMeetsTheDaysLimitIsRefusedWithTheLimitsReason) {
    kari->language = "nb";
    const plat::Json held = kari->post("v1/payment/p2p/approve", {{"transactionAmount", "100"},
                                                                  {"cardId", OperatorWorld::kSecureCardId},
                                                                  {"transactionText", "Takk"},
                                                                  {"receiverMobileNumber", kari->seal(kCheckPer)}});
    ASSERT_EQ(test::OperatorClient::code(held), 9000);
    ASSERT_EQ(held["result"]["secureValidationRequired"], "true");
    // The day's last payment goes with the default card while the page is open.
    ASSERT_EQ(kari->call("v1/payment/p2p/approve", {{"transactionAmount", "100"},
                                                    {"cardId", service().world().user().cardId},
                                                    {"transactionText", "Takk"},
                                                    {"receiverMobileNumber", kari->seal(kCheckPer)}}),
              9000);
    const int paidBefore = moneyToPer();
    ASSERT_NE(test::completeSecureValidationPage(*running, held["result"].value("terminalURL", "")).find("responseCode=OK"),
              std::string::npos);
    const plat::Json refused = kari->post("v1/payment/p2p/authenticate",
                                          {{"netsTransactionId", held["result"].value("netsTransactionId", "")},
                                           {"secureValidationRequired", "true"},
                                           {"authenticated3dsecure", "true"}});
    EXPECT_EQ(test::OperatorClient::code(refused), kDailyCountReached);
    EXPECT_EQ(refused["responseInfo"].value("responseMessage", ""),
              limitRefusalText(kDailyCountReached, false, false, true));
    EXPECT_FALSE(refused["responseInfo"].value("responseMessage", "").empty());
    EXPECT_EQ(moneyToPer(), paidBefore);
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
