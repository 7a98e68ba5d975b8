// What the operator refuses when a client of its own tries the registration and forgotten-PIN
// roads out of order, guesses codes, or guesses a newcomer's PIN.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"
#include "service/routes/PageRoutes.h"
#include "service/routes/ForgotPinRoutes.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "service/routes/P2PRoutes.h"
#include "service/routes/ProfileRoutes.h"
#include "service/routes/RegistrationRoutes.h"
#include "tests/support/CardPage.h"
#include "tests/support/LocalService.h"
#include "tests/support/OperatorClient.h"

namespace tovan::service {
namespace {

using test::OperatorClient;
using test::postCardForm;

constexpr const char* kKarisPhone = "6F1B2C3D-0000-4000-8000-00000000CAFE";
constexpr const char* kOtherPhone = "6F1B2C3D-0000-4000-8000-0000000BADBD";
constexpr const char* kKari = "91234567";
constexpr const char* kKarisCard = "457100******1234";  // the proof of the demo card
constexpr const char* kStrangersPhone = "6F1B2C3D-0000-4000-8000-0000000BADBE";
constexpr const char* kMallorysIdentityNumber = "02028512395";  // valid check digits, nobody's

class OperatorRulesTest : public test::LocalServiceTest {
protected:
    OperatorWorld& world() { return service().world(); }

    OperatorClient phone(const char* device) {
        OperatorClient client(*running, device);
        EXPECT_TRUE(client.connect());
        return client;
    }
    // Kari's own phone: the operator knows its channel as the one her profile is on.
    OperatorClient herPhone() {
        OperatorClient client = phone(kKarisPhone);
        EXPECT_TRUE(world().setRegisteredPhone(kKari, world().channelKeyFor(kKarisPhone)));
        return client;
    }
    int identify(OperatorClient& c, const std::string& mobile = NewPerson::mobileNumber) {
        return c.call("VALIDATE_SSN_URL", {{"socialSecurityNumber", c.seal(NewPerson::socialSecurityNumber)},
                                           {"mobileNumber", c.seal(mobile)}});
    }
    int code(OperatorClient& c, const std::string& otp, const std::string& mobile = NewPerson::mobileNumber) {
        return c.call("VALIDATE_OTP_URL", {{"otpCode", c.seal(otp)}, {"mobileNumber", c.seal(mobile)}});
    }
    std::string sentCode() {
        const auto sms = lastSentSms(service());
        return sms ? sms->smsCode : std::string();
    }
    int login(OperatorClient& c, const std::string& mobile, const std::string& pin) {
        return c.call("LOGIN_P2P_USER_URL", {{"pinNumber", c.seal(pin)},
                                             {"deviceID", kOtherPhone},
                                             {"encryptionKey", c.sealedNewKey()},
                                             {"mobileNumber", c.seal(mobile)}});
    }
    int cardCheck(OperatorClient& c, const std::string& digits, const std::string& mobile = kKari,
                  const std::string& cardId = "5001") {
        return c.call("GET_VALIDATE_CARD_URL", {{"paymentCardNumber", c.seal(digits)},
                                                {"mobileNumber", c.seal(mobile)},
                                                {"paymentCardDetailID", cardId}});
    }
    int reactivateByCard(OperatorClient& c, const std::string& digits, const std::string& mobile = kKari,
                         const std::string& cardId = "5001") {
        return c.call("GET_REACTIVE_PROFILE_BY_CARD_URL", {{"cardNumber", c.seal(digits)},
                                                           {"mobileNumber", c.seal(mobile)},
                                                           {"cardID", cardId},
                                                           {"newPinNumber", c.seal("2468")}});
    }
    // A card typed on the acquirer's page of the transaction, as the page's form posts it: the
    // scheme, masked number and proving digits the service then holds for the transaction, or
    // "refused".
    std::string typeOnPage(const std::string& transaction, const std::string& number, const std::string& expiry) {
        postCardForm(*running, transaction, number, expiry);
        const auto card = cardEnteredOnPage(service(), transaction);
        return card ? card->type + " " + card->maskedNumber + " " + card->provenNumber : std::string("refused");
    }
    // The registration's card page (and the bank account before it); its transaction id.
    std::string openCardPage(OperatorClient& c) {
        return c.post("ADD_ACCOUNT_NUMBER_URL", {{"bankAccountNumber", c.seal(NewPerson::bankAccountNumber)}})
            .value("pspTransactionId", "");
    }
    int reportCard(OperatorClient& c, const std::string& transaction) {
        return c.call("REGISTER_CREDIT_CARD_URL", {{"pspTransactionId", transaction}, {"pspStatus", "OK"}});
    }
    // The demo world's newcomer registers on the client's phone with the card typed in full.
    void registerNewcomer(OperatorClient& c, const std::string& cardNumber) {
        ASSERT_EQ(identify(c), 9000);
        ASSERT_EQ(code(c, sentCode()), 9000);
        const std::string transaction = openCardPage(c);
        ASSERT_NE(typeOnPage(transaction, cardNumber, "03/31"), "refused");
        ASSERT_EQ(reportCard(c, transaction), 9000);
        ASSERT_EQ(c.call("ADD_PIN_URL", {{"pinNumber", c.seal("8642")}}), 9000);
        ASSERT_EQ(c.call("ACTIVATE_PROFILE_URL", {{"emailAddress", "ola@example.no"}, {"invoiceOpted", "X"}}), 9000);
    }
    int reactivateByBankId(OperatorClient& c) {
        return c.call("GET_REACTIVE_PROFILE_BY_BANKID_URL",
                      {{"bankIdStatus", "1"}, {"mobileNumber", c.seal(kKari)}, {"newPinNumber", c.seal("2468")}});
    }
    // A BankID page for a forgotten PIN, completed as the person does (the approve form's post).
    int confirmBankId(OperatorClient& c) {
        const plat::Json page = c.post("utility/getBankIdURL", {{"devicePlatform", "iOS"},
                                                                {"bankIdMobile", "false"},
                                                                {"mobileNumber", c.seal(kKari)},
                                                                {"bankIdStep", "forgottenPin"}});
        EXPECT_EQ(OperatorClient::code(page), 9000);
        EXPECT_FALSE(c.approveBankIdPage(page.value("bankIdURL", "")).empty());
        return c.call("VALIDATE_BANKID_URL", {{"responseStatus", "1"}, {"mobileNumber", c.seal(kKari)}});
    }
};

// Each step out of order is refused, and neither the user's PIN and phone nor the registering
// number change.
TEST_F(OperatorRulesTest, StepsOutOfOrderAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<int(OperatorClient&)> steps;  // the refused step's code
        int refusal;
    };
    auto pin = [](OperatorClient& c) { return c.call("ADD_PIN_URL", {{"pinNumber", c.seal("2468")}}); };
    auto activate = [](OperatorClient& c) {
        return c.call("ACTIVATE_PROFILE_URL", {{"emailAddress", "x@example.no"}, {"invoiceOpted", "X"}});
    };
    // The bank account and the card typed on its page, reported.
    auto card = [&](OperatorClient& c) {
        const std::string transaction = openCardPage(c);
        EXPECT_NE(typeOnPage(transaction, "4111 1111 1111 1111", "12/29"), "refused");
        return reportCard(c, transaction);
    };
    const std::vector<Case> cases = {
        {"a PIN before any registration", pin, 1024},
        {"an activation before any registration", activate, 1024},
        {"an activation without a card reported",
         [&](OperatorClient& c) {
             EXPECT_EQ(identify(c), 9000);
             EXPECT_EQ(code(c, sentCode()), 9000);
             EXPECT_NE(openCardPage(c), "") << "the card page opened, nothing typed on it";
             EXPECT_EQ(pin(c), 9000);
             return activate(c);
         },
         1024},
        {"a PIN without the code",
         [&](OperatorClient& c) {
             EXPECT_EQ(identify(c), 9000);
             return pin(c);
         },
         1024},
        {"an activation without the code",
         [&](OperatorClient& c) {
             EXPECT_EQ(identify(c), 9000);
             return activate(c);
         },
         1024},
        {"an activation after a wrong code",
         [&](OperatorClient& c) {
             EXPECT_EQ(identify(c), 9000);
             EXPECT_EQ(code(c, sentCode() == "0000" ? "1111" : "0000"), 2005);
             EXPECT_EQ(pin(c), 1024);
             return activate(c);
         },
         1024},
        {"the PIN under a token that did not give the code",
         [&](OperatorClient& c) {
             EXPECT_EQ(identify(c), 9000);
             OperatorClient other = c;  // another token of the same phone
             EXPECT_TRUE(other.newToken());
             EXPECT_EQ(code(other, sentCode()), 9000);
             EXPECT_EQ(pin(other), 1024) << "the other token registers nobody";
             return pin(c);
         },
         1024},
        {"a BankID re-activation without BankID", [&](OperatorClient& c) { return reactivateByBankId(c); }, 1029},
        {"a BankID re-activation with another token's BankID",
         [&](OperatorClient& c) {
             OperatorClient other = phone(kOtherPhone);
             EXPECT_EQ(confirmBankId(other), 9000);
             return reactivateByBankId(c);
         },
         1029},
        // Her profile is there: only its card is checked on her registered phone alone.
        {"the card from another phone",
         [](OperatorClient& c) { return c.call("GET_CARD_INFO_URL", {{"mobileNumber", c.seal(kKari)}}); }, 4051},
        {"the card check from another phone", [&](OperatorClient& c) { return cardCheck(c, kKarisCard); }, 4051},
        {"a card re-activation from another phone", [&](OperatorClient& c) { return reactivateByCard(c, kKarisCard); },
         4051},
        // A device id is a name anyone may give: a channel of its own that names her phone's is
        // another phone.
        {"her card, asked on a channel of its own that names her phone's device id",
         [&](OperatorClient&) {
             OperatorClient impostor = phone(kKarisPhone);
             return impostor.call("GET_CARD_INFO_URL", {{"mobileNumber", impostor.seal(kKari)}});
         },
         4051},
        {"a card re-activation on a channel of its own that names her phone's device id",
         [&](OperatorClient&) {
             OperatorClient impostor = phone(kKarisPhone);
             EXPECT_EQ(cardCheck(impostor, kKarisCard), 4051);
             return reactivateByCard(impostor, kKarisCard);
         },
         4051},
        {"a stranger's identity check, new code and code check for a number whose code was right",
         [&](OperatorClient& c) {
             EXPECT_EQ(identify(c), 9000);
             EXPECT_EQ(code(c, sentCode()), 9000);
             OperatorClient stranger = phone(kStrangersPhone);
             const int refused = stranger.call(
                 "VALIDATE_SSN_URL", {{"socialSecurityNumber", stranger.seal(kMallorysIdentityNumber)},
                                      {"mobileNumber", stranger.seal(NewPerson::mobileNumber)},
                                      {"firstName", "Mallory"},
                                      {"lastName", "X"}});
             EXPECT_EQ(stranger.call("GENERATE_OTP_URL", {{"mobileNumber", stranger.seal(NewPerson::mobileNumber)}}),
                       4002) << "he registers nothing";
             EXPECT_EQ(code(stranger, "1234"), 4014);
             // Her registration goes on as she left it.
             EXPECT_EQ(card(c), 9000);
             EXPECT_EQ(c.call("ADD_PIN_URL", {{"pinNumber", c.seal("8642")}}), 9000);
             EXPECT_EQ(activate(c), 9000);
             const auto ola = world().person(NewPerson::mobileNumber);
             EXPECT_TRUE(ola && ola->firstName == NewPerson::firstName &&
                         ola->socialSecurityNumber == NewPerson::socialSecurityNumber);
             return refused;
         },
         4014},
        {"a stranger's identity check for a number before its code, then her code",
         [&](OperatorClient& c) {
             EXPECT_EQ(identify(c), 9000);
             const std::string hers = sentCode();
             OperatorClient stranger = phone(kStrangersPhone);
             EXPECT_EQ(stranger.call("VALIDATE_SSN_URL", {{"socialSecurityNumber", stranger.seal(kMallorysIdentityNumber)},
                                                          {"mobileNumber", stranger.seal(NewPerson::mobileNumber)},
                                                          {"firstName", "Mallory"},
                                                          {"lastName", "X"}}),
                       9000) << "nobody's code proved the number yet";
             EXPECT_EQ(code(c, hers), 9000) << "his start changed nothing of hers";
             EXPECT_EQ(card(c), 9000);
             EXPECT_EQ(c.call("ADD_PIN_URL", {{"pinNumber", c.seal("8642")}}), 9000);
             EXPECT_EQ(activate(c), 9000);
             EXPECT_EQ(world().person(NewPerson::mobileNumber)->firstName, NewPerson::firstName);
             return stranger.call("ADD_PIN_URL", {{"pinNumber", stranger.seal("1111")}});
         },
         1024},
        {"a second activation of a newcomer's number",
         [&](OperatorClient& c) {
             OperatorWorld::User ola;
             ola.mobileNumber = NewPerson::mobileNumber;
             ola.pin = "8642";
             world().addNewcomer(ola);
             return identify(c);
         },
         4014},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        OperatorClient her = herPhone();
        const std::string herKey = world().registeredPhoneKey(kKari);
        OperatorClient client = phone(kOtherPhone);
        EXPECT_EQ(c.steps(client), c.refusal);
        EXPECT_EQ(world().user().pin, "1357");
        EXPECT_EQ(world().registeredPhoneKey(kKari), herKey);
        EXPECT_TRUE(her.newToken()) << "her phone's next token";
        EXPECT_EQ(her.call("GET_CARD_INFO_URL", {{"mobileNumber", her.seal(kKari)}}), 9000) << "her phone is hers";
        const auto newcomer = world().person(NewPerson::mobileNumber);
        EXPECT_TRUE(!newcomer || newcomer->pin == "8642");
        EXPECT_EQ(login(client, kKari, "1357"), 9000) << "the user's login is untouched";
    }

    // The same steps in order pass.
    TearDown();
    SetUp();
    OperatorClient own = herPhone();
    EXPECT_EQ(cardCheck(own, kKarisCard), 9000);
    EXPECT_EQ(confirmBankId(own), 9000);
    EXPECT_EQ(reactivateByBankId(own), 9000);
    EXPECT_EQ(reactivateByBankId(own), 1029) << "a confirmation serves once";
    EXPECT_EQ(world().user().pin, "2468");
}

// Three wrong codes void the code and freeze the number: every try answers 2006 until the
// configured minutes have passed, the right code included; then only a new code works.
TEST_F(OperatorRulesTest, GuessedCodesFreezeTheNumberUntilTheFreezeEnds) {
    OperatorClient c = phone(kOtherPhone);
    ASSERT_EQ(identify(c), 9000);
    const std::string right = sentCode();
    ASSERT_EQ(right.size(), 4u);
    const std::string wrong = right == "0000" ? "1111" : "0000";
    EXPECT_EQ(code(c, wrong), 2005);
    EXPECT_EQ(code(c, wrong), 2005);
    EXPECT_EQ(code(c, wrong), 2006);
    EXPECT_EQ(code(c, right), 2006) << "the fourth try is refused even when right";
    EXPECT_EQ(c.call("GENERATE_OTP_URL", {{"mobileNumber", c.seal(NewPerson::mobileNumber)}}), 2006);
    plat::Clock::advance(2 * 60 - 1);
    EXPECT_EQ(code(c, right), 2006);
    plat::Clock::advance(1);
    EXPECT_EQ(code(c, right), 2005) << "the freeze voided that code";
    EXPECT_EQ(c.call("ADD_PIN_URL", {{"pinNumber", c.seal("2468")}}), 1024);

    // A new code works; the phone that proved the number gets a few codes of its own an hour.
    ASSERT_EQ(c.call("GENERATE_OTP_URL", {{"mobileNumber", c.seal(NewPerson::mobileNumber)}}), 9000);
    EXPECT_EQ(code(c, sentCode()), 9000);
    for (int sent = 0; sent < OperatorWorld::kCodesPerHour; ++sent)
        EXPECT_EQ(c.call("GENERATE_OTP_URL", {{"mobileNumber", c.seal(NewPerson::mobileNumber)}}), 9000);
    EXPECT_EQ(c.call("GENERATE_OTP_URL", {{"mobileNumber", c.seal(NewPerson::mobileNumber)}}), 2008)
        << "its hour's codes: a cap, not the freeze";
    plat::Clock::advance(3600);
    // An hour on, the phone's token has long gone idle, and the registration it started with
    // it: under a fresh token the phone starts again, and the number has its codes again.
    OperatorClient later = phone(kOtherPhone);
    EXPECT_EQ(later.call("GENERATE_OTP_URL", {{"mobileNumber", later.seal(NewPerson::mobileNumber)}}), 4002);
    EXPECT_EQ(identify(later), 9000);

    // Wrong card digits count the same way, on the user's own phone.
    OperatorClient own = herPhone();
    EXPECT_EQ(cardCheck(own, "457100******9999"), 4044);
    EXPECT_EQ(reactivateByCard(own, "123456******1234"), 4044);
    EXPECT_EQ(cardCheck(own, "457100******0000"), 2006);
    EXPECT_EQ(reactivateByCard(own, kKarisCard), 2006);
    EXPECT_EQ(world().user().pin, "1357");
    plat::Clock::advance(2 * 60);
    EXPECT_EQ(reactivateByCard(own, kKarisCard), 9000);
    EXPECT_EQ(world().user().pin, "2468");
}

// The acquirer's page takes Visa and Mastercard by their issuer prefixes and refuses every other
// card; the card reported to the registration that opened the page, and only by its token,
// becomes the newcomer's card, as the profile then answers it.
TEST_F(OperatorRulesTest, ANewcomerKeepsTheCardTheAcquirerTook) {
    const struct {
        const char* number;
        const char* taken;
    } cards[] = {
        {"4111 1111 1111 1111", "VISA 4111XXXXXXXX1111 411111******1111"},
        {"4222222222222", "VISA 4222XXXXX2222 422222******2222"},
        {"5555 5555 5555 4444", "MASTERCARD 5555XXXXXXXX4444 555555******4444"},
        {"2223 0000 4841 0010", "MASTERCARD 2223XXXXXXXX0010 222300******0010"},
        {"3782 822463 10005", "refused"},    // American Express
        {"6011 1111 1111 1117", "refused"},  // another scheme's prefix
        {"2721 0000 0000 0004", "refused"},  // past the Mastercard series
        {"4111 1111 1111 1112", "refused"},  // the Luhn check
    };
    OperatorClient c = phone(kOtherPhone);
    // Each card on a page of its own, as the service opens them.
    auto openPage = [&] { return openCardPage(c); };
    for (const auto& card : cards) EXPECT_EQ(typeOnPage(openPage(), card.number, "12/29"), card.taken) << card.number;
    EXPECT_EQ(typeOnPage("PSP0123456789", "4111 1111 1111 1111", "12/29"), "refused")
        << "a transaction the service did not open takes no card";

    ASSERT_EQ(identify(c), 9000);
    ASSERT_EQ(code(c, sentCode()), 9000);
    const std::string transaction = openPage();
    ASSERT_FALSE(transaction.empty());
    ASSERT_EQ(typeOnPage(transaction, "2223 0000 4841 0010", "03/31"), "MASTERCARD 2223XXXXXXXX0010 222300******0010");
    OperatorClient stranger = phone(kKarisPhone);
    EXPECT_EQ(stranger.call("REGISTER_CREDIT_CARD_URL", {{"pspTransactionId", transaction}, {"pspStatus", "OK"}}), 4053)
        << "another token's transaction";
    const plat::Json reported = c.post("REGISTER_CREDIT_CARD_URL", {{"pspTransactionId", transaction}, {"pspStatus", "OK"}});
    ASSERT_EQ(OperatorClient::code(reported), 9000);
    EXPECT_EQ(reported.value("paymentCardType", ""), "MASTERCARD");
    ASSERT_EQ(c.call("ADD_PIN_URL", {{"pinNumber", c.seal("2468")}}), 9000);
    ASSERT_EQ(c.call("ACTIVATE_PROFILE_URL", {{"emailAddress", "ola@example.no"}, {"invoiceOpted", "X"}}), 9000);

    const auto cardsHeld = profileCardsOf(world(), *world().person(NewPerson::mobileNumber));
    ASSERT_EQ(cardsHeld.size(), 1u);
    const ProfileCard& held = cardsHeld[0];
    EXPECT_EQ(held.number, "2223XXXXXXXX0010");
    EXPECT_EQ(held.type, "MASTERCARD");
    EXPECT_EQ(held.alias, "Mastercard");
    EXPECT_EQ(held.expiryMonth + "/" + held.expiryYear, "03/31");
    EXPECT_TRUE(held.isDefault);

    ASSERT_TRUE(world().openCardPage("PSP9876543210", "127.0.0.1"));
    plat::Clock::advance(OperatorWorld::kCardPageSeconds + 1);
    EXPECT_EQ(typeOnPage("PSP9876543210", "4111 1111 1111 1111", "12/29"), "refused") << "nor one whose time is over";
}

// A card report names only a card typed on its page, for the number the registration names now.
// A page that went before the card came (its time over, or room made at its address's share) or
// that took none, or one opened for a number she has since corrected, is refused with 4053 and
// registers nothing, and no activation gives her a card she did not type; the page opens again
// (a new page for the corrected number), and the card typed on it is the one the newcomer's
// profile holds.
TEST_F(OperatorRulesTest, ACardReportNamesOnlyTheCardTyped) {
    constexpr const char* kCorrectedNumber = "41234568";
    struct Case {
        const char* name;
        std::function<void(OperatorClient&)> loseThePage;  // nothing: the page stays, untyped
        bool numberCorrected = false;  // the page stays, typed, but for the number she left
        bool typedFirst = false;       // the card typed on the page before it is lost
    };
    const std::vector<Case> cases = {
        {"a card report after the number changed",
         [&](OperatorClient& c) {
             ASSERT_EQ(identify(c, kCorrectedNumber), 9000);
             ASSERT_EQ(code(c, sentCode(), kCorrectedNumber), 9000);
         },
         true},
        {"nothing typed on the page", nullptr},
        {"its time over",
         [&](OperatorClient& c) {
             plat::Clock::advance(OperatorWorld::kCardPageSeconds / 2);
             // The registration's token stays in use meanwhile.
             EXPECT_EQ(c.call("GET_BANK_NAME", {{"accountNumber", c.seal(NewPerson::bankAccountNumber)}}), 9000);
             plat::Clock::advance(OperatorWorld::kCardPageSeconds / 2 + 1);
         }},
        {"typed, then its time over with no other page opened",
         [&](OperatorClient& c) {
             plat::Clock::advance(OperatorWorld::kCardPageSeconds / 2);
             EXPECT_EQ(c.call("GET_BANK_NAME", {{"accountNumber", c.seal(NewPerson::bankAccountNumber)}}), 9000);
             plat::Clock::advance(OperatorWorld::kCardPageSeconds / 2 + 1);
         },
         false, true},
        {"room made at its address's share",
         [&](OperatorClient&) {
             plat::Clock::advance(60);
             for (int i = 0; i < 64; ++i) ASSERT_TRUE(world().openCardPage("PSPF" + std::to_string(i), "127.0.0.1"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        OperatorClient ola = phone(kOtherPhone);
        ASSERT_EQ(identify(ola), 9000);
        ASSERT_EQ(code(ola, sentCode()), 9000);
        const std::string transaction = openCardPage(ola);
        ASSERT_FALSE(transaction.empty());
        const std::string number = c.numberCorrected ? kCorrectedNumber : NewPerson::mobileNumber;
        if (c.typedFirst) {
            EXPECT_EQ(typeOnPage(transaction, "5555 5555 5555 4444", "03/31"), "MASTERCARD 5555XXXXXXXX4444 555555******4444");
            c.loseThePage(ola);
        } else if (c.loseThePage) {
            c.loseThePage(ola);
            EXPECT_EQ(typeOnPage(transaction, "5555 5555 5555 4444", "03/31"),
                      c.numberCorrected ? "MASTERCARD 5555XXXXXXXX4444 555555******4444" : "refused");
        }
        const plat::Json refused =
            ola.post("REGISTER_CREDIT_CARD_URL", {{"pspTransactionId", transaction}, {"pspStatus", "OK"}});
        EXPECT_EQ(OperatorClient::code(refused), 4053);
        EXPECT_FALSE(refused.contains("paymentCardNumber")) << "no card in its place";
        ASSERT_EQ(ola.call("ADD_PIN_URL", {{"pinNumber", ola.seal("8642")}}), 9000);
        EXPECT_EQ(ola.call("ACTIVATE_PROFILE_URL", {{"emailAddress", "ola@example.no"}, {"invoiceOpted", "X"}}), 1024)
            << "no card reported: none is given";
        EXPECT_FALSE(world().person(number));

        // Typed again on the page, opened again for the same transaction, or on the page of the
        // number she registers now.
        const std::string page = c.numberCorrected ? openCardPage(ola) : transaction;
        EXPECT_EQ(typeOnPage(page, "4111 1111 1111 1111", "12/29"), "VISA 4111XXXXXXXX1111 411111******1111");
        EXPECT_EQ(reportCard(ola, page), 9000);
        ASSERT_EQ(ola.call("ACTIVATE_PROFILE_URL", {{"emailAddress", "ola@example.no"}, {"invoiceOpted", "X"}}), 9000);
        EXPECT_EQ(world().person(number)->maskedCardNumber, "4111XXXXXXXX1111");
        EXPECT_FALSE(world().person(c.numberCorrected ? NewPerson::mobileNumber : kCorrectedNumber));
    }
    // A transaction the service never opened is refused and opens nothing.
    OperatorClient c = phone(kOtherPhone);
    EXPECT_EQ(reportCard(c, "PSP0123456789"), 4053);
    EXPECT_EQ(typeOnPage("PSP0123456789", "4111 1111 1111 1111", "12/29"), "refused");
}

// A newcomer proves herself with her own card's first six and last four digits wherever her card
// is checked: the forgotten PIN's card check, the re-activation and the account change. Any
// other digits, the zeros in her masked number's middle among them, are wrong and count towards
// the freeze as the demo card's do.
TEST_F(OperatorRulesTest, ANewcomerProvesHerselfWithHerOwnCardsDigits) {
    constexpr const char* kFreeAccount = "15032345104";
    const struct {
        const char* card;
        const char* right;
        const char* oneDigitWrong;
        const char* zeros;
    } cases[] = {
        {"4111 1111 1111 1111", "411111******1111", "411111******1112", "411100******1111"},
        {"5555 5555 5555 4444", "555555******4444", "555545******4444", "555500******4444"},
    };
    const std::string ola = NewPerson::mobileNumber;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        TearDown();
        SetUp();
        OperatorClient hers = phone(kOtherPhone);
        registerNewcomer(hers, c.card);
        if (HasFatalFailure()) return;
        const plat::Json info = hers.post("GET_CARD_INFO_URL", {{"mobileNumber", hers.seal(ola)}});
        ASSERT_EQ(OperatorClient::code(info), 9000);
        const std::string cardId = info.value("paymentCardDetailID", "");

        EXPECT_EQ(cardCheck(hers, c.oneDigitWrong, ola, cardId), 4044);
        EXPECT_EQ(cardCheck(hers, c.right, ola, cardId), 9000);
        EXPECT_EQ(reactivateByCard(hers, c.oneDigitWrong, ola, cardId), 4044);
        EXPECT_EQ(reactivateByCard(hers, c.zeros, ola, cardId), 4044);
        EXPECT_EQ(cardCheck(hers, c.oneDigitWrong, ola, cardId), 2006) << "the third wrong try in a row freezes";
        EXPECT_EQ(reactivateByCard(hers, c.right, ola, cardId), 2006);
        EXPECT_EQ(world().person(ola)->pin, "8642");
        plat::Clock::advance(2 * 60);
        EXPECT_EQ(reactivateByCard(hers, c.right, ola, cardId), 9000);
        EXPECT_EQ(world().person(ola)->pin, "2468");

        // The account change, logged in by the re-activation.
        auto change = [&](const std::string& digits) {
            return hers.call("UPDATE_ACCOUNT_NUMBER_URL", {{"bankAccountNumber", hers.seal(kFreeAccount)},
                                                           {"cardNumber", hers.seal(digits)},
                                                           {"cardId", cardId}});
        };
        EXPECT_EQ(change(c.oneDigitWrong), 4044);
        EXPECT_EQ(change(c.zeros), 4044);
        EXPECT_EQ(world().person(ola)->bankAccountNumber, NewPerson::bankAccountNumber);
        EXPECT_EQ(change(c.right), 9000);
        EXPECT_EQ(world().person(ola)->bankAccountNumber, kFreeAccount);
    }
}

// A person who registered while the service runs has the same lock as the demo user, and the
// phone they registered on is the one their profile is on.
TEST_F(OperatorRulesTest, ANewcomerIsLockedAfterThreeWrongPins) {
    OperatorClient c = phone(kOtherPhone);
    ASSERT_EQ(identify(c), 9000);
    ASSERT_EQ(code(c, sentCode()), 9000);
    const std::string transaction = openCardPage(c);
    ASSERT_NE(typeOnPage(transaction, "4111 1111 1111 1111", "12/29"), "refused");
    ASSERT_EQ(reportCard(c, transaction), 9000);
    ASSERT_EQ(c.call("ADD_PIN_URL", {{"pinNumber", c.seal("2468")}}), 9000);
    ASSERT_EQ(c.call("ACTIVATE_PROFILE_URL", {{"emailAddress", "ola@example.no"}, {"invoiceOpted", "X"}}), 9000);
    EXPECT_EQ(world().registeredPhoneKey(NewPerson::mobileNumber), world().channelKeyFor(kOtherPhone));
    EXPECT_EQ(c.call("ACTIVATE_PROFILE_URL", {{"emailAddress", "ola@example.no"}, {"invoiceOpted", "X"}}), 1024)
        << "the registration is over";

    OperatorClient guesser = phone(kKarisPhone);
    EXPECT_EQ(login(guesser, NewPerson::mobileNumber, "1111"), 4041);
    EXPECT_EQ(login(guesser, NewPerson::mobileNumber, "2222"), 4041);
    EXPECT_EQ(login(guesser, NewPerson::mobileNumber, "3333"), 4042);
    EXPECT_EQ(login(guesser, NewPerson::mobileNumber, "2468"), 4042) << "locked, the right PIN included";
    EXPECT_EQ(login(guesser, kKari, "1357"), 9000) << "each person has a lock of their own";
    world().setNewPin(NewPerson::mobileNumber, "1470");
    EXPECT_EQ(login(c, NewPerson::mobileNumber, "1470"), 9000) << "a new PIN lifts the lock";
}

// The request log names every secret member but holds none of their values.
TEST_F(OperatorRulesTest, TheRequestLogHoldsNoSecretInClear) {
    OperatorClient c = phone(kOtherPhone);
    ASSERT_EQ(identify(c), 9000);
    const std::string smsCode = sentCode();
    ASSERT_EQ(code(c, smsCode), 9000);
    ASSERT_EQ(c.call("ADD_PIN_URL", {{"pinNumber", c.seal("2468")}}), 9000);
    EXPECT_EQ(login(c, kKari, "1357"), 9000);
    // Bodies carry the encrypted texts; what the service read from them, and its own entries,
    // carry the members by name.
    std::string everything;
    for (const auto& entry : service().requestLog())
        everything += entry.decrypted.dump() + (entry.method == "SMS" ? entry.body : std::string());
    for (const std::string secret : {NewPerson::socialSecurityNumber, smsCode.c_str(), "2468", "1357"})
        EXPECT_EQ(everything.find("\"" + secret + "\""), std::string::npos) << secret;
    EXPECT_NE(everything.find("\"socialSecurityNumber\":\"***********\""), std::string::npos) << everything;
    const auto logged = service().requestLog();
    const auto pinEntry = std::find_if(logged.begin(), logged.end(), [](const Request& r) { return r.path == "pin/addPIN"; });
    ASSERT_NE(pinEntry, logged.end());
    EXPECT_EQ(pinEntry->decrypted["pinNumber"], "****");
    EXPECT_EQ(world().decryptedFields(*pinEntry)["pinNumber"], "2468") << "the world still reads it";
}


// One table of what a payer does not hold, over the payment routes: another person's card, a
// card nobody holds, an expired card, a request the service never issued, a request paid short,
// and amounts that are zero, negative, unreadable or above the ceiling. Each is refused with
// its code and leaves the world as it was; the same payments with what the payer holds go through.
TEST_F(OperatorRulesTest, APaymentNamesOnlyWhatThePayerHolds) {
    constexpr const char* kIngrid = "92345678";
    std::map<std::string, OperatorClient> payer;
    payer.emplace(kKari, phone(kKarisPhone));
    payer.emplace(kIngrid, phone(kOtherPhone));
    ASSERT_EQ(payer.at(kKari).logIn(kKari, "1357"), 9000);
    ASSERT_EQ(payer.at(kIngrid).logIn(kIngrid, "2468"), 9000);
    const std::string karisCard = "5001", ingridsCard = world().person(kIngrid)->cardId;
    // Kari asks Ingrid for 500 kr; her terminal payment waits at the coffee bar.
    OperatorClient& kari = payer.at(kKari);
    const plat::Json asked = kari.post("payment/requestPaymentV02", {{"transactionAmount", "500"},
                                                                     {"transactionText", "Hytta"},
                                                                     {"senderMobileNumber", kari.seal(kIngrid)}});
    const std::string request = asked["result"].value("transactionId", "");
    ASSERT_FALSE(request.empty());
    // Kari's tenth payment today and fifth request: each count is at its limit from now on.
    auto toIngrid = [](const std::string& amount, const std::string& card) {
        return [=](OperatorClient& c) {
            return plat::Json{{"transactionAmount", amount}, {"transactionText", "Takk"}, {"surchargeFee", "0.00"},
                              {"receiverMobileNumber", c.seal(kIngrid)}, {"cardId", card}};
        };
    };
    ASSERT_EQ(kari.call("v1/payment/p2p/approve", toIngrid("10", karisCard)(kari)), 9000);
    const std::string instore =
        openInstoreTransaction({"K201", "Kasse 1", OperatorWorld::aliasProfileId(*world().person(kKari)), 8900, ""});
    ASSERT_FALSE(instore.empty());

    auto toPerson = [](const std::string& amount, const std::string& card, const std::string& requestId = "") {
        return [=](OperatorClient& c) {
            plat::Json body = {{"transactionAmount", amount}, {"transactionText", "Takk"}, {"surchargeFee", "0.00"},
                               {"receiverMobileNumber", c.seal(kKari)}, {"cardId", card}};
            if (!requestId.empty()) body["requestPaymentId"] = requestId;
            return body;
        };
    };
    auto settling = [](const std::string& amount, const std::string& card) {
        return [=](OperatorClient& c) {
            return plat::Json{{"transactionAmount", amount}, {"transactionText", "Oppgjør"}, {"surchargeFee", "0.00"},
                              {"receiverMobileNumber", c.seal(kKari)}, {"cardId", card}, {"expenseSettlementId", "S1"}};
        };
    };
    auto toShop = [](const std::string& amount, const std::string& card) {
        return [=](OperatorClient&) {
            return plat::Json{{"saleUnitId", "201"}, {"transactionAmount", amount}, {"transactionText", "Kaffe"},
                              {"paymentCardId", card}};
        };
    };
    auto pending = [](const char* idKey, const std::string& id, const std::string& card) {
        return [=](OperatorClient&) { return plat::Json{{"transactionInfo", {{idKey, id}, {"paymentCardId", card}}}}; };
    };
    // Every call hands over an order of its own, from the shop's own app: an order is paid once.
    auto orders = std::make_shared<int>(0);
    auto inApp = [orders](const std::string& amount, const std::string& card) {
        return [=](OperatorClient&) {
            return plat::Json{{"merchantInfo",
                               {{"appId", kInAppMerchantAppId},
                                {"appIdentifier", kInAppMerchantAppIdentifier},
                                {"serialNumber", kInAppMerchantSerial}}},
                              {"transactionInfo",
                               {{"action", "sale"},
                                {"amount", amount},
                                {"paymentCardId", card},
                                {"transactionText", "Sokker"},
                                {"transactionSupportData", {{"orderId", "P" + std::to_string(++*orders)}}}}}};
        };
    };
    auto requestId = [](const std::string& key, const std::string& id) {
        return [=](OperatorClient&) { return plat::Json{{key, id}}; };
    };
    struct Case {
        const char* name;
        const char* payer;
        std::string path;
        std::function<plat::Json(OperatorClient&)> body;
        int code;
    };
    const int card = OperatorWorld::kNoSuchCard;
    const std::vector<Case> cases = {
        {"Kari's card to pay Kari", kIngrid, "v1/payment/p2p/approve", toPerson("10", karisCard), card},
        {"a card nobody holds", kIngrid, "v1/payment/p2p/approve", toPerson("10", "4999"), card},
        {"no card", kIngrid, "v1/payment/p2p/approve", toPerson("10", ""), card},
        {"zero kroner", kIngrid, "v1/payment/p2p/approve", toPerson("0", ingridsCard), kInvalidAmount},
        {"over the ceiling", kIngrid, "v1/payment/p2p/approve", toPerson("1000000", ingridsCard), kInvalidAmount},
        {"a decimal comma", kIngrid, "v1/payment/p2p/approve", toPerson("10,50", ingridsCard), kInvalidAmount},
        {"a request never issued", kIngrid, "v1/payment/p2p/approve", toPerson("120", ingridsCard, "R424242"),
         kNoSuchRequest},
        {"Kari's request paid short", kIngrid, "v1/payment/p2p/approve", toPerson("1", ingridsCard, request),
         kNoSuchRequest},
        {"Per's request to Kari, paid by Ingrid", kIngrid, "v1/payment/p2p/approve",
         toPerson("120", ingridsCard, "R1001"), kNoSuchRequest},
        {"the details of a request never issued", kIngrid, "chatV01/getUserDetailsV01", requestId("requestID", "R424242"),
         kNoSuchRequest},
        {"rejecting a request never issued", kIngrid, "payment/rejectRequestPayment",
         requestId("requestPaymentId", "R424242"), kNoSuchRequest},
        {"asking for a negative amount", kKari, "payment/requestPaymentV02",
         [](OperatorClient& c) {
             return plat::Json{{"transactionAmount", "-5"}, {"transactionText", "x"}, {"senderMobileNumber", c.seal(kIngrid)}};
         },
         kInvalidAmount},
        {"a settlement paid with Kari's card", kIngrid, "v1/payment/splitbill/approve", settling("10", karisCard), card},
        {"a negative settlement", kIngrid, "v1/payment/splitbill/approve", settling("-10", ingridsCard), kInvalidAmount},
        {"a shop paid with Kari's card", kIngrid, "v1/payment/p2bDirect/approve", toShop("100", karisCard), card},
        {"a shop paid -100", kIngrid, "v1/payment/p2bDirect/approve", toShop("-100", ingridsCard), kInvalidAmount},
        {"a shop paid a saturated amount", kIngrid, "v1/payment/p2bDirect/approve",
         toShop("99999999999999999999", ingridsCard), kInvalidAmount},
        {"a shop's fee for nothing readable", kIngrid, "payment/surchargeFee", toShop("abc", ingridsCard), kInvalidAmount},
        {"the coffee bar's request with Ingrid's card", kKari, "v1/payment/p2b/approve",
         pending("tovanTransactionId", "7001", ingridsCard), card},
        {"the coffee bar's request with the expired card", kKari, "v1/payment/p2b/approve",
         pending("tovanTransactionId", "7001", "5002"), card},
        {"a web shop's checkout with a card nobody holds", kKari, "v1/payment/ecomm/approve",
         pending("tovanTransactionId", "7002", "4999"), card},
        {"an invoice with Ingrid's card", kKari, "v1/payment/invoice/approve",
         pending("tovanInvoiceId", "INV7003", ingridsCard), card},
        {"scheduling an invoice with Ingrid's card", kKari, "v1/payment/invoice/schedulePayment",
         [&](OperatorClient&) {
             return plat::Json{{"schedulingInfo", {{"tovanInvoiceId", "INV7003"}, {"paymentCardId", ingridsCard}}}};
         },
         card},
        {"a mini-store order with Ingrid's card", kKari, "v1/payment/ministore/approve",
         pending("tovanTransactionId", "7004", ingridsCard), card},
        {"the terminal's payment with Ingrid's card", kKari, "v1/payment/instore/terminal/approve",
         pending("tovanTransactionId", instore, ingridsCard), card},
        {"an app's order of -5000 øre", kIngrid, "v1/payment/inapp/approve", inApp("-5000", ingridsCard), kInvalidAmount},
        {"an app's order in kroner", kIngrid, "v1/payment/inapp/approve", inApp("129.00", ingridsCard), kInvalidAmount},
        {"an app's order above its limit", kIngrid, "v1/payment/inapp/approve", inApp("5000001", ingridsCard),
         kInvalidAmount},
        {"an app's order with Kari's card", kIngrid, "v1/payment/inapp/approve", inApp("12900", karisCard), card},
        {"an app's order validated at zero", kIngrid, "v1/payment/inapp/validate", inApp("0", ingridsCard),
         kInvalidAmount},
        {"Kari's eleventh payment today", kKari, "v1/payment/p2p/approve", toIngrid("10", karisCard), kDailyCountReached},
        {"Kari's sixth request today", kKari, "payment/requestPaymentV02",
         [](OperatorClient& c) {
             return plat::Json{{"transactionAmount", "5"}, {"transactionText", "x"}, {"senderMobileNumber", c.seal(kIngrid)}};
         },
         kDailyCountReached},
        {"Ingrid past her week's 5 000 kroner by one øre", kIngrid, "v1/payment/p2p/approve",
         toPerson("3750.01", ingridsCard), kWeeklySumPassed},
    };
    // What the two persons' worlds hold: money sent and asked for, the state of every request,
    // what the merchants list as paid or due for each.
    auto worldNow = [&] {
        plat::Json now = plat::Json::object();
        for (auto& [number, client] : payer) {
            now[number]["sent"] = world().ledger().madeSince(number, "200", 0).count;
            now[number]["asked"] = world().ledger().madeSince(number, "300", 0).count;
            now[number]["latest"] = client.post("v2/merchant/transaction/latest", {{"startIndex", "0"}, {"endIndex", "9"}});
            now[number]["due"] = client.post("v2/merchant/transaction/due", {{"startIndex", "0"}, {"endIndex", "19"}});
        }
        now["requests"] = {world().ledger().entry(request)->status, world().ledger().entry("R1001")->status};
        now["made up"] = world().ledger().entry("R424242").has_value();
        now["instore"] = instorePaymentApproved(instore).value_or(true);
        return now;
    };
    const plat::Json before = worldNow();
    for (const auto& c : cases) {
        OperatorClient& client = payer.at(c.payer);
        EXPECT_EQ(client.call(c.path, c.body(client)), c.code) << c.name;
        EXPECT_EQ(worldNow(), before) << c.name;
    }

    // What the payer holds goes through, a request once and at its own amount.
    OperatorClient& ingrid = payer.at(kIngrid);
    EXPECT_EQ(ingrid.call("v1/payment/p2p/approve", toPerson("10", ingridsCard)(ingrid)), 9000);
    EXPECT_EQ(ingrid.call("v1/payment/p2p/approve", toPerson("500", ingridsCard, request)(ingrid)), 9000);
    EXPECT_EQ(world().ledger().entry(request)->status, "6");
    EXPECT_EQ(ingrid.call("v1/payment/p2p/approve", toPerson("500", ingridsCard, request)(ingrid)), kNoSuchRequest)
        << "paid once";
    EXPECT_EQ(ingrid.call("v1/payment/p2bDirect/approve", toShop("100.50", ingridsCard)(ingrid)), 9000);
    EXPECT_EQ(ingrid.call("v1/payment/inapp/approve", inApp("12900", ingridsCard)(ingrid)), 9000);
    EXPECT_EQ(kari.call("v1/payment/p2b/approve", pending("tovanTransactionId", "7001", karisCard)(kari)), 9000);
    EXPECT_EQ(kari.call("v1/payment/instore/terminal/approve", pending("tovanTransactionId", instore, karisCard)(kari)),
              9000);
    EXPECT_EQ(instorePaymentApproved(instore), true);
}

}  // namespace
}  // namespace tovan::service
