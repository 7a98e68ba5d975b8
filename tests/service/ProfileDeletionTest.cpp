// A deleted profile, as the persons meet it through the operator's routes: gone for everyone,
// and its number, registered anew, starts empty under its new owner's own name.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "service/routes/P2PRoutes.h"
#include "service/routes/RegistrationRoutes.h"
#include "tests/support/CardPage.h"
#include "tests/support/LocalService.h"
#include "tests/support/OperatorClient.h"

namespace tovan::service {
namespace {

using test::OperatorClient;

constexpr const char* kDeletionKari = "91234567";
constexpr const char* kDeletionIngrid = "92345678";
constexpr const char* kDeletionKarisPhone = "6F1B2C3D-0000-4000-8000-0000000DE101";
constexpr const char* kDeletionIngridsPhone = "6F1B2C3D-0000-4000-8000-0000000DE102";
constexpr const char* kDeletionNewPhone = "6F1B2C3D-0000-4000-8000-0000000DE103";

class ProfileDeletionTest : public test::LocalServiceTest {
protected:
    OperatorClient phone(const char* device) {
        OperatorClient client(*running, device);
        EXPECT_TRUE(client.connect());
        return client;
    }
    OperatorClient loggedIn(const char* device, const char* number, const char* pin) {
        OperatorClient client = phone(device);
        EXPECT_EQ(client.logIn(number, pin), 9000);
        return client;
    }
    // The names in the person's people list, with the search text.
    static std::vector<std::string> peopleNames(OperatorClient& c, const std::string& search = "") {
        const plat::Json list = c.post("chatV01/getAllRecentMessagesV01",
                                       {{"searchText", search}, {"startIndex", "0"}, {"endIndex", "99"}});
        std::vector<std::string> names;
        for (const auto& row : list["result"].value("users", plat::Json::array())) names.push_back(row.value("name", ""));
        return names;
    }
    static plat::Json searched(OperatorClient& c, const std::string& number) {
        const plat::Json found =
            c.post("profile/searchP2PProfile", {{"searchMobileNumbers", plat::Json::array({c.seal(number)})}});
        return found["result"]["searchProfileList"].at(0);
    }
    static int pay(OperatorClient& c, const std::string& to, const std::string& amount, const std::string& card) {
        return c.call("v1/payment/p2p/approve", {{"transactionAmount", amount},
                                                 {"transactionText", "Takk"},
                                                 {"surchargeFee", "0.00"},
                                                 {"receiverMobileNumber", c.seal(to)},
                                                 {"cardId", card}});
    }
    static int ask(OperatorClient& c, const std::string& of, const std::string& amount) {
        return c.call("payment/requestPaymentV02",
                      {{"transactionAmount", amount}, {"transactionText", "Hytta"}, {"senderMobileNumber", c.seal(of)}});
    }
    // The new person registers the number on the phone, from the first step.
    void registerAnew(OperatorClient& phone, const char* number) {
        auto sealed = [&](std::initializer_list<std::pair<const char*, std::string>> fields) {
            plat::Json body = plat::Json::object();
            for (const auto& [name, value] : fields) body[name] = phone.seal(value);
            return body;
        };
        ASSERT_EQ(phone.call("VALIDATE_SSN_URL", sealed({{"socialSecurityNumber", NewPerson::socialSecurityNumber},
                                                          {"mobileNumber", number}})),
                  9000);
        const auto sms = lastSentSms(service());
        ASSERT_TRUE(sms);
        ASSERT_EQ(phone.call("VALIDATE_OTP_URL", sealed({{"otpCode", sms->smsCode}, {"mobileNumber", number}})), 9000);
        {
            // The bank account and the card typed on its page, reported: the card the profile holds.
            const std::string transaction =
                phone.post("ADD_ACCOUNT_NUMBER_URL", sealed({{"bankAccountNumber", NewPerson::bankAccountNumber}})).value("pspTransactionId", "");
            ASSERT_TRUE(test::typeCardOnPage(*running, transaction, "4111 1111 1111 1111", "12/29"));
            ASSERT_EQ(phone.call("REGISTER_CREDIT_CARD_URL", {{"pspTransactionId", transaction}, {"pspStatus", "OK"}}), 9000);
        }
        ASSERT_EQ(phone.call("ADD_PIN_URL", sealed({{"pinNumber", "8024"}})), 9000);
        ASSERT_EQ(phone.call("ACTIVATE_PROFILE_URL", {{"emailAddress", "ola@example.no"}, {"invoiceOpted", "X"}}), 9000);
    }
    static std::string groupMembers(OperatorClient& c, const char* groupId) {
        return c.post("SplitBillParticipants/fetchAllParticipants", {{"groupId", groupId}}).dump();
    }
};

TEST_F(ProfileDeletionTest, ADeletedProfileIsGoneForEveryoneAndItsNumberStartsEmpty) {
    OperatorClient kari = loggedIn(kDeletionKarisPhone, kDeletionKari, "1357");
    OperatorClient ingrid = loggedIn(kDeletionIngridsPhone, kDeletionIngrid, "2468");
    const std::string ingridsCard = service().world().person(kDeletionIngrid)->cardId;

    // Ingrid's history: a chat message, money and a request to Kari, and a coffee at the bar.
    ASSERT_EQ(ingrid.call("chatV01/sendMessageV01", {{"message", "Hei Kari"}, {"mobileNumber", ingrid.seal(kDeletionKari)}}),
              9000);
    ASSERT_EQ(pay(ingrid, kDeletionKari, "30", ingridsCard), 9000);
    const plat::Json asked = ingrid.post("payment/requestPaymentV02", {{"transactionAmount", "50"},
                                                                       {"transactionText", "Kino"},
                                                                       {"senderMobileNumber", ingrid.seal(kDeletionKari)}});
    const std::string request = asked["result"].value("transactionId", "");
    ASSERT_FALSE(request.empty());
    ASSERT_EQ(ingrid.call("v1/payment/p2bDirect/approve", {{"saleUnitId", "201"},
                                                           {"transactionAmount", "42"},
                                                           {"transactionText", "Kaffe"},
                                                           {"paymentCardId", ingridsCard}}),
              9000);
    ASSERT_NE(groupMembers(kari, "301").find("Ingrid"), std::string::npos);

    ASSERT_EQ(ingrid.call("profile/deleteP2PProfile", plat::Json::object()), 9000);
    EXPECT_EQ(service().world().checkProofsConsistent(), "") << "her number's counts held as any other's";

    // Kari finds nothing of her: not in her lists, not by search, not in the group she shared.
    for (const char* search : {"", "Ingrid", kDeletionIngrid}) {
        for (const auto& name : peopleNames(kari, search)) EXPECT_NE(name, "Ingrid Hansen") << "search " << search;
    }
    EXPECT_TRUE(peopleNames(kari, "Ingrid").empty());
    const plat::Json found = searched(kari, kDeletionIngrid);
    EXPECT_EQ(found.value("isRegistredInP2P", ""), "N");
    EXPECT_EQ(found.value("firstName", "x"), "");
    EXPECT_EQ(groupMembers(kari, "301").find("Ingrid"), std::string::npos);
    EXPECT_EQ(kari.call("chatV01/getUserDetailsV01", {{"requestID", request}}), kNoSuchRequest);
    // Nor can she pay or ask her: the number is no person's.
    EXPECT_EQ(pay(kari, kDeletionIngrid, "20", "5001"), kNoSuchPerson);
    EXPECT_EQ(ask(kari, kDeletionIngrid, "20"), kNoSuchPerson);

    // A new person registers the number, from the first step.
    OperatorClient ola = phone(kDeletionNewPhone);
    ASSERT_NO_FATAL_FAILURE(registerAnew(ola, kDeletionIngrid));

    // He starts empty: no people, conversation, purchases, groups or limit counts of hers.
    EXPECT_TRUE(peopleNames(ola).empty());
    const plat::Json conversation = ola.post("chatV02/getMessagesByUserV02", {{"mobileNumber", ola.seal(kDeletionKari)},
                                                                             {"startIndex", "0"},
                                                                             {"endIndex", "99"}});
    EXPECT_EQ(conversation["result"]["messages"], plat::Json::array());
    const plat::Json purchases = ola.post("v2/merchant/transaction/latest", {{"startIndex", "0"}, {"endIndex", "99"}});
    EXPECT_EQ(purchases["result"]["transactions"], plat::Json::array());
    EXPECT_EQ(ola.post("SplitBillGroup/fetchAllGroups", {{"startIndex", "0"}, {"endIndex", "10"}})["groupList"],
              plat::Json::array());
    const plat::Json limits = ola.post("profile/fetchLimits", plat::Json::object());
    EXPECT_EQ(limits.value("dailySentTransactionCount", ""), "0");
    EXPECT_EQ(limits.value("dailyRequestPaymentCount", ""), "0");
    EXPECT_EQ(limits.value("sentYearlyAmount", ""), "0.00");
    EXPECT_EQ(groupMembers(ola, "301").find("participantList"), std::string::npos) << "not a member of her groups";

    // Kari pays the number, and her lists and search name him by his own name.
    EXPECT_EQ(pay(kari, kDeletionIngrid, "20", "5001"), 9000);
    const auto names = peopleNames(kari, kDeletionIngrid);
    EXPECT_EQ(names, std::vector<std::string>{std::string(NewPerson::firstName) + " " + NewPerson::lastName});
    EXPECT_EQ(searched(kari, kDeletionIngrid).value("firstName", ""), NewPerson::firstName);
    EXPECT_EQ(peopleNames(ola), std::vector<std::string>{"Kari Nordmann"});
}

// Deletion ends her sessions before anything of hers is forgotten, the ledger takes nothing
// more from her number, and the demo world's records were her profile's: whoever registers
// her number anew finds none of her purchases, requests, invoices or cards.
TEST_F(ProfileDeletionTest, DeletionEndsHerSessionsFirstAndHerDemoRecordsGoWithHer) {
    OperatorClient kari = loggedIn(kDeletionKarisPhone, kDeletionKari, "1357");
    const plat::Json window = {{"startIndex", "0"}, {"endIndex", "99"}};
    ASSERT_FALSE(kari.post("v2/merchant/transaction/latest", window)["result"]["transactions"].empty());
    ASSERT_FALSE(kari.post("v2/merchant/transaction/due", window)["result"]["transactions"].empty());
    int codeWhenForgotten = 0;
    service().world().ledger().whenForgotten(
        [&](const std::string&) { codeWhenForgotten = service().world().sessionCode(kari.token); });

    ASSERT_EQ(kari.call("profile/deleteP2PProfile", plat::Json::object()), 9000);
    EXPECT_EQ(codeWhenForgotten, 1003) << "her session ended before the ledger forgot her";
    // What was still under way in her name lands nowhere.
    P2PLedger& ledger = service().world().ledger();
    EXPECT_FALSE(ledger.sendMoney(kDeletionKari, kDeletionIngrid, "10.00", "0.00", "", {"5001", {}, {}}, "", ""));
    EXPECT_FALSE(ledger.requestMoney(kDeletionKari, kDeletionIngrid, "10.00", "", ""));
    EXPECT_FALSE(ledger.sendMessage(kDeletionKari, kDeletionIngrid, "Hei"));

    // Ola registers her number anew.
    OperatorClient ola = phone(kDeletionNewPhone);
    ASSERT_NO_FATAL_FAILURE(registerAnew(ola, kDeletionKari));
    EXPECT_FALSE(service().world().isDemoUser(kDeletionKari));

    struct Row {
        const char* what;
        std::string path;
        const char* list;
    };
    const Row rows[] = {
        {"the demo purchases", "v2/merchant/transaction/latest", "transactions"},
        {"the demo requests and invoices", "v2/merchant/transaction/due", "transactions"},
        {"a sale unit's demo history", "v2/merchant/transaction", "transactionList"},
    };
    for (const auto& row : rows) {
        plat::Json body = window;
        body["merchantInfo"] = {{"saleUnitId", "201"}};
        if (row.path != "v2/merchant/transaction") body.erase("merchantInfo");
        EXPECT_EQ(ola.post(row.path, body)["result"][row.list], plat::Json::array()) << row.what;
    }
    const plat::Json profile = ola.post("profile/getProfileInfoV03", plat::Json::object());
    EXPECT_EQ(profile.value("paymentCardInfoList", plat::Json::array()).size(), 1u) << "his own card, not her demo cards";
    // And he sends in his own name.
    EXPECT_TRUE(ledger.sendMessage(kDeletionKari, kDeletionIngrid, "Hei"));
}

}  // namespace
}  // namespace tovan::service
