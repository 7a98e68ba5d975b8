// The proofs the operator keeps itself for a person's own steps: a BankID approval exists only
// once the person completed the service's BankID page, for the step and under the token it was
// opened for, once and for a few minutes; the card check of the account change freezes like
// SMS codes; and the new payout account must pass the MOD-11 check and be no other person's.
#include <cstdio>
#include <functional>
#include <map>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "service/world/BankIdCounts.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/PageRoutes.h"
#include "service/routes/RegistrationRoutes.h"
#include "tests/support/CardPage.h"
#include "tests/support/LocalService.h"
#include "tests/support/OperatorClient.h"

namespace tovan::service {
namespace {

using test::OperatorClient;

constexpr const char* kKarisNumber = "91234567";
constexpr const char* kKarisIdentityNumber = "01019012480";
constexpr const char* kIngridsIdentityNumber = "02028512476";
constexpr const char* kKarisAccount = "12345678903";
constexpr const char* kNewAccount = "15031234562";
constexpr const char* kKarisCardProof = "457100******1234";
constexpr const char* kKarisDevice = "6F1B2C3D-0000-4000-8000-0000000B0001";
constexpr const char* kOtherDevice = "6F1B2C3D-0000-4000-8000-0000000B0002";
constexpr const char* kNewcomerDevice = "6F1B2C3D-0000-4000-8000-0000000B0003";
constexpr const char* kOtherFreeAccount = "15032345104";
constexpr const char* kHerNewDevice = "6F1B2C3D-0000-4000-8000-0000000B0004";
constexpr const char* kThirdDevice = "6F1B2C3D-0000-4000-8000-0000000B0005";

class OperatorProofsTest : public test::LocalServiceTest {
protected:
    OperatorWorld& world() { return service().world(); }

    OperatorClient bare(const char* device) {
        OperatorClient client(*running, device);
        EXPECT_TRUE(client.connect());
        return client;
    }
    OperatorClient kari(const char* device = kKarisDevice) {
        OperatorClient client = bare(device);
        EXPECT_EQ(client.logIn(kKarisNumber, "1357"), 9000);
        return client;
    }

    // The address of a BankID page opened for the step under the client's token; empty when
    // refused.
    std::string openPage(OperatorClient& c, const std::string& step, const std::string& number = kKarisNumber) {
        const plat::Json reply = c.post("utility/getBankIdURL", {{"devicePlatform", "iOS"},
                                                                 {"bankIdMobile", "false"},
                                                                 {"mobileNumber", c.seal(number)},
                                                                 {"bankIdStep", step}});
        return OperatorClient::code(reply) == 9000 ? reply.value("bankIdURL", "") : std::string();
    }
    int validate(OperatorClient& c, const std::string& number = kKarisNumber) {
        return c.call("VALIDATE_BANKID_URL", {{"responseStatus", "1"}, {"mobileNumber", c.seal(number)}});
    }
    int changeByBankId(OperatorClient& c, const std::string& account = kNewAccount) {
        return c.call("UPDATE_ACCOUNT_NUMBER_URL",
                      {{"bankAccountNumber", c.seal(account)}, {"isBankIdAuthenticated", "1"}});
    }
    int changeByCard(OperatorClient& c, const std::string& account, const std::string& card = kKarisCardProof) {
        return c.call("UPDATE_ACCOUNT_NUMBER_URL",
                      {{"bankAccountNumber", c.seal(account)}, {"cardNumber", c.seal(card)}, {"cardId", "5001"}});
    }
    int reactivateByBankId(OperatorClient& c) {
        return c.call("GET_REACTIVE_PROFILE_BY_BANKID_URL", {{"bankIdStatus", "1"},
                                                             {"mobileNumber", c.seal(kKarisNumber)},
                                                             {"newPinNumber", c.seal("2468")}});
    }
    std::string karisAccount() { return world().person(kKarisNumber)->bankAccountNumber; }
    std::string sentCode() { return world().lastBankIdCode().value_or(std::make_pair("", "")).second; }
    // A code of the right length that is not the one sent.
    std::string wrongCode() {
        std::string code = sentCode();
        code[0] = code[0] == '9' ? '0' : char(code[0] + 1);
        return code;
    }
    plat::Json limits(OperatorClient& c) { return c.post("profile/fetchLimits", plat::Json::object()); }
    int askSmsCode(OperatorClient& c) {
        return c.call("GENERATE_OTP_URL", {{"mobileNumber", c.seal(kKarisNumber)}, {"profileReactivation", "true"}});
    }
    int answerSmsCode(OperatorClient& c, const std::string& code) {
        return c.call("VALIDATE_OTP_URL", {{"otpCode", c.seal(code)}, {"mobileNumber", c.seal(kKarisNumber)}});
    }
    std::string smsCode() { return lastSentSms(service()).value_or(SentSms{}).smsCode; }
    // The client goes on under a new token of its phone (its channel) when waiting idled its own
    // out, as the app does; on a new channel once its channel went too.
    void freshToken(OperatorClient& c) {
        if (!world().knowsToken(c.token) && !c.newToken()) {
            ASSERT_TRUE(c.connect());
        }
    }
    // Wrong BankID answers from the client's phone naming the identity number on pages for
    // Kari's number, waiting out each freeze (on a fresh token when the wait idled the client's
    // out), until the day's are spent: the next answer naming it says so.
    void spendBankIdDay(OperatorClient& c, const char* identityNumber) {
        std::string page;
        for (size_t answer = 0; answer <= OperatorWorld::kBankIdWrongAnswersPerDay + 1; ++answer) {
            while (world().isBankIdFrozen(kKarisNumber, identityNumber, world().askerFor(c.token, kKarisNumber)))
                plat::Clock::advance(60);
            freshToken(c);
            // A freeze voids the page; a fresh one brings a fresh code.
            if (page.empty() || fetch(page).find("<form") == std::string::npos) page = openPage(c, "forgottenPin");
            c.language = "nb-NO";
            const auto answered = c.answerBankIdPage(page, identityNumber, wrongCode());
            c.language.clear();
            EXPECT_EQ(answered.location, "");
            if (answered.page.find("For mange feil forsøk i dag") != std::string::npos) return;
        }
        ADD_FAILURE() << "the day's wrong answers never ran out";
    }
    // A page fetched as the phone's web view does, in Norwegian.
    std::string fetch(const std::string& url, const std::string& language = "nb-NO") {
        plat::net::HttpRequest request;
        request.url = url;
        if (!language.empty()) request.headers = {{"Accept-Language", language}};
        const auto result = plat::net::HttpClient::sendBlocking(request, running->trustsOwnCertificate());
        return plat::toString(result.response.body);
    }
};

// One table of BankID records: each case ends with the step that wants the approval, which
// the service grants only on its own record; a refused step changes nothing.
TEST_F(OperatorProofsTest, ABankIdStepServesOnlyOnTheServicesOwnRecord) {
    const std::string approved = bankIdMessageUrl(1, "APPROVED");
    struct Case {
        const char* name;
        std::function<int()> steps;  // the code of the step that wants the approval
        int code;
    };
    const std::vector<Case> cases = {
        {"no page at all: the app's word alone",
         [&] {
             OperatorClient c = kari();
             EXPECT_EQ(validate(c), 1029);
             return changeByBankId(c);
         },
         1029},
        {"a page opened but not completed",
         [&] {
             OperatorClient c = kari();
             EXPECT_FALSE(openPage(c, "accountChange").empty());
             EXPECT_EQ(validate(c), 1029);
             return changeByBankId(c);
         },
         1029},
        {"the page completed: the approval serves its step",
         [&] {
             OperatorClient c = kari();
             EXPECT_EQ(c.approveBankIdPage(openPage(c, "accountChange")), approved);
             EXPECT_EQ(validate(c), 9000);
             EXPECT_EQ(validate(c), 9000) << "asking takes nothing";
             return changeByBankId(c);
         },
         9000},
        {"another step's approval",
         [&] {
             OperatorClient c = kari();
             EXPECT_EQ(c.approveBankIdPage(openPage(c, "limitRaise")), approved);
             EXPECT_EQ(validate(c), 9000);
             return changeByBankId(c);
         },
         1029},
        {"the account change's approval for a new PIN",
         [&] {
             OperatorClient c = bare(kKarisDevice);
             EXPECT_EQ(c.approveBankIdPage(openPage(c, "accountChange")), approved);
             return reactivateByBankId(c);
         },
         1029},
        {"used twice",
         [&] {
             OperatorClient c = kari();
             EXPECT_EQ(c.approveBankIdPage(openPage(c, "accountChange")), approved);
             EXPECT_EQ(changeByBankId(c, "12345678911" /* taken: refused before the proof */), 4017);
             EXPECT_EQ(changeByBankId(c), 9000);
             world().changeBankAccount(kKarisNumber, kKarisAccount, "Tovan Sparebank");
             EXPECT_EQ(validate(c), 1029);
             return changeByBankId(c);
         },
         1029},
        {"approved too late",
         [&] {
             OperatorClient c = kari();
             const std::string page = openPage(c, "accountChange");
             plat::Clock::advance(OperatorWorld::kBankIdSeconds);
             EXPECT_EQ(c.approveBankIdPage(page), "") << "the page is over";
             return changeByBankId(c);
         },
         1029},
        {"used too late",
         [&] {
             OperatorClient c = kari();
             const std::string page = openPage(c, "accountChange");
             plat::Clock::advance(OperatorWorld::kBankIdSeconds - 1);
             EXPECT_EQ(c.approveBankIdPage(page), approved);
             plat::Clock::advance(OperatorWorld::kBankIdSeconds);
             EXPECT_EQ(validate(c), 1029);
             return changeByBankId(c);
         },
         1029},
        {"approved twice",
         [&] {
             OperatorClient c = kari();
             const std::string page = openPage(c, "accountChange");
             EXPECT_EQ(c.approveBankIdPage(page), approved);
             EXPECT_EQ(changeByBankId(c), 9000);
             world().changeBankAccount(kKarisNumber, kKarisAccount, "Tovan Sparebank");
             EXPECT_EQ(c.approveBankIdPage(page), "");
             return changeByBankId(c);
         },
         1029},
        {"another token of the same phone",
         [&] {
             OperatorClient first = kari();
             OperatorClient second = kari();
             EXPECT_EQ(first.approveBankIdPage(openPage(first, "accountChange")), approved);
             EXPECT_EQ(validate(second), 1029);
             return changeByBankId(second);
         },
         1029},
        {"another phone's token for a new PIN",
         [&] {
             OperatorClient approving = bare(kOtherDevice);
             EXPECT_EQ(approving.approveBankIdPage(openPage(approving, "forgottenPin")), approved);
             OperatorClient other = bare(kKarisDevice);
             return reactivateByBankId(other);
         },
         1029},
        {"a new PIN on its own approval",
         [&] {
             OperatorClient c = bare(kKarisDevice);
             EXPECT_EQ(c.approveBankIdPage(openPage(c, "forgottenPin")), approved);
             EXPECT_EQ(reactivateByBankId(c), 9000);
             EXPECT_EQ(world().user().pin, "2468");
             world().setNewPin(kKarisNumber, "1357");
             return reactivateByBankId(c);
         },
         1029},
        {"a token without login opens and approves another person's page without what she holds",
         [&] {
             OperatorClient stranger = bare(kOtherDevice);
             const std::string page = openPage(stranger, "forgottenPin");
             EXPECT_FALSE(page.empty());
             EXPECT_EQ(stranger.answerBankIdPage(page, "", "").location, "") << "the page's id alone";
             EXPECT_EQ(stranger.answerBankIdPage(page, kIngridsIdentityNumber, "000000").location, "");
             EXPECT_EQ(validate(stranger), 1029);
             EXPECT_EQ(reactivateByBankId(stranger), 1029);
             return reactivateByBankId(stranger);
         },
         1029},
        {"the right code with another person's identity number",
         [&] {
             OperatorClient c = kari();
             const std::string page = openPage(c, "accountChange");
             const auto answered = c.answerBankIdPage(page, kIngridsIdentityNumber, sentCode());
             EXPECT_EQ(answered.location, "");
             EXPECT_NE(answered.page.find("is wrong"), std::string::npos) << answered.page;
             EXPECT_NE(answered.page.find("<form"), std::string::npos) << "she may try again";
             return changeByBankId(c);
         },
         1029},
        {"three wrong codes freeze the number, the right answer included",
         [&] {
             OperatorClient c = kari();
             const std::string page = openPage(c, "accountChange");
             EXPECT_EQ(c.answerBankIdPage(page, kKarisIdentityNumber, wrongCode()).location, "");
             EXPECT_EQ(c.answerBankIdPage(page, kKarisIdentityNumber, wrongCode()).location, "");
             c.language = "nb-NO";
             const auto frozen = c.answerBankIdPage(page, kKarisIdentityNumber, wrongCode());
             EXPECT_NE(frozen.page.find("For mange feil"), std::string::npos) << frozen.page;
             EXPECT_EQ(frozen.page.find("<form"), std::string::npos) << frozen.page;
             EXPECT_TRUE(world().isBankIdFrozen(kKarisNumber, kKarisIdentityNumber));
             EXPECT_FALSE(world().isFrozen(kKarisNumber)) << "BankID answers count apart from SMS codes";
             EXPECT_EQ(c.answerBankIdPage(page, kKarisIdentityNumber, sentCode()).location, "");
             EXPECT_EQ(changeByBankId(c), 1029);
             c.language.clear();
             plat::Clock::advance(2 * 60);
             const auto voided = c.answerBankIdPage(page, kKarisIdentityNumber, sentCode());
             EXPECT_EQ(voided.location, "") << "the freeze voided the page and its code";
             EXPECT_NE(voided.page.find("no longer valid"), std::string::npos) << voided.page;
             EXPECT_EQ(c.approveBankIdPage(openPage(c, "accountChange")), approved) << "a fresh page, a fresh code";
             return changeByBankId(c);
         },
         9000},
        {"a page for another person's number",
         [&] {
             OperatorClient c = kari();
             EXPECT_EQ(openPage(c, "accountChange", "92345678"), "") << "a login opens pages for its own person";
             OperatorClient stranger = bare(kOtherDevice);
             EXPECT_EQ(openPage(stranger, "forgottenPin", "40000000"), "") << "nor for a number nobody has";
             EXPECT_EQ(openPage(stranger, "anything"), "") << "nor for a step the service does not know";
             return changeByBankId(c);
         },
         1029},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EXPECT_EQ(c.steps(), c.code);
        EXPECT_EQ(karisAccount(), c.code == 9000 ? kNewAccount : kKarisAccount);
        EXPECT_EQ(world().user().pin, "1357");
    }
}

// Steps the service asks for itself: after a login answered 1026 the token's next login of that
// person needs a step-up approval, and a limit raise needs its own; each is taken once.
TEST_F(OperatorProofsTest, AStepUpAndALimitRaiseEachWantTheirOwnApproval) {
    const std::string approved = bankIdMessageUrl(1, "APPROVED");
    struct Case {
        const char* name;
        std::function<void()> steps;
    };
    const std::vector<Case> cases = {
        {"a login after 1026 without BankID, with another step's, then with a step-up",
         [&] {
             OperatorClient c = bare(kKarisDevice);
             world().scriptLoginCodes({1026});
             EXPECT_EQ(c.logIn(kKarisNumber, "1357"), 1026);
             EXPECT_EQ(c.logIn(kKarisNumber, "1357"), 1026) << "no approval at all";
             EXPECT_EQ(c.approveBankIdPage(openPage(c, "forgottenPin")), approved);
             EXPECT_EQ(c.logIn(kKarisNumber, "1357"), 1026) << "another step's approval";
             EXPECT_EQ(c.approveBankIdPage(openPage(c, "stepUp")), approved);
             EXPECT_EQ(c.logIn(kKarisNumber, "1111"), 4041) << "a wrong PIN takes nothing";
             const std::string asked = c.token;
             EXPECT_EQ(c.logIn(kKarisNumber, "1357"), 9000);
             EXPECT_EQ(world().sessionCode(c.token), 9000);
             EXPECT_EQ(validate(c), 1029) << "the approval was taken";
             OperatorClient again = bare(kKarisDevice);
             EXPECT_EQ(again.logIn(kKarisNumber, "1357"), 9000) << "settled once, for the person";
             EXPECT_NE(asked, again.token);
         }},
        {"a fresh token after 1026, from the same device id and from a new one, until a step-up",
         [&] {
             OperatorClient c = bare(kKarisDevice);
             world().scriptLoginCodes({1026});
             EXPECT_EQ(c.logIn(kKarisNumber, "1357"), 1026);
             for (const char* device : {kKarisDevice, kOtherDevice}) {
                 OperatorClient fresh = bare(device);
                 EXPECT_EQ(fresh.logIn(kKarisNumber, "1357"), 1026) << device;
                 EXPECT_EQ(world().sessionCode(fresh.token), 1003) << device;
             }
             EXPECT_EQ(world().logInOnAnotherPhone(kKarisNumber, "1357").code, 1026) << "the console's other phone";
             // The asking token idles out; the step-up stays owed.
             plat::Clock::advance(2 * 5 * 60);
             OperatorClient later = bare(kOtherDevice);
             EXPECT_FALSE(world().knowsToken(c.token));
             EXPECT_EQ(later.logIn(kKarisNumber, "1357"), 1026);
             EXPECT_EQ(later.approveBankIdPage(openPage(later, "stepUp")), approved);
             EXPECT_EQ(later.logIn(kKarisNumber, "1357"), 9000) << "the new phone's own step-up settles it";
             EXPECT_EQ(bare(kKarisDevice).logIn(kKarisNumber, "1357"), 9000);
         }},
        {"another phone's step-up approval",
         [&] {
             OperatorClient c = bare(kKarisDevice);
             world().scriptLoginCodes({1026});
             EXPECT_EQ(c.logIn(kKarisNumber, "1357"), 1026);
             OperatorClient other = bare(kOtherDevice);
             EXPECT_EQ(other.approveBankIdPage(openPage(other, "stepUp")), approved);
             EXPECT_EQ(c.logIn(kKarisNumber, "1357"), 1026);
             EXPECT_EQ(world().sessionCode(c.token), 1003);
         }},
        {"the phone's next token after its step-up page, as the app logs in",
         [&] {
             OperatorClient c = bare(kKarisDevice);
             world().scriptLoginCodes({1026});
             EXPECT_EQ(c.logIn(kKarisNumber, "1357"), 1026);
             EXPECT_EQ(c.approveBankIdPage(openPage(c, "stepUp")), approved);
             EXPECT_EQ(bare(kOtherDevice).logIn(kKarisNumber, "1357"), 1026) << "not from another phone";
             OperatorClient next = c;
             ASSERT_TRUE(next.newToken());
             EXPECT_EQ(next.logIn(kKarisNumber, "1357"), 9000);
             EXPECT_EQ(bare(kOtherDevice).logIn(kKarisNumber, "1357"), 9000) << "settled";
         }},
        {"a limit raise without its approval, then with it",
         [&] {
             OperatorClient c = kari();
             EXPECT_EQ(limits(c).value("isBankIdAuthenticated", ""), "false");
             EXPECT_EQ(c.approveBankIdPage(openPage(c, "stepUp")), approved);
             EXPECT_EQ(limits(c).value("isBankIdAuthenticated", ""), "false") << "a step-up raises nothing";
             EXPECT_EQ(c.approveBankIdPage(openPage(c, "limitRaise")), approved);
             const plat::Json raised = limits(c);
             EXPECT_EQ(raised.value("isBankIdAuthenticated", ""), "true");
             EXPECT_EQ(raised.value("senderBankIdAmountLimit", ""), "100000.00");
             EXPECT_EQ(validate(c), 1029) << "taken once";
             EXPECT_EQ(c.post("profile/getProfileInfoV03", plat::Json::object()).value("isBankIdAuthenticated", ""),
                       "true");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.steps();
    }
}

// A stranger who knows Kari's identity number answers pages he opens for her number from two
// phones of his, on the manual clock: they count as one, the first freeze voids his page's code,
// each later wrong answer freezes both for longer, the day's wrong answers run out after
// kBankIdWrongAnswersPerDay (the right answer is then not judged either), and all the while
// Kari's own registered phone gets her SMS code and passes her card check.
TEST_F(OperatorProofsTest, AStrangersWrongBankIdAnswersAreCappedAndLeaveHerPhoneAlone) {
    ASSERT_EQ(kari().token.empty(), false);
    ASSERT_EQ(world().registeredPhoneKey(kKarisNumber), world().channelKeyFor(kKarisDevice));
    OperatorClient stranger = bare(kOtherDevice);
    OperatorClient second = bare(kThirdDevice);
    auto herSmsCode = [&] {
        OperatorClient reactivating = bare(kKarisDevice);
        return reactivating.call("GENERATE_OTP_URL",
                                 {{"mobileNumber", reactivating.seal(kKarisNumber)}, {"profileReactivation", "true"}});
    };
    // On a fresh login: the freezes he waits out idle her earlier tokens out.
    auto herCardCheck = [&] {
        OperatorClient herPhone = kari();
        return herPhone.call("GET_VALIDATE_CARD_URL", {{"paymentCardNumber", herPhone.seal(kKarisCardProof)},
                                                       {"mobileNumber", herPhone.seal(kKarisNumber)},
                                                       {"paymentCardDetailID", "5001"}});
    };
    auto strangersFrozen = [&] {
        return world().isBankIdFrozen(kKarisNumber, kKarisIdentityNumber, world().askerFor(stranger.token, kKarisNumber));
    };
    const std::string page = openPage(stranger, "forgottenPin");
    ASSERT_FALSE(page.empty());
    const std::string code = sentCode();
    for (int wrong = 0; wrong < 3; ++wrong)
        EXPECT_EQ(stranger.answerBankIdPage(page, kKarisIdentityNumber, wrongCode()).location, "");
    EXPECT_TRUE(strangersFrozen());
    EXPECT_TRUE(world().isBankIdFrozen(kKarisNumber, kKarisIdentityNumber, world().askerFor(second.token, kKarisNumber)))
        << "his other phone too";
    EXPECT_FALSE(world().isBankIdFrozen(kKarisNumber, kKarisIdentityNumber))
        << "her registered phone's are not his to freeze";
    EXPECT_FALSE(world().isFrozen(kKarisNumber, world().askerFor(stranger.token, kKarisNumber)))
        << "nor are his SMS codes frozen by BankID answers";
    EXPECT_EQ(herSmsCode(), 9000);
    EXPECT_EQ(herCardCheck(), 9000);
    plat::Clock::advance(2 * 60);
    EXPECT_EQ(stranger.answerBankIdPage(page, kKarisIdentityNumber, code).location, "")
        << "the freeze voided the code, the right one included";
    // One more wrong answer, from his other phone, freezes both for twice as long.
    const std::string other = openPage(second, "forgottenPin");
    EXPECT_EQ(second.answerBankIdPage(other, kKarisIdentityNumber, wrongCode()).location, "");
    plat::Clock::advance(2 * 2 * 60 - 1);
    EXPECT_TRUE(strangersFrozen());
    plat::Clock::advance(1);
    EXPECT_FALSE(strangersFrozen());

    spendBankIdDay(stranger, kKarisIdentityNumber);
    EXPECT_FALSE(world().isBankIdFrozen(kKarisNumber, kKarisIdentityNumber));
    EXPECT_EQ(herSmsCode(), 9000);
    EXPECT_EQ(herCardCheck(), 9000);
    // The day's wrong answers are used up: a fresh page is not judged, however right.
    const std::string spentPage = openPage(stranger, "forgottenPin");
    stranger.language = "nb-NO";
    const auto spent = stranger.answerBankIdPage(spentPage, kKarisIdentityNumber, sentCode());
    EXPECT_EQ(spent.location, "");
    EXPECT_NE(spent.page.find("For mange feil forsøk i dag"), std::string::npos) << spent.page;
    EXPECT_EQ(spent.page.find("<form"), std::string::npos) << spent.page;
    EXPECT_EQ(reactivateByBankId(stranger), 1029);
    // Her own phone's BankID is hers: its answers are counted apart.
    OperatorClient herPhone = kari();
    EXPECT_EQ(herPhone.approveBankIdPage(openPage(herPhone, "accountChange")), bankIdMessageUrl(1, "APPROVED"));
    // A day after the first wrong answers, they are judged again.
    plat::Clock::advance(24 * 60 * 60);
    OperatorClient nextDay = bare(kOtherDevice);
    EXPECT_EQ(nextDay.approveBankIdPage(openPage(nextDay, "forgottenPin")), bankIdMessageUrl(1, "APPROVED"));
    EXPECT_EQ(world().user().pin, "1357");
}

// The freeze of the phones that are neither hers nor proved grows with each wrong proof past the
// third, whichever phone makes it, up to the longest; a right code, or a quiet window after the
// last freeze, starts the count again. Her registered phone is never frozen by it.
TEST_F(OperatorProofsTest, TheStrangersFreezeGrowsUntilARightCodeOrAQuietWindow) {
    int phones = 0;
    auto stranger = [&] { return ProofAsker{ProofAsker::Kind::OtherPhone, "guesser-" + std::to_string(phones++)}; };
    auto guess = [&] { return world().countWrongCode(kKarisNumber, stranger()); };
    // Frozen until exactly `seconds` from now, for every phone of theirs.
    auto frozenFor = [&](double seconds) {
        plat::Clock::advance(seconds - 1);
        const bool until = world().isFrozen(kKarisNumber, stranger());
        plat::Clock::advance(1);
        return until && !world().isFrozen(kKarisNumber, stranger());
    };
    for (const char* start : {"first", "after a right code", "after a quiet window"}) {
        SCOPED_TRACE(start);
        EXPECT_FALSE(guess());
        EXPECT_FALSE(guess());
        EXPECT_TRUE(guess());
        EXPECT_TRUE(frozenFor(2 * 60)) << "the configured freeze first";
        for (double freeze : {4 * 60, 8 * 60, 16 * 60}) {
            EXPECT_TRUE(guess());
            EXPECT_TRUE(frozenFor(freeze));
        }
        EXPECT_FALSE(world().isFrozen(kKarisNumber)) << "her registered phone";
        if (start == std::string("first")) {
            world().countRightCode(kKarisNumber, stranger());
        } else if (start == std::string("after a right code")) {
            plat::Clock::advance(Proofs::kQuietSeconds - 1);
            EXPECT_TRUE(guess()) << "not quiet long enough";
            EXPECT_TRUE(frozenFor(32 * 60));
            plat::Clock::advance(Proofs::kQuietSeconds);
        }
    }
    EXPECT_EQ(Proofs::strangersFreeze(3 + 11, 120), 120 * 2048.0);
    EXPECT_EQ(Proofs::strangersFreeze(3 + 13, 120), Proofs::kLongestFreezeSeconds);
    EXPECT_EQ(Proofs::strangersFreeze(1 << 20, 120), Proofs::kLongestFreezeSeconds);
    EXPECT_EQ(Proofs::strangersFreeze(4, 1), 4 * 60.0) << "doubling from two minutes at least";
}

// Many device ids ask for one number's code and guess it, none reading it, the clock moving on
// two minutes at a time: they share one growing freeze, so few guesses are judged, the number
// is never proved, and her registered phone and a phone that proved the number go on. A code
// whose token the first of them keeps in use past a day is over long before: its answers, the
// right one included, are judged against nothing and counted nowhere, and the strangers' count
// bounds the guesses that follow as ever.
TEST_F(OperatorProofsTest, ManyPhonesGuessingOneNumberNeverProveIt) {
    struct Case {
        const char* name;
        const char* number;
        std::function<int(OperatorClient&)> ask;  // a code for the number, sent to the client's phone
        double keptInUse;  // how long the first phone keeps its token in use before it guesses
        std::function<void()> afterwards;
    };
    auto reactivation = [&](OperatorClient& c) { return askSmsCode(c); };
    auto registration = [&](OperatorClient& c) {
        return c.call("VALIDATE_SSN_URL", {{"socialSecurityNumber", c.seal(NewPerson::socialSecurityNumber)},
                                           {"mobileNumber", c.seal(NewPerson::mobileNumber)}});
    };
    auto check = [&](OperatorClient& c, const char* number, const std::string& code) {
        return c.call("VALIDATE_OTP_URL", {{"otpCode", c.seal(code)}, {"mobileNumber", c.seal(number)}});
    };
    std::optional<OperatorClient> proved;
    // Once the last freeze is over, the number's own holder registers it.
    auto newcomerRegisters = [&] {
        EXPECT_FALSE(world().person(NewPerson::mobileNumber));
        OperatorClient newcomer = bare(kNewcomerDevice);
        while (world().isFrozen(NewPerson::mobileNumber, world().askerFor(newcomer.token, NewPerson::mobileNumber)))
            plat::Clock::advance(60);
        freshToken(newcomer);
        ASSERT_EQ(registration(newcomer), 9000);
        EXPECT_EQ(check(newcomer, NewPerson::mobileNumber, smsCode()), 9000);
        EXPECT_EQ(newcomer.call("ADD_PIN_URL", {{"pinNumber", newcomer.seal("8642")}}), 9000);
    };
    const std::vector<Case> cases = {
        {"her number, registered", kKarisNumber, reactivation, 0,
         [&] {
             EXPECT_EQ(kari().token.empty(), false) << "her registered phone logs in";
             freshToken(*proved);
             ASSERT_EQ(askSmsCode(*proved), 9000) << "the phone that proved her number has its own codes";
             EXPECT_EQ(answerSmsCode(*proved, smsCode()), 9000);
         }},
        {"a newcomer's number", NewPerson::mobileNumber, registration, 0, newcomerRegisters},
        {"a newcomer's number, its first code kept alive 25 hours then guessed", NewPerson::mobileNumber, registration,
         25 * 60 * 60, newcomerRegisters},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        proved.reset();
        if (c.number == std::string(kKarisNumber)) {
            proved.emplace(bare(kHerNewDevice));
            ASSERT_EQ(askSmsCode(*proved), 9000);
            ASSERT_EQ(answerSmsCode(*proved, smsCode()), 9000);
        }
        std::map<int, int> answers;  // code -> how often
        for (int phone = 0; phone < 10; ++phone) {
            char device[40];
            std::snprintf(device, sizeof device, "6F1B2C3D-0000-4000-8000-0000000C%04d", phone);
            OperatorClient guesser = bare(device);
            const int asked = c.ask(guesser);
            // The code sent is read only to be sure each guess is wrong.
            const std::string sent = asked == 9000 ? smsCode() : std::string("0000");
            if (phone == 0 && c.keptInUse > 0) {
                ASSERT_EQ(asked, 9000);
                // A registration step every 5 minutes keeps the token, and its registration, in use.
                for (double kept = 0; kept < c.keptInUse; kept += 5 * 60) {
                    plat::Clock::advance(5 * 60);
                    ASSERT_EQ(guesser.call("GET_BANK_NAME", {{"accountNumber", guesser.seal(NewPerson::bankAccountNumber)}}),
                              9000);
                }
                EXPECT_EQ(check(guesser, c.number, sent), 2005) << "the code is over: not judged, not even when right";
                for (int i = 1; i <= 3; ++i)
                    EXPECT_EQ(check(guesser, c.number, std::to_string(1000 + i)), 2005) << "judged against nothing";
                EXPECT_EQ(guesser.call("ADD_PIN_URL", {{"pinNumber", guesser.seal("8642")}}), 1024);
                continue;
            }
            for (int i = 1; i <= 3; ++i) {
                const std::string wrong = std::to_string((std::stoi(sent) + i) % 10000);
                ++answers[check(guesser, c.number, std::string(4 - std::min<size_t>(4, wrong.size()), '0') + wrong)];
            }
            EXPECT_EQ(guesser.call("ADD_PIN_URL", {{"pinNumber", guesser.seal("8642")}}), 1024);
            plat::Clock::advance(2 * 60);
        }
        EXPECT_EQ(answers[2005], 2) << "two wrong codes before the first freeze, and none after";
        EXPECT_EQ(answers[9000], 0);
        c.afterwards();
    }
}

// A number no person holds keeps its strangers' count however many other numbers are counted:
// the target is kept two wrong codes below its freeze while as many other numbers as the
// service holds in memory get a code each, from many addresses, within the places of each hour
// (an address past its share, or past what is left of the hour, is refused first; a newcomer's
// address still gets a place). Past memory the counts that end soonest go to the service's
// store on disk: a newcomer waits only while the hour's places are taken, told why (2007), and
// the target still freezes on its third wrong code, a day on as well.
TEST_F(OperatorProofsTest, ACountThatBindsOutlastsEveryOtherNumberCounted) {
    using Verdict = OperatorWorld::CodeVerdict;
    const ProofAsker stranger{ProofAsker::Kind::OtherPhone, "a-strangers-phone"};
    const std::string target = NewPerson::mobileNumber;
    ASSERT_EQ(world().mayIssueCode(target, stranger, "10.0.0.1"), Verdict::Sent);
    EXPECT_FALSE(world().countWrongCode(target, stranger));
    EXPECT_FALSE(world().countWrongCode(target, stranger));
    EXPECT_FALSE(world().countWrongCode("41000000", stranger)) << "no code went there: nothing is counted";

    size_t counted = 1, addresses = 0;
    auto filler = [&] {
        char number[16];
        std::snprintf(number, sizeof number, "4%07zu", counted);
        return std::string(number);
    };
    for (bool firstHour = true; counted < Proofs::kNumbersHeld; firstHour = false) {
        size_t hour = 0;
        while (counted < Proofs::kNumbersHeld) {
            const std::string address = "10.1." + std::to_string(addresses / 256) + "." + std::to_string(addresses % 256);
            ++addresses;
            size_t taken = 0;
            while (counted < Proofs::kNumbersHeld && world().mayIssueCode(filler(), stranger, address) == Verdict::Sent)
                ++counted, ++taken, ++hour;
            if (counted == Proofs::kNumbersHeld) break;
            if (taken == 0) break;  // the hour's places are all taken
            if (firstHour && hour < Proofs::kNewNumbersPerHour - Proofs::kNewNumbersPerClientPerHour) {
                ASSERT_EQ(taken, Proofs::kNewNumbersPerClientPerHour) << "an address's share of the hour";
            } else if (firstHour && hour < Proofs::kNewNumbersPerHour) {
                // Fewer places are left than it took: it is refused, the next address is not.
                EXPECT_GE(taken, Proofs::kNewNumbersPerHour - hour);
            }
        }
        if (firstHour) {
            EXPECT_EQ(hour + 1, Proofs::kNewNumbersPerHour) << "the hour's places, to the last (the target took one)";
        }
        plat::Clock::advance(Proofs::kCodeWindowSeconds);
    }
    // An hour's new numbers more, from fresh addresses, as many as the places take.
    auto flood = [&] {
        size_t hour = 0;
        for (size_t taken = 1; taken > 0; hour += taken) {
            const std::string address = "10.2." + std::to_string(addresses / 256) + "." + std::to_string(addresses % 256);
            ++addresses;
            for (taken = 0; world().mayIssueCode(filler(), stranger, address) == Verdict::Sent; ++taken) ++counted;
        }
        return hour;
    };
    EXPECT_LE(world().holdings().proofBytes, size_t{12} << 20) << "docs/service.md's figure";
    EXPECT_EQ(world().holdings().proofsStored, 0u);
    // Memory holds its numbers: the next hour's go on all the same, the soonest ending to the store.
    EXPECT_EQ(flood(), Proofs::kNewNumbersPerHour);
    EXPECT_EQ(world().holdings().proofsStored, Proofs::kNewNumbersPerHour);
    EXPECT_LE(world().holdings().proofBytes, size_t{14} << 20) << "docs/service.md's figure, the store's cache included";
    EXPECT_EQ(world().checkProofsConsistent(), "");
    OperatorClient newcomer = bare(kNewcomerDevice);
    newcomer.language = "nb-NO";
    auto identify = [&] {
        return newcomer.call("VALIDATE_SSN_URL", {{"socialSecurityNumber", newcomer.seal(kIngridsIdentityNumber)},
                                                  {"mobileNumber", newcomer.seal("47777777")}});
    };
    EXPECT_EQ(identify(), 2007) << "the hour's places are taken";
    EXPECT_TRUE(world().countWrongCode(target, stranger)) << "the target's count was kept: its third freezes it";
    EXPECT_TRUE(world().isFrozen(target, stranger));

    plat::Clock::advance(Proofs::kCodeWindowSeconds);
    ASSERT_TRUE(newcomer.connect());
    EXPECT_EQ(identify(), 9000) << "an hour on, the newcomer is served";
    plat::Clock::advance(Proofs::kDaySeconds);
    EXPECT_TRUE(world().countWrongCode(target, stranger)) << "a day on its count still binds: the next wrong freezes";
    EXPECT_EQ(world().checkProofsConsistent(), "");
}

// Whatever a number is asked for before the places admit it, nothing is kept for it: a flood of
// fresh numbers past the hour's places costs no memory at all.
TEST_F(OperatorProofsTest, NothingIsKeptForANumberThePlacesRefuse) {
    using Verdict = OperatorWorld::CodeVerdict;
    const ProofAsker stranger{ProofAsker::Kind::OtherPhone, "a-strangers-phone"};
    size_t taken = 0;
    for (size_t address = 0; taken < Proofs::kNewNumbersPerHour; ++address) {
        for (size_t i = 0; i < Proofs::kNewNumbersPerClientPerHour; ++i)
            if (world().mayIssueCode("4" + std::to_string(1000000 + taken), stranger, "10.3.0." + std::to_string(address)) ==
                Verdict::Sent)
                ++taken;
    }
    const auto before = world().holdings();
    OperatorClient newcomer = bare(kNewcomerDevice);
    for (int i = 0; i < 2000; ++i) {
        const std::string fresh = "9" + std::to_string(1000000 + i);
        EXPECT_EQ(world().mayIssueCode(fresh, stranger, "10.4.0." + std::to_string(i % 256)), Verdict::NoPlace);
        EXPECT_FALSE(world().countWrongCode(fresh, stranger));
        if (i % 500 == 0) {
            EXPECT_EQ(newcomer.call("VALIDATE_SSN_URL", {{"socialSecurityNumber", newcomer.seal(kIngridsIdentityNumber)},
                                                          {"mobileNumber", newcomer.seal(fresh)}}),
                      2007);
        }
    }
    const auto after = world().holdings();
    EXPECT_EQ(after.proofBytes, before.proofBytes);
    EXPECT_EQ(after.numbers, before.numbers);
    EXPECT_EQ(world().checkProofsConsistent(), "");
}

// Codes for one number stop at its caps however many device ids ask: the phones that are
// neither hers nor proved share an hour's and a day's codes, her registered phone keeps its own,
// and the number gets no more than its day's in all.
TEST_F(OperatorProofsTest, CodesToOneNumberStopAtTheCapsWhateverPhonesAsk) {
    int devices = 0;
    auto strangersSent = [&](int phones) {
        int sent = 0;
        for (int i = 0; i < phones; ++i) {
            char device[40];
            std::snprintf(device, sizeof device, "6F1B2C3D-0000-4000-8000-0000000D%04d", devices++);
            OperatorClient c = bare(device);
            sent += askSmsCode(c) == 9000 ? 1 : 0;
        }
        return sent;
    };
    OperatorClient her = kari();  // her login makes her phone the registered one
    auto herSent = [&](int asks) {
        freshToken(her);
        int sent = 0;
        for (int i = 0; i < asks; ++i) sent += askSmsCode(her) == 9000 ? 1 : 0;
        return sent;
    };
    ASSERT_FALSE(her.token.empty());
    uint64_t mark = 0;
    world().codesSentSince(mark);
    const int perHour = OperatorWorld::kCodesPerHour;
    EXPECT_EQ(strangersSent(8), perHour) << "an hour's codes, whatever device ids";
    EXPECT_EQ(herSent(perHour + 2), perHour) << "her registered phone's are its own";
    plat::Clock::advance(Proofs::kCodeWindowSeconds);
    EXPECT_EQ(strangersSent(8), int(Proofs::kStrangersCodesPerDay) - perHour) << "the rest of their day";
    // Her phone goes on an hour at a time until the number's day is used.
    int hers = perHour;
    for (int hour = 0; hour < 5; ++hour) {
        hers += herSent(perHour + 2);
        plat::Clock::advance(Proofs::kCodeWindowSeconds);
    }
    EXPECT_EQ(hers, int(Proofs::kNumberCodesPerDay - Proofs::kStrangersCodesPerDay));
    EXPECT_EQ(strangersSent(3), 0);
    EXPECT_EQ(herSent(2), 0) << "the number's day";
    EXPECT_EQ(world().codesSentSince(mark).size(), Proofs::kNumberCodesPerDay);
    plat::Clock::advance(Proofs::kDaySeconds);
    EXPECT_EQ(strangersSent(6), perHour) << "a day on";
}

// The strangers' codes and pages of a number are shared by client address: one address gets at
// most the places of the hour and of the day, however many addresses ask the strangers together
// get at most twice the places, and an address that was sent nothing in the hour still gets one
// while fewer addresses than the places asked.
TEST_F(OperatorProofsTest, TheStrangersShareOfANumberIsFairByAddressAndBounded) {
    const ProofAsker stranger{ProofAsker::Kind::OtherPhone, "a-strangers-phone"};
    int tokens = 0;
    struct Road {
        const char* name;
        std::function<bool(const std::string& address)> send;
        size_t hour, day;
    };
    const std::vector<Road> roads = {
        {"SMS codes",
         [&](const std::string& address) {
             return world().mayIssueCode(kKarisNumber, stranger, address) == OperatorWorld::CodeVerdict::Sent;
         },
         Proofs::kCodesPerHour, Proofs::kStrangersCodesPerDay},
        {"BankID pages",
         [&](const std::string& address) {
             const std::string id = world().openBankIdPage("a-strangers-token-" + std::to_string(tokens++), kKarisNumber,
                                                           OperatorWorld::BankIdStep::Reactivation, address);
             return !world().bankIdPageRefusal(id);
         },
         BankIdCounts::kPagesPerHour, BankIdCounts::kStrangersPagesPerDay},
    };
    // What the addresses first..last-1 are sent when each asks `asks` times, in turn.
    auto sent = [](const Road& road, int first, int last, size_t asks) {
        size_t n = 0;
        for (size_t ask = 0; ask < asks; ++ask)
            for (int a = first; a < last; ++a) n += road.send("192.0.2." + std::to_string(a)) ? 1 : 0;
        return n;
    };
    const double hour = Proofs::kCodeWindowSeconds;
    struct Case {
        const char* name;
        std::function<void(const Road&)> run;
    };
    const std::vector<Case> cases = {
        {"one address gets its places of the hour and of the day",
         [&](const Road& road) {
             EXPECT_EQ(sent(road, 0, 1, 3 * road.hour), road.hour);
             plat::Clock::advance(hour);
             EXPECT_EQ(sent(road, 0, 1, 3 * road.hour), road.day - road.hour);
             plat::Clock::advance(hour);
             EXPECT_EQ(sent(road, 0, 1, 3), 0u) << "its day";
             EXPECT_EQ(sent(road, 1, 2, 1), 1u) << "another address takes a place from it";
             plat::Clock::advance(Proofs::kDaySeconds);
             EXPECT_EQ(sent(road, 0, 1, 3 * road.hour), road.hour) << "a day on";
         }},
        {"many addresses get twice the places together",
         [&](const Road& road) {
             EXPECT_EQ(sent(road, 0, 40, 2), 2 * road.hour);
             plat::Clock::advance(hour);
             EXPECT_EQ(sent(road, 40, 80, 2), 2 * road.day - 2 * road.hour);
             plat::Clock::advance(hour);
             EXPECT_EQ(sent(road, 80, 120, 1), 0u) << "the day's bound";
         }},
        {"an address sent nothing this hour gets one after fewer addresses than the places",
         [&](const Road& road) {
             const int addresses = int(road.hour) - 1;
             EXPECT_LT(sent(road, 0, addresses, 3 * road.hour), 2 * road.hour);
             EXPECT_EQ(sent(road, addresses, addresses + 1, 1), 1u);
             EXPECT_EQ(sent(road, addresses, addresses + 1, 1), 0u) << "then the bound";
         }},
    };
    for (const auto& road : roads) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(road.name) + ": " + c.name);
            TearDown();
            SetUp();
            c.run(road);
            EXPECT_EQ(world().checkProofsConsistent(), "");
        }
    }
}

// A refused page names the earliest time its address would get one, should nobody else ask
// meanwhile: walking the day after the refusal minute by minute, none comes sooner and one comes
// then. Histories where places gave way, the bound was met, an address took its once or the
// number's own caps were met first, and a seeded run of others.
TEST(StrangersShareRetryTest, ARefusalNamesTheEarliestTimeItsAddressIsSentOne) {
    const std::string number = "41234567";
    const ProofAsker stranger{ProofAsker::Kind::OtherPhone, "phone:a-strangers"};
    const ProofAsker her{ProofAsker::Kind::RegisteredPhone, ""};
    constexpr double kStart = 100000, kMinute = 60;
    // A page asked for at a minute, by her phone ('*') or a stranger from the address a letter names.
    struct Ask {
        int minute;
        char from;
    };
    auto open = [&](BankIdCounts& counts, int minute, char from) {
        const double at = kStart + minute * kMinute;
        if (from == '*') return counts.mayOpenPage(number, her, "127.0.0.1", at, at + 300);
        return counts.mayOpenPage(number, stranger, "192.0.2." + std::to_string(from - 'A' + 1), at, at + 300);
    };
    // Replays the history; the last ask, a stranger's, is refused: the time it names, walked.
    auto walk = [&](const std::vector<Ask>& history) {
        BankIdCounts counts;
        for (size_t i = 0; i + 1 < history.size(); ++i) open(counts, history[i].minute, history[i].from);
        const Ask last = history.back();
        const auto refused = open(counts, last.minute, last.from);
        if (refused.sent()) return std::optional<double>();
        const double now = kStart + last.minute * kMinute;
        EXPECT_GT(refused.retryAt, now);
        EXPECT_LE(refused.retryAt, now + Proofs::kDaySeconds);
        for (int minute = last.minute + 1; kStart + minute * kMinute < refused.retryAt; ++minute) {
            BankIdCounts probe = counts;
            if (open(probe, minute, last.from).sent()) {
                ADD_FAILURE() << "sent one at minute " << minute << ", before the time named";
                break;
            }
        }
        BankIdCounts probe = counts;
        EXPECT_TRUE(open(probe, int((refused.retryAt - kStart) / kMinute), last.from).sent()) << "at the time named";
        return std::optional<double>((refused.retryAt - kStart) / kMinute);
    };
    auto asks = [](std::initializer_list<std::pair<std::vector<int>, char>> runs) {
        std::vector<Ask> history;
        for (const auto& [minutes, from] : runs)
            for (int minute : minutes) history.push_back({minute, from});
        return history;
    };
    struct Case {
        const char* name;
        std::vector<Ask> history;
        int retryMinute;
    };
    const std::vector<Case> cases = {
        {"its hour's places", asks({{{0, 1, 2, 3, 4, 10}, 'A'}}), 60},
        {"its day's places", asks({{{0, 1, 2, 3, 4, 60, 61, 62, 63, 64, 70}, 'A'}}), 24 * 60},
        {"it took its once, until a place frees", asks({{{0, 1, 2, 3, 4}, 'A'}, {{5, 6}, 'B'}}), 61},
        {"the bound, then its once taken",
         asks({{{0, 1, 2, 3, 4}, 'A'}, {{10}, 'B'}, {{11}, 'C'}, {{12}, 'D'}, {{13}, 'E'}, {{14}, 'F'}, {{20}, 'B'}}),
         70},
        {"the bound, then the most of the day's places",
         asks({{{0, 1, 2, 3, 4}, 'A'}, {{10}, 'B'}, {{11}, 'C'}, {{12}, 'D'}, {{13}, 'E'}, {{14}, 'F'}, {{20}, 'A'}}),
         24 * 60},
        {"the number's hour, then its once taken",
         asks({{{0, 1, 2, 3, 4}, '*'}, {{5, 6, 7, 8, 9}, 'A'}, {{10}, 'B'}, {{11}, 'C'}, {{12}, 'D'}, {{13}, 'E'},
               {{14}, 'F'}, {{20}, 'B'}}),
         70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk(c.history), std::optional<double>(c.retryMinute));
    }
    // Histories of a few addresses and her phone, asking at random, each until a stranger is
    // refused.
    std::mt19937 random(20240611);
    const int gaps[] = {0, 1, 2, 5, 15, 30, 61};
    for (int run = 0, refusals = 0; run < 40 && refusals < 12; ++run) {
        std::vector<Ask> history;
        int minute = 0;
        for (int ask = 0; ask < 60; ++ask) {
            minute += gaps[random() % std::size(gaps)];
            const char from = random() % 10 == 0 ? '*' : char('A' + random() % 8);
            history.push_back({minute, from});
            if (from == '*') continue;
            SCOPED_TRACE("random history " + std::to_string(run) + " to ask " + std::to_string(ask));
            if (walk(history)) {
                ++refusals;
                break;
            }
        }
    }
}

// A stranger who knows only her number asks codes and pages from addresses of his own, twice two
// hours apart, until none comes: her new phone and her restarted app (a channel of its own, her
// device id), each from an address of its own, still get an SMS code or a BankID code and
// re-activate, while he used fewer addresses than the places.
TEST_F(OperatorProofsTest, HerPhonesReactivateWhateverStrangersFromOtherAddressesDid) {
    struct Case {
        const char* name;
        bool restarted;  // her app started again on her phone; else her new phone
        bool byBankId;
        int strangerAddresses;
    };
    const int most = int(Proofs::kCodesPerHour) - 1;
    const std::vector<Case> cases = {
        {"her new phone, SMS code, one address", false, false, 1},
        {"her new phone, BankID, four addresses", false, true, most},
        {"her restarted app, SMS code, four addresses", true, false, most},
        {"her restarted app, BankID, one address", true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        { OperatorClient before = kari(); }  // her phone, logged in: her registered phone
        uint64_t mark = 0;
        for (int round = 0; round < 2; ++round) {
            for (int a = 0; a < c.strangerAddresses; ++a) {
                OperatorClient his(*running, "6F1B2C3D-0000-4000-8000-0000000F" + std::to_string(1000 + a));
                his.from = "192.0.2." + std::to_string(a + 1);
                ASSERT_TRUE(his.connect());
                for (int ask = 0; ask < 8; ++ask) {
                    askSmsCode(his);
                    openPage(his, "reactivation");
                }
            }
            if (round == 0) plat::Clock::advance(2 * Proofs::kCodeWindowSeconds);
        }
        size_t codes = 0, pages = 0;
        for (const auto& sent : world().codesSentSince(mark)) (sent.bankId ? pages : codes) += 1;
        if (c.strangerAddresses == 1) {
            EXPECT_EQ(codes, Proofs::kStrangersCodesPerDay) << "one address: its day's codes";
            EXPECT_EQ(pages, BankIdCounts::kStrangersPagesPerDay) << "and pages";
        }
        EXPECT_LE(codes, Proofs::kStrangersCodesBoundPerDay);
        EXPECT_LE(pages, BankIdCounts::kStrangersPagesBoundPerDay);

        OperatorClient her(*running, c.restarted ? kKarisDevice : kHerNewDevice);
        // Her restarted app asks from her phone's address (the front's, 127.0.0.1); her new
        // phone from one of its own.
        if (!c.restarted) her.from = "198.51.100.7";
        ASSERT_TRUE(her.connect());
        ASSERT_EQ(world().askerFor(her.token, kKarisNumber).kind, ProofAsker::Kind::OtherPhone);
        if (c.byBankId) {
            const std::string page = openPage(her, "reactivation");
            ASSERT_NE(fetch(page).find("name=\"bankIdCode\""), std::string::npos) << "a page with a code";
            EXPECT_EQ(her.approveBankIdPage(page), bankIdMessageUrl(1, "APPROVED"));
            EXPECT_EQ(reactivateByBankId(her), 9000);
            EXPECT_EQ(world().user().pin, "2468");
        } else {
            ASSERT_EQ(askSmsCode(her), 9000);
            EXPECT_EQ(answerSmsCode(her, smsCode()), 9000);
            EXPECT_EQ(her.logIn(kKarisNumber, "1357"), 9000);
        }
    }
}

// Two codes sent close together are two codes: each is read for its own entry, in order, and
// each answers its own page (what tovan-service prints).
TEST_F(OperatorProofsTest, EachCodeSentIsReadForItsOwnEntry) {
    uint64_t mark = 0;
    OperatorClient first = kari(), second = kari(kOtherDevice);
    const std::string firstPage = openPage(first, "accountChange");
    const std::string secondPage = openPage(second, "limitRaise");
    const auto sent = world().codesSentSince(mark);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].bankId && sent[1].bankId);
    EXPECT_EQ(sent[0].mobileNumber, kKarisNumber);
    EXPECT_NE(sent[0].code, sent[1].code);
    EXPECT_EQ(sent[1].code, sentCode());
    EXPECT_TRUE(world().codesSentSince(mark).empty()) << "the mark moved past them";
    const std::string approved = bankIdMessageUrl(1, "APPROVED");
    EXPECT_EQ(first.answerBankIdPage(firstPage, kKarisIdentityNumber, sent[0].code).location, approved);
    EXPECT_EQ(second.answerBankIdPage(secondPage, kKarisIdentityNumber, sent[1].code).location, approved);
    // Only the newest are kept: a reader far behind skips what was let go.
    for (size_t i = 0; i < OperatorWorld::kSentCodesKept + 3; ++i) world().rememberSms("41234567", std::to_string(1000 + i));
    const auto kept = world().codesSentSince(mark);
    ASSERT_EQ(kept.size(), OperatorWorld::kSentCodesKept);
    EXPECT_FALSE(kept.front().bankId);
    EXPECT_EQ(kept.back().code, std::to_string(1000 + OperatorWorld::kSentCodesKept + 2));
}

// The page a person is shown: what they approve, and nothing to approve once it is over.
TEST_F(OperatorProofsTest, TheBankIdPageSaysWhatThePersonApproves) {
    OperatorClient c = kari();
    const std::string page = openPage(c, "accountChange");
    const std::string open = fetch(page);
    EXPECT_NE(open.find("Du endrer kontoen"), std::string::npos) << open;
    EXPECT_NE(open.find("<form method=\"post\""), std::string::npos) << open;
    EXPECT_NE(open.find("name=\"socialSecurityNumber\""), std::string::npos) << open;
    EXPECT_NE(open.find("type=\"password\" name=\"bankIdCode\""), std::string::npos) << open;
    EXPECT_NE(open.find("Fødselsnummer"), std::string::npos) << open;
    EXPECT_EQ(c.approveBankIdPage(page), bankIdMessageUrl(1, "APPROVED"));
    for (const std::string& over : {page, running->url("pages/bankid?id=unknown"), running->url("pages/bankid")}) {
        const std::string shown = fetch(over);
        EXPECT_EQ(shown.find("<form"), std::string::npos) << over;
        EXPECT_NE(shown.find("gjelder ikke lenger"), std::string::npos) << over;
        EXPECT_NE(shown.find("js2ios://"), std::string::npos) << over << ": Cancel still ends the step";
    }
}

// While her phone's answers naming her identity number are frozen (three wrong codes with it),
// an answer naming it says so and offers only Cancel, unjudged, the right one included; once
// the freeze is over it is judged again. Wrong card digits freeze her card and SMS proofs only:
// they withhold no BankID page. Past her phone's pages of the hour a page gets no code, says
// so, says when to try again and offers only Close, which ends the step as a refusal.
TEST_F(OperatorProofsTest, AFrozenIdentityNumberOffersOnlyCancelAndACappedPageOnlyClose) {
    const std::string approved = bankIdMessageUrl(1, "APPROVED");
    OperatorClient c = kari();
    for (int wrong = 0; wrong < 3; ++wrong) changeByCard(c, kNewAccount, "457100******9999");
    ASSERT_TRUE(world().isFrozen(kKarisNumber));
    EXPECT_EQ(c.approveBankIdPage(openPage(c, "limitRaise")), approved) << "her card freeze withholds no BankID";
    const std::string first = openPage(c, "limitRaise");
    for (int wrong = 0; wrong < 3; ++wrong)
        EXPECT_EQ(c.answerBankIdPage(first, kKarisIdentityNumber, wrongCode()).location, "");
    ASSERT_TRUE(world().isBankIdFrozen(kKarisNumber, kKarisIdentityNumber));
    const std::string page = openPage(c, "accountChange");
    ASSERT_FALSE(page.empty());
    c.language = "nb-NO";
    const auto frozen = c.answerBankIdPage(page, kKarisIdentityNumber, sentCode());
    c.language.clear();
    EXPECT_EQ(frozen.location, "") << "not judged, however right";
    EXPECT_NE(frozen.page.find("For mange feil BankID-svar med dette fødselsnummeret"), std::string::npos)
        << frozen.page;
    EXPECT_NE(frozen.page.find("ikke har bekreftet"), std::string::npos) << "which answers count: " << frozen.page;
    EXPECT_EQ(frozen.page.find("<form"), std::string::npos) << frozen.page;
    EXPECT_NE(frozen.page.find("js2ios://"), std::string::npos) << "Cancel ends the step: " << frozen.page;
    plat::Clock::advance(2 * 60);
    EXPECT_EQ(c.approveBankIdPage(page), approved) << "the page's code, judged once the freeze is over";
    EXPECT_EQ(changeByBankId(c), 9000);

    // Her phone's pages of the hour: the next one gets no code.
    for (size_t opened = 3; opened < BankIdCounts::kPagesPerHour; ++opened) EXPECT_FALSE(openPage(c, "stepUp").empty());
    uint64_t mark = 0;
    world().codesSentSince(mark);
    const std::string capped = openPage(c, "stepUp");
    ASSERT_FALSE(capped.empty());
    EXPECT_TRUE(world().codesSentSince(mark).empty()) << "no code goes out for a page nobody may answer";
    const std::string shown = fetch(capped);
    EXPECT_NE(shown.find("Denne telefonen har bedt om så mange BankID-koder"), std::string::npos) << shown;
    EXPECT_NE(shown.find("prøv igjen om 58 minutter"), std::string::npos) << "the first page of the hour ages out: " << shown;
    EXPECT_EQ(shown.find("<form"), std::string::npos) << shown;
    EXPECT_NE(shown.find("id=\"close\" href=\"" + bankIdMessageUrl(0, "REFUSED")), std::string::npos)
        << "it closes as a refusal: " << shown;
    EXPECT_EQ(shown.find("CANCELLED"), std::string::npos) << "not as her cancel: " << shown;
    EXPECT_EQ(c.answerBankIdPage(capped, kKarisIdentityNumber, "12345678").location, "");
    plat::Clock::advance(Proofs::kCodeWindowSeconds);
    OperatorClient later = kari();
    EXPECT_EQ(later.approveBankIdPage(openPage(later, "limitRaise")), approved) << "an hour on";
}

// Past a cap her own phones (her registered phone, one that proved her SMS code) are told which
// cap stopped them, their own or the number's. A stranger is told one text whatever stopped him,
// the strangers' share or the number's cap, which counts her own phones' codes too: nothing he is
// told says how many codes her phones asked. That his phone is among the askers he is told only
// when it was itself sent one for her number. SMS codes and BankID pages alike, in both languages.
TEST_F(OperatorProofsTest, ACapsTextTellsAStrangerNothingOfHerPhones) {
    enum Asker { Registered, Proved, StrangerWhoAsked, FreshStranger };
    enum Cap { HerPhonesOwn, StrangersShare, NumbersHour };
    enum Shown { Sent, PhoneCap, NumberCap, StrangerText, StrangerAmongThem };
    struct Words {
        const char *phone, *number, *amongThem, *confirmed, *wait;
    };
    struct Road {
        const char* name;
        // What the phone is told when it asks: "sent", or the refusal's words.
        std::function<std::string(OperatorClient&, bool hers, const std::string& language)> ask;
        // Another stranger, from an address of his own, asks once.
        std::function<void(const std::string& address)> askFrom;
        size_t perPhone, numberPerHour;
        size_t countedBySetUp;  // the proved phone's proof and the stranger's first ask
        Words en, nb;
    };
    int others = 0;
    const std::vector<Road> roads = {
        {"SMS codes",
         [&](OperatorClient& c, bool, const std::string&) {
             const plat::Json reply = c.post("GENERATE_OTP_URL", {{"mobileNumber", c.seal(kKarisNumber)},
                                                                  {"profileReactivation", "true"}});
             const int code = OperatorClient::code(reply);
             EXPECT_TRUE(code == 9000 || code == 2008) << code;
             return code == 9000 ? std::string("sent") : reply["responseInfo"].value("responseMessage", "");
         },
         [&](const std::string& address) {
             world().mayIssueCode(kKarisNumber, {ProofAsker::Kind::OtherPhone, "other-" + std::to_string(others++)},
                                  address);
         },
         Proofs::kCodesPerHour, Proofs::kNumberCodesPerHour, 2,
         {"This phone has asked", "Too many SMS codes for this number were asked for just now, so no code was sent.",
          "(this one among them)", "confirmed", "Ask for a new code in"},
         {"Denne telefonen har bedt", "Det er bedt om for mange SMS-koder for dette nummeret akkurat nå, så ingen kode",
          "(denne blant dem)", "bekreftet", "Be om en ny kode om"}},
        {"BankID pages",
         [&](OperatorClient& c, bool hers, const std::string& language) {
             const std::string page = fetch(openPage(c, hers ? "limitRaise" : "forgottenPin"), language);
             if (page.find("<form") != std::string::npos) return std::string("sent");
             const size_t from = page.find("<p>") + 3;
             return page.substr(from, page.find("</p>", from) - from);
         },
         [&](const std::string& address) {
             world().openBankIdPage("other-" + std::to_string(others++), kKarisNumber,
                                    OperatorWorld::BankIdStep::Reactivation, address);
         },
         BankIdCounts::kPagesPerHour, BankIdCounts::kNumberPagesPerHour, 1,
         {"This phone has asked", "Too many BankID requests for this number just now, so no BankID code was sent.",
          "(this one among them)", "confirmed", "Close this page"},
         {"Denne telefonen har bedt", "For mange BankID-forespørsler for dette nummeret akkurat nå, så ingen BankID-kode",
          "(denne blant dem)", "bekreftet", "Lukk denne siden"}},
    };
    // What each asker is shown, by cap.
    const std::map<Cap, std::map<Asker, Shown>> table = {
        {HerPhonesOwn, {{Registered, PhoneCap}, {Proved, PhoneCap}, {StrangerWhoAsked, Sent}, {FreshStranger, Sent}}},
        {StrangersShare,
         {{Registered, Sent}, {Proved, Sent}, {StrangerWhoAsked, StrangerAmongThem}, {FreshStranger, StrangerText}}},
        {NumbersHour,
         {{Registered, NumberCap}, {Proved, NumberCap}, {StrangerWhoAsked, StrangerAmongThem}, {FreshStranger, StrangerText}}},
    };
    for (const Road& road : roads) {
        for (const std::string language : {"", "nb-NO"}) {
            const Words& w = language.empty() ? road.en : road.nb;
            std::map<Asker, std::set<std::string>> strangersTold;
            for (const auto& [cap, shown] : table) {
                SCOPED_TRACE(std::string(road.name) + " " + language + " cap " + std::to_string(cap));
                TearDown();
                SetUp();
                std::map<Asker, OperatorClient> phones;
                phones.emplace(Registered, kari());
                phones.emplace(Proved, bare(kHerNewDevice));
                ASSERT_EQ(askSmsCode(phones.at(Proved)), 9000);
                ASSERT_EQ(answerSmsCode(phones.at(Proved), smsCode()), 9000) << "a phone that proved her number";
                phones.emplace(StrangerWhoAsked, bare(kOtherDevice));
                // From an address of his own, which the strangers' share would still serve.
                OperatorClient fresh(*running, kThirdDevice);
                fresh.from = "198.51.100.7";
                ASSERT_TRUE(fresh.connect());
                phones.emplace(FreshStranger, fresh);
                for (auto& [asker, phone] : phones) phone.language = language;
                ASSERT_EQ(road.ask(phones.at(StrangerWhoAsked), false, language), "sent");
                auto herPhonesAsk = [&](size_t each) {
                    for (Asker hers : {Registered, Proved})
                        for (size_t i = 0; i < each; ++i)
                            ASSERT_EQ(road.ask(phones.at(hers), hers == Registered, language), "sent");
                };
                switch (cap) {
                    case HerPhonesOwn: herPhonesAsk(road.perPhone); break;
                    case StrangersShare:
                        for (size_t i = 0; i < 2 * road.perPhone; ++i) road.askFrom("192.0.2." + std::to_string(i));
                        break;
                    case NumbersHour:
                        // Short of their own caps, and the rest of the number's hour from
                        // strangers of other addresses, short of their bound: her phones and a
                        // stranger from an address of his own meet only the number's cap.
                        herPhonesAsk(road.perPhone - 1);
                        for (size_t i = 0; i < road.numberPerHour - 2 * (road.perPhone - 1) - road.countedBySetUp; ++i)
                            road.askFrom("192.0.2." + std::to_string(i));
                        break;
                }
                for (const auto& [asker, expected] : shown) {
                    SCOPED_TRACE("asker " + std::to_string(asker));
                    const std::string told = road.ask(phones.at(asker), asker == Registered, language);
                    auto says = [&](const char* words) { return told.find(words) != std::string::npos; };
                    switch (expected) {
                        case Sent: EXPECT_EQ(told, "sent"); break;
                        case PhoneCap: EXPECT_TRUE(says(w.phone)) << told; break;
                        case NumberCap:
                            EXPECT_TRUE(says(w.number)) << told;
                            EXPECT_FALSE(says(w.phone) || says(w.amongThem)) << told;
                            break;
                        case StrangerText:
                        case StrangerAmongThem:
                            EXPECT_EQ(says(w.amongThem), expected == StrangerAmongThem) << told;
                            EXPECT_TRUE(says(w.number) || expected == StrangerAmongThem) << told;
                            EXPECT_FALSE(says(w.phone) || says(w.confirmed) || says("PIN")) << told;
                            // The words, apart from the wait the caps compute.
                            strangersTold[asker].insert(told.substr(0, told.find(w.wait)));
                            break;
                    }
                }
            }
            for (const auto& [asker, texts] : strangersTold)
                EXPECT_EQ(texts.size(), 1u) << road.name << ": one text for a stranger whatever the cap, asker " << asker
                                            << ": " << testing::PrintToString(texts);
        }
    }
}

// A stranger does what he can against Kari's number from phones of his own; her registered
// phone still passes its card check and its BankID, and a new phone that proved her SMS code
// before he began re-activates (BankID, then a new PIN) as if he had done nothing. Only phones
// that proved nothing count with his.
TEST_F(OperatorProofsTest, AStrangerKeepsNeitherHerPhoneNorAProvedOneFromHerProofs) {
    struct Case {
        const char* name;
        std::function<void(OperatorClient& stranger)> doings;
    };
    const std::vector<Case> cases = {
        {"a day of wrong BankID answers naming another identity number",
         [&](OperatorClient& stranger) {
             spendBankIdDay(stranger, kIngridsIdentityNumber);
             const auto held = world().bankIdHoldings();
             EXPECT_EQ(held.counts, 1u) << "one count: the identity number he named";
             EXPECT_LE(held.bytes, held.counts * 400 + held.numbers * 1024) << "docs/service.md's figure, about a count";
             // They are counted for the identity number they name, not hers: any phone that
             // proved nothing, her new phone before its code among them, still approves.
             OperatorClient third = bare(kThirdDevice);
             EXPECT_FALSE(world().isBankIdFrozen(kKarisNumber, kKarisIdentityNumber,
                                                 world().askerFor(third.token, kKarisNumber)));
             EXPECT_EQ(third.approveBankIdPage(openPage(third, "forgottenPin")), bankIdMessageUrl(1, "APPROVED"));
         }},
        {"three answers naming a guessed identity number and three naming hers, answered alike",
         [&](OperatorClient& stranger) {
             // Valid, and of her birth date: one of the identity numbers he would try.
             constexpr const char* kGuessedIdentityNumber = "01019010046";
             // What he sees for three wrong answers on a fresh page, and whether that page and
             // the identity number named take answers after them; the page's id and the identity
             // number typed, which the page keeps in its field, read alike.
             auto threeAnswers = [&](const std::string& identityNumber) {
                 const std::string page = openPage(stranger, "forgottenPin");
                 const std::string id = page.substr(page.find("id=") + 3);
                 auto alike = [&](std::string text) {
                     for (const std::string& mine : {id, identityNumber})
                         for (size_t at; (at = text.find(mine)) != std::string::npos;) text.replace(at, mine.size(), "#");
                     return text;
                 };
                 std::vector<std::string> seen;
                 stranger.language = "nb-NO";
                 for (int answer = 0; answer < 3; ++answer) {
                     const auto answered = stranger.answerBankIdPage(page, identityNumber, wrongCode());
                     seen.push_back(answered.location + alike(answered.page));
                 }
                 seen.push_back(alike(fetch(page)));
                 seen.push_back(alike(stranger.answerBankIdPage(openPage(stranger, "forgottenPin"), identityNumber,
                                                                sentCode()).page));
                 stranger.language.clear();
                 seen.push_back(world().isBankIdFrozen(kKarisNumber, identityNumber,
                                                       world().askerFor(stranger.token, kKarisNumber))
                                    ? "frozen"
                                    : "judged");
                 return seen;
             };
             const auto guessed = threeAnswers(kGuessedIdentityNumber);
             const auto hers = threeAnswers(kKarisIdentityNumber);
             EXPECT_EQ(guessed, hers);
             EXPECT_EQ(hers.back(), "frozen");
             EXPECT_NE(hers[2].find("For mange feil BankID-svar"), std::string::npos) << hers[2];
         }},
        {"wrong codes and card digits on a channel of its own that names her phone's device id",
         [&](OperatorClient& stranger) {
             OperatorClient her = kari();
             OperatorClient impostor = bare(kKarisDevice);
             EXPECT_EQ(impostor.call("GET_VALIDATE_CARD_URL", {{"paymentCardNumber", impostor.seal("457100******9999")},
                                                               {"mobileNumber", impostor.seal(kKarisNumber)},
                                                               {"paymentCardDetailID", "5001"}}),
                       4051) << "her card is checked on her phone only";
             ASSERT_EQ(askSmsCode(impostor), 9000);
             const std::string wrong = smsCode() == "0000" ? "1111" : "0000";
             EXPECT_EQ(answerSmsCode(impostor, wrong), 2005);
             EXPECT_EQ(answerSmsCode(impostor, wrong), 2005);
             EXPECT_EQ(answerSmsCode(impostor, wrong), 2006);
             EXPECT_TRUE(world().isFrozen(kKarisNumber, world().askerFor(stranger.token, kKarisNumber)))
                 << "counted with the strangers";
             EXPECT_FALSE(world().isFrozen(kKarisNumber)) << "her phone is not frozen";
             EXPECT_TRUE(her.newToken()) << "her phone's next token";
             EXPECT_EQ(her.logIn(kKarisNumber, "1357"), 9000);
         }},
        {"a day of wrong BankID answers with her identity number",
         [&](OperatorClient& stranger) {
             spendBankIdDay(stranger, kKarisIdentityNumber);
             // Any phone that has not proved her SMS code shares his day: guessing stays bounded.
             OperatorClient third = bare(kThirdDevice);
             third.language = "nb-NO";
             const auto spent = third.answerBankIdPage(openPage(third, "forgottenPin"), kKarisIdentityNumber, sentCode());
             EXPECT_NE(spent.page.find("For mange feil forsøk i dag"), std::string::npos) << spent.page;
         }},
        {"her SMS codes for the hour, answered wrong",
         [&](OperatorClient& stranger) {
             for (int sent = 1; sent < OperatorWorld::kCodesPerHour; ++sent)
                 EXPECT_EQ(askSmsCode(stranger), 9000) << "her new phone had the first";
             EXPECT_EQ(askSmsCode(stranger), 2008) << "the hour's codes of phones that proved nothing";
             OperatorClient third = bare(kThirdDevice);
             EXPECT_EQ(askSmsCode(third), 2008) << "whichever device id he names";
             const std::string his = smsCode();
             const std::string wrong = his == "0000" ? "1111" : "0000";
             EXPECT_EQ(answerSmsCode(stranger, wrong), 2005);
             EXPECT_EQ(answerSmsCode(stranger, wrong), 2005);
             EXPECT_EQ(answerSmsCode(stranger, wrong), 2006);
             EXPECT_EQ(answerSmsCode(stranger, his), 2006) << "his phone is frozen";
             EXPECT_EQ(answerSmsCode(third, his), 2006) << "and every other of his";
             EXPECT_NE(fetch(openPage(third, "forgottenPin")).find("<form"), std::string::npos)
                 << "the strangers' SMS freeze withholds no BankID page";
         }},
    };
    const std::string approved = bankIdMessageUrl(1, "APPROVED");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        OperatorClient newPhone = bare(kHerNewDevice);
        ASSERT_EQ(askSmsCode(newPhone), 9000);
        ASSERT_EQ(answerSmsCode(newPhone, smsCode()), 9000);
        OperatorClient stranger = bare(kOtherDevice);
        c.doings(stranger);
        OperatorClient herPhone = kari();
        EXPECT_EQ(herPhone.call("GET_VALIDATE_CARD_URL", {{"paymentCardNumber", herPhone.seal(kKarisCardProof)},
                                                          {"mobileNumber", herPhone.seal(kKarisNumber)},
                                                          {"paymentCardDetailID", "5001"}}),
                  9000);
        EXPECT_EQ(herPhone.approveBankIdPage(openPage(herPhone, "accountChange")), approved);
        freshToken(newPhone);
        EXPECT_EQ(newPhone.approveBankIdPage(openPage(newPhone, "forgottenPin")), approved);
        EXPECT_EQ(reactivateByBankId(newPhone), 9000);
        EXPECT_EQ(world().user().pin, "2468");
        world().setNewPin(kKarisNumber, "1357");
    }
}

// Wrong card digits of the account change count like wrong SMS codes: the third in a row
// freezes the number for the configured minutes, the right card included.
TEST_F(OperatorProofsTest, WrongCardsFreezeTheAccountChange) {
    OperatorClient c = kari();
    EXPECT_EQ(changeByCard(c, kNewAccount, "457100******9999"), 4044);
    EXPECT_EQ(changeByCard(c, kNewAccount, "457100******0000"), 4044);
    EXPECT_EQ(changeByCard(c, kNewAccount, "123456******1234"), 2006);
    EXPECT_EQ(changeByCard(c, kNewAccount), 2006) << "frozen: the right card too";
    plat::Clock::advance(2 * 60 - 1);
    EXPECT_EQ(changeByCard(c, kNewAccount), 2006);
    EXPECT_EQ(karisAccount(), kKarisAccount);
    plat::Clock::advance(1);
    EXPECT_EQ(changeByCard(c, kNewAccount), 9000);
    EXPECT_EQ(karisAccount(), kNewAccount);

    // A right card clears the count: two wrong ones later freeze nothing yet.
    EXPECT_EQ(changeByCard(c, kKarisAccount, "457100******9999"), 4044);
    EXPECT_EQ(changeByCard(c, kKarisAccount, "457100******9999"), 4044);
    EXPECT_EQ(changeByCard(c, kKarisAccount), 9000);
}

// The new account passes the MOD-11 check at the service and belongs to no other person; the
// bank lookup says so before the proof. Refusals leave the account and count no wrong card.
// A newcomer's registration takes its payout account by the same rules.
TEST_F(OperatorProofsTest, TheNewAccountIsValidAndNoOtherPersons) {
    struct Case {
        const char* name;
        std::string account;
        int code;
        const char* taken;  // the bank lookup's "checkBankAccountExists"; "" when it refuses
        int registration;   // the newcomer's registration of the account
    };
    const std::vector<Case> cases = {
        {"fails MOD-11", "12345678901", 4021, "", 4021},
        {"ten digits", "1234567890", 4021, "", 4021},
        {"not digits", "1234.56.78903", 4021, "", 4021},
        {"held by another user of the service", OperatorWorld::kTakenAccountNumber, 4017, "1", 4017},
        {"Ingrid's", world().person("92345678")->bankAccountNumber, 4017, "1", 4017},
        {"Per's, one of the people to pay", "12345678911", 4017, "1", 4017},
        {"her own", kKarisAccount, 9000, "0", 4017},
        {"a free one", kNewAccount, 9000, "0", 9000},
    };
    OperatorClient c = kari();
    OperatorClient ola = bare(kNewcomerDevice);
    ASSERT_EQ(ola.call("VALIDATE_SSN_URL", {{"socialSecurityNumber", ola.seal(NewPerson::socialSecurityNumber)},
                                            {"mobileNumber", ola.seal(NewPerson::mobileNumber)}}),
              9000);
    ASSERT_EQ(ola.call("VALIDATE_OTP_URL", {{"otpCode", ola.seal(lastSentSms(service()).value_or(SentSms{}).smsCode)},
                                            {"mobileNumber", ola.seal(NewPerson::mobileNumber)}}),
              9000);
    ASSERT_EQ(ola.call("ADD_PIN_URL", {{"pinNumber", ola.seal("8642")}}), 9000);
    {
        // The card typed on the bank account's page, reported: the profile's card.
        const std::string transaction =
            ola.post("ADD_ACCOUNT_NUMBER_URL", {{"bankAccountNumber", ola.seal(kOtherFreeAccount)}})
                .value("pspTransactionId", "");
        ASSERT_TRUE(test::typeCardOnPage(*running, transaction, "4111 1111 1111 1111", "12/29"));
        ASSERT_EQ(ola.call("REGISTER_CREDIT_CARD_URL", {{"pspTransactionId", transaction}, {"pspStatus", "OK"}}), 9000);
    }
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(ola.call("ADD_ACCOUNT_NUMBER_URL", {{"bankAccountNumber", ola.seal(k.account)}}), k.registration);
        const plat::Json lookup = c.post("GET_BANK_NAME", {{"accountNumber", c.seal(k.account)},
                                                            {"checkBankAccountExists", "true"}});
        EXPECT_EQ(lookup.value("checkBankAccountExists", ""), k.taken);
        const std::string before = karisAccount();
        EXPECT_EQ(changeByCard(c, k.account), k.code);
        EXPECT_EQ(karisAccount(), k.code == 9000 ? k.account : before);
    }
    // Kari took the free account after the newcomer added it: the activation finds it held, and
    // the newcomer registers with another account.
    auto activate = [&] { return ola.call("ACTIVATE_PROFILE_URL", {{"emailAddress", "ola@example.no"}}); };
    EXPECT_EQ(activate(), 4017);
    EXPECT_FALSE(world().person(NewPerson::mobileNumber));
    ASSERT_EQ(ola.call("ADD_ACCOUNT_NUMBER_URL", {{"bankAccountNumber", ola.seal(kOtherFreeAccount)}}), 9000);
    ASSERT_EQ(activate(), 9000);
    EXPECT_EQ(world().person(NewPerson::mobileNumber)->bankAccountNumber, kOtherFreeAccount);
    // What Kari holds now is hers: Ingrid cannot take it.
    OperatorClient ingrid = bare(kOtherDevice);
    ASSERT_EQ(ingrid.logIn("92345678", "2468"), 9000);
    EXPECT_EQ(ingrid.call("UPDATE_ACCOUNT_NUMBER_URL", {{"bankAccountNumber", ingrid.seal(kNewAccount)},
                                                         {"cardNumber", ingrid.seal("457100******5678")},
                                                         {"cardId", "5011"}}),
              4017);
}

}  // namespace
}  // namespace tovan::service
