// Every person the operator knows is whole: their own counts and limits, money that reaches
// them, and their name wherever another person sees them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/world/GroupLedger.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "tests/support/LocalService.h"
#include "tests/support/OperatorClient.h"
#include "tests/support/SecureValidationPage.h"

namespace tovan::service {
namespace {

using test::OperatorClient;

struct WholePerson {
    const char* number;
    const char* pin;
    const char* phone;
};
constexpr WholePerson kWholeKari{"91234567", "1357", "6F1B2C3D-0000-4000-8000-00000000EB01"};
constexpr WholePerson kWholeIngrid{"92345678", "2468", "6F1B2C3D-0000-4000-8000-00000000EB02"};
constexpr WholePerson kWholeOla{"98765432", "8642", "6F1B2C3D-0000-4000-8000-00000000EB03"};  // registers as the test starts
constexpr const char* kOlaCard = "5555XXXXXXXX4444";  // the Mastercard he registered

class EveryPersonTest : public test::LocalServiceTest {
protected:
    void SetUp() override {
        test::LocalServiceTest::SetUp();
        OperatorWorld::User ola;
        ola.mobileNumber = kWholeOla.number;
        ola.pin = kWholeOla.pin;
        ola.firstName = "Ola";
        ola.lastName = "Nordmann";
        ola.maskedCardNumber = kOlaCard;
        ola.cardType = "MASTERCARD";
        ola.bankAccountNumber = "15039876543";
        ASSERT_TRUE(service().world().addNewcomer(ola));
    }
    OperatorClient loggedIn(const WholePerson& person) {
        OperatorClient client(*running, person.phone);
        EXPECT_TRUE(client.connect());
        EXPECT_EQ(client.logIn(person.number, person.pin), 9000) << person.number;
        return client;
    }
    // Money from the client's person to the number, paid with their own card (empty: their
    // default card).
    static plat::Json pay(OperatorClient& from, const std::string& to, const std::string& amount,
                          std::string card = {}) {
        if (card.empty()) {
            const plat::Json profile = from.post("profile/getProfileInfoV03", plat::Json::object());
            card = profile.value("paymentCardInfo", plat::Json::object()).value("paymentCardDetailID", "");
        }
        return from.post("v1/payment/p2p/approve", {{"transactionAmount", amount},
                                                    {"cardId", card},
                                                    {"transactionText", "Takk"},
                                                    {"receiverMobileNumber", from.seal(to)}});
    }
    static plat::Json resultOf(const plat::Json& reply) { return reply.value("result", plat::Json::object()); }
    // The same, through the card issuer's page when the card's issuer asks for it, as the person
    // completes it: the payment's id, empty when it was not paid.
    std::string paid(OperatorClient& from, const std::string& to, const std::string& amount, const std::string& card) {
        const plat::Json approved = resultOf(pay(from, to, amount, card));
        if (approved.value("secureValidationRequired", "") != "true") return approved.value("tovanTransactionId", "");
        test::completeSecureValidationPage(*running, approved.value("terminalURL", ""));
        const plat::Json authenticated = from.post("v1/payment/p2p/authenticate",
                                                   {{"netsTransactionId", approved.value("netsTransactionId", "")},
                                                    {"secureValidationRequired", "true"}});
        return resultOf(authenticated).value("transactionId", "");
    }
    // The row of the people list with the counterpart, as the client's person sees it.
    plat::Json listRow(OperatorClient& client, const std::string& counterpart) {
        const plat::Json list = client.post("chatV01/getAllRecentMessagesV01", {{"startIndex", "0"}, {"endIndex", "99"}});
        const std::string sealed = service().world().encryptForToken(client.token, counterpart);
        for (const auto& row : resultOf(list).value("users", plat::Json::array()))
            if (row.value("mobileNumber", "") == sealed) return row;
        return nullptr;
    }
};

// Kari pays Ingrid: Ingrid's list, the conversation and the search name Kari, and her number
// travels encrypted as every other person's does.
TEST_F(EveryPersonTest, ThePaidPersonSeesThePayerByName) {
    OperatorClient kari = loggedIn(kWholeKari);
    ASSERT_EQ(OperatorClient::code(pay(kari, kWholeIngrid.number, "100")), 9000);

    OperatorClient ingrid = loggedIn(kWholeIngrid);
    const plat::Json row = listRow(ingrid, kWholeKari.number);
    ASSERT_TRUE(row.is_object()) << "Kari is not in Ingrid's list";
    EXPECT_EQ(row.value("name", ""), "Kari Nordmann");
    EXPECT_EQ(row.value("profileId", ""), "1000");
    EXPECT_EQ(row.value("category", ""), "Received");
    EXPECT_EQ(row.value("transactionAmount", ""), "100.00");

    const plat::Json thread =
        ingrid.post("chatV02/getMessagesByUserV02",
                    {{"startIndex", "0"}, {"endIndex", "30"}, {"mobileNumber", ingrid.seal(kWholeKari.number)}});
    const plat::Json messages = resultOf(thread).value("messages", plat::Json::array());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].value("name", ""), "Kari Nordmann");
    EXPECT_EQ(messages[0].value("mobileNumber", ""), service().world().encryptForToken(ingrid.token, kWholeKari.number));

    const plat::Json found = ingrid.post("profile/searchP2PProfile", {{"isImageNotRequired", "Y"},
                                                                      {"searchMobileNumbers", {ingrid.seal(kWholeKari.number)}}});
    const plat::Json hits = resultOf(found).value("searchProfileList", plat::Json::array());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].value("firstName", ""), "Kari");
    EXPECT_EQ(hits[0].value("lastName", ""), "Nordmann");
    EXPECT_EQ(hits[0].value("isRegistredInP2P", ""), "Y");
}

// Each person's counts start where the demo world puts them and move with their own payments
// only; a newcomer starts at zero, receives money and is named by the payer's counterpart.
TEST_F(EveryPersonTest, CountsAndLimitsArePerPerson) {
    OperatorClient kari = loggedIn(kWholeKari);
    OperatorClient ingrid = loggedIn(kWholeIngrid);
    OperatorClient ola = loggedIn(kWholeOla);
    struct Expected {
        const char* who;
        OperatorClient* client;
        const char *dailySent, *weeklySent, *weeklyAmount, *yearlyAmount, *received, *dailyRequests;
    };
    auto check = [&](const std::vector<Expected>& table) {
        for (const auto& e : table) {
            SCOPED_TRACE(e.who);
            const plat::Json limits = e.client->post("profile/fetchLimits", plat::Json::object());
            ASSERT_EQ(OperatorClient::code(limits), 9000);
            EXPECT_EQ(limits.value("dailySentTransactionCount", ""), e.dailySent);
            EXPECT_EQ(limits.value("weeklySentTransactionCount", ""), e.weeklySent);
            EXPECT_EQ(limits.value("sentWeeklyAmount", ""), e.weeklyAmount);
            EXPECT_EQ(limits.value("sentYearlyAmount", ""), e.yearlyAmount);
            EXPECT_EQ(limits.value("receivedYearlyAmount", ""), e.received);
            EXPECT_EQ(limits.value("dailyRequestPaymentCount", ""), e.dailyRequests);
            // The profile answers the same counts.
            const plat::Json profile = e.client->post("profile/getProfileInfoV03", plat::Json::object());
            EXPECT_EQ(profile.value("dailySentTransactionCount", ""), e.dailySent);
        }
    };
    check({{"Kari", &kari, "9", "20", "4500", "24000.00", "3150.50", "4"},
           {"Ingrid", &ingrid, "2", "6", "1250", "8400.00", "2000.00", "1"},
           {"Ola, a newcomer", &ola, "0", "0", "0", "0.00", "0.00", "0"}});

    // Ingrid pays twice (her own counts leave room), once to the newcomer; Ola asks Kari for money.
    const plat::Json toOla = pay(ingrid, kWholeOla.number, "50");
    ASSERT_EQ(OperatorClient::code(toOla), 9000);
    EXPECT_FALSE(resultOf(toOla).value("tovanTransactionId", "").empty());
    ASSERT_EQ(OperatorClient::code(pay(ingrid, kWholeKari.number, "20.50")), 9000);
    ASSERT_EQ(ola.call("payment/requestPaymentV02", {{"transactionAmount", "30"},
                                                     {"transactionText", "Kino"},
                                                     {"senderMobileNumber", ola.seal(kWholeKari.number)}}),
              9000);
    check({{"Kari", &kari, "9", "20", "4500", "24000.00", "3171.00", "4"},
           {"Ingrid", &ingrid, "4", "8", "1320.50", "8470.50", "2000.00", "1"},
           {"Ola, a newcomer", &ola, "0", "0", "0", "0.00", "50.00", "1"}});

    // The newcomer's money arrived completed, from a payer named in his list.
    const plat::Json row = listRow(ola, kWholeIngrid.number);
    ASSERT_TRUE(row.is_object());
    EXPECT_EQ(row.value("name", ""), "Ingrid Hansen");
    EXPECT_EQ(row.value("transactionStatus", ""), "3");
}

// A receipt names what the money went through as the payment recorded it: to the payer, the
// card of hers that paid and its scheme (a card other than her default, a newcomer's
// Mastercard); to both, the receiver's account it went into, which a later change of account
// does not rewrite. The receiver never sees the payer's card.
TEST_F(EveryPersonTest, AReceiptNamesTheCardThatPaidAndTheAccountItWentInto) {
    OperatorClient kari = loggedIn(kWholeKari);
    OperatorClient ingrid = loggedIn(kWholeIngrid);
    OperatorClient ola = loggedIn(kWholeOla);
    struct Case {
        const char* what;
        OperatorClient* payer;
        OperatorClient* receiver;
        const char* receiverNumber;
        std::string card;  // empty: the payer's default card
        const char* cardNumber;
        const char* cardType;
        const char* laterAccount;
    };
    const Case cases[] = {
        {"Kari with her Kredittkort", &kari, &ingrid, kWholeIngrid.number, OperatorWorld::kSecureCardId,
         "5200XXXXXXXX0007", "MASTERCARD", "15031111111"},
        {"Ingrid with her default Visa", &ingrid, &ola, kWholeOla.number, "", "4571XXXXXXXX5678", "VISA", "15032222222"},
        {"Ola with the Mastercard he registered", &ola, &kari, kWholeKari.number, "", kOlaCard, "MASTERCARD",
         "15033333333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string account = service().world().person(c.receiverNumber)->bankAccountNumber;
        const std::string id = paid(*c.payer, c.receiverNumber, "100", c.card);
        ASSERT_FALSE(id.empty());
        ASSERT_TRUE(service().world().changeBankAccount(c.receiverNumber, c.laterAccount, "Ny Bank"));
        auto details = [&id](OperatorClient& client) {
            return resultOf(client.post("payment/getTransactionDetailsV02", {{"transactionDetailId", id}}));
        };
        const plat::Json payer = details(*c.payer);
        EXPECT_EQ(payer.value("cardType", ""), c.cardType);
        EXPECT_EQ(payer.value("senderCardNumber", ""), service().world().encryptForToken(c.payer->token, c.cardNumber));
        EXPECT_EQ(payer.value("receiverAccountNumber", ""), service().world().encryptForToken(c.payer->token, account));
        const plat::Json receiver = details(*c.receiver);
        EXPECT_FALSE(receiver.contains("senderCardNumber")) << receiver.dump();
        EXPECT_FALSE(receiver.contains("cardType")) << receiver.dump();
        EXPECT_EQ(receiver.value("receiverAccountNumber", ""), service().world().encryptForToken(c.receiver->token, account));
    }
}

// A group's creator is its admin by name, whoever made it.
TEST_F(EveryPersonTest, AGroupsAdminIsItsCreatorByName) {
    for (const WholePerson* creator : {&kWholeIngrid, &kWholeOla}) {
        OperatorClient client = loggedIn(*creator);
        const plat::Json made = client.post("SplitBillGroup/createGroup",
                                            {{"groupName", "Tur"}, {"registeredUsersList", {"2001"}}});
        ASSERT_EQ(OperatorClient::code(made), 9000) << creator->number;
        const plat::Json dto = made.value("splitBillGroupViewDTO", plat::Json::object());
        const auto group = service().world().groups().group(dto.value("groupId", ""));
        ASSERT_TRUE(group);
        const auto& admin = group->participants.front();
        EXPECT_TRUE(admin.isAdmin);
        EXPECT_EQ(admin.person.mobileNumber, creator->number);
        EXPECT_EQ(admin.person.profileId, service().world().ledger().personByNumber(creator->number)->profileId);
        EXPECT_NE(admin.person.profileId, "0");
        const auto participants = dto.value("splitBillGroupParticipantViewDTOLst", plat::Json::array());
        ASSERT_FALSE(participants.empty());
        EXPECT_EQ(participants[0].value("isAdmin", ""), "true");
        EXPECT_EQ(participants[0].value("userFirstNaam", ""), creator == &kWholeIngrid ? "Ingrid" : "Ola");
    }
}

}  // namespace
}  // namespace tovan::service
