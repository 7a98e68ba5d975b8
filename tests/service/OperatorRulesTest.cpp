// What the operator refuses when a client of its own tries the registration and forgotten-PIN
// roads out of order, guesses codes, or guesses a newcomer's PIN.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "service/ForgotPinRoutes.h"
#include "service/OperatorWorld.h"
#include "service/RegistrationRoutes.h"
#include "tests/support/LocalService.h"
#include "tests/support/OperatorClient.h"

namespace tovan::service {
namespace {

using test::OperatorClient;

constexpr const char* kKarisPhone = "6F1B2C3D-0000-4000-8000-00000000CAFE";
constexpr const char* kOtherPhone = "6F1B2C3D-0000-4000-8000-0000000BADBD";
constexpr const char* kKari = "91234567";
constexpr const char* kKarisCard = "457100******1234";  // the proof of the demo card

class OperatorRulesTest : public test::LocalServiceTest {
protected:
    void SetUp() override {
        test::LocalServiceTest::SetUp();
        world().setRegisteredDevice(kKari, kKarisPhone);
    }
    OperatorWorld& world() { return service().world(); }

    OperatorClient phone(const char* device) {
        OperatorClient client(*running, device);
        EXPECT_TRUE(client.connect());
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
    int cardCheck(OperatorClient& c, const std::string& digits) {
        return c.call("GET_VALIDATE_CARD_URL", {{"paymentCardNumber", c.seal(digits)},
                                                {"mobileNumber", c.seal(kKari)},
                                                {"paymentCardDetailID", "5001"}});
    }
    int reactivateByCard(OperatorClient& c, const std::string& digits) {
        return c.call("GET_REACTIVE_PROFILE_BY_CARD_URL", {{"cardNumber", c.seal(digits)},
                                                           {"mobileNumber", c.seal(kKari)},
                                                           {"cardID", "5001"},
                                                           {"newPinNumber", c.seal("2468")}});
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
    const std::vector<Case> cases = {
        {"a PIN before any registration", pin, 1024},
        {"an activation before any registration", activate, 1024},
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
             OperatorClient other = phone(kOtherPhone);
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
        {"the card from another phone",
         [](OperatorClient& c) { return c.call("GET_CARD_INFO_URL", {{"mobileNumber", c.seal(kKari)}}); }, 4002},
        {"the card check from another phone", [&](OperatorClient& c) { return cardCheck(c, kKarisCard); }, 4002},
        {"a card re-activation from another phone", [&](OperatorClient& c) { return reactivateByCard(c, kKarisCard); },
         4002},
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
        OperatorClient client = phone(kOtherPhone);
        EXPECT_EQ(c.steps(client), c.refusal);
        EXPECT_EQ(world().user().pin, "1357");
        EXPECT_EQ(world().registeredDevice(kKari), kKarisPhone);
        const auto newcomer = world().person(NewPerson::mobileNumber);
        EXPECT_TRUE(!newcomer || newcomer->pin == "8642");
        EXPECT_EQ(login(client, kKari, "1357"), 9000) << "the user's login is untouched";
    }

    // The same steps in order pass.
    TearDown();
    SetUp();
    OperatorClient own = phone(kKarisPhone);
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

    // A new code works; codes for the number run out after a few an hour.
    ASSERT_EQ(c.call("GENERATE_OTP_URL", {{"mobileNumber", c.seal(NewPerson::mobileNumber)}}), 9000);
    EXPECT_EQ(code(c, sentCode()), 9000);
    for (int sent = 2; sent < OperatorWorld::kCodesPerHour; ++sent)
        EXPECT_EQ(c.call("GENERATE_OTP_URL", {{"mobileNumber", c.seal(NewPerson::mobileNumber)}}), 9000);
    EXPECT_EQ(c.call("GENERATE_OTP_URL", {{"mobileNumber", c.seal(NewPerson::mobileNumber)}}), 2006);
    plat::Clock::advance(3600);
    // An hour on, the phone's token has long gone idle: it asks under a fresh one.
    OperatorClient later = phone(kOtherPhone);
    EXPECT_EQ(later.call("GENERATE_OTP_URL", {{"mobileNumber", later.seal(NewPerson::mobileNumber)}}), 9000);

    // Wrong card digits count the same way, on the user's own phone.
    OperatorClient own = phone(kKarisPhone);
    EXPECT_EQ(cardCheck(own, "457100******9999"), 4044);
    EXPECT_EQ(reactivateByCard(own, "123456******1234"), 4044);
    EXPECT_EQ(cardCheck(own, "457100******0000"), 2006);
    EXPECT_EQ(reactivateByCard(own, kKarisCard), 2006);
    EXPECT_EQ(world().user().pin, "1357");
    plat::Clock::advance(2 * 60);
    EXPECT_EQ(reactivateByCard(own, kKarisCard), 9000);
    EXPECT_EQ(world().user().pin, "2468");
}

// A person who registered while the service runs has the same lock as the demo user, and the
// phone they registered on is the one their profile is on.
TEST_F(OperatorRulesTest, ANewcomerIsLockedAfterThreeWrongPins) {
    OperatorClient c = phone(kOtherPhone);
    ASSERT_EQ(identify(c), 9000);
    ASSERT_EQ(code(c, sentCode()), 9000);
    ASSERT_EQ(c.call("ADD_PIN_URL", {{"pinNumber", c.seal("2468")}}), 9000);
    ASSERT_EQ(c.call("ACTIVATE_PROFILE_URL", {{"emailAddress", "ola@example.no"}, {"invoiceOpted", "X"}}), 9000);
    EXPECT_EQ(world().registeredDevice(NewPerson::mobileNumber), kOtherPhone);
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

}  // namespace
}  // namespace tovan::service
