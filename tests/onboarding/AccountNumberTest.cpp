/*
 * Opens the account number screen, types into it through the test driver and checks what it shows
 * and what the local service received. Typing the eleventh digit sets off a local check and then a
 * bank name lookup, and tapping Next sends the registration whose answer may open the card page.
 * Canned replies must be set before the typing or tap that triggers their request. Request counts
 * are running totals, so a test that loops compares against a count taken beforehand.
 */
#include <gtest/gtest.h>

#include "onboarding/AccountNumberViewController.h"
#include "onboarding/CardDetailsViewController.h"
#include "tests/onboarding/RegistrationFixture.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan::test {
namespace {

using Screen = AccountNumberViewController;

class AccountNumberTest : public RegistrationTest {
protected:
    std::shared_ptr<Screen> screen;

    // Returns void because ASSERT_TRUE may only be used in a function without a return value.
    void open(bool withSession = true) {
        screen = show<Screen>("AccountNumberViewController", withSession);
        ASSERT_TRUE(screen);
    }
    std::string shown() const { return screen->accountField->text(); }
    // A hidden label reads as no error, so text left over in it does not count.
    std::string error() const { return screen->errorLabel->hidden ? std::string() : screen->errorLabel->text(); }
};

TEST_F(AccountNumberTest, NumberIsShownInGroupsOfFourTwoAndFive) {
    open(false);
    struct Step {
        const char* keys;  // "<" is the delete key
        const char* shown;
    };
    // The rows build on each other: each one types onto what the row before left. Deleting the 5
    // of "1234.5" also takes the dot, and the x in "7x" leaves no trace.
    const Step steps[] = {
        {"1234", "1234"},   {"5", "1234.5"},        {"<", "1234"},         {"56", "1234.56"},
        {"<", "1234.5"},    {"67", "1234.56.7"},    {"<", "1234.56"},      {"7x", "1234.56.7"},
        {"8901", "1234.56.78901"}, {"2", "1234.56.78901"},  // a twelfth digit is refused
    };
    for (const auto& s : steps) {
        for (const char* k = s.keys; *k; ++k) {
            if (*k == '<')
                driver.backspace();
            else
                typeOnHardwareKeyboard(std::string(1, *k));  // letters reach the screen's own rules
        }
        EXPECT_EQ(shown(), s.shown) << s.keys;
    }
    // The dots exist only in the field; the number kept for sending is the bare eleven digits.
    EXPECT_EQ(screen->actualNumber, "12345678901");
}

TEST_F(AccountNumberTest, EleventhDigitIsCheckedBeforeAnyLookup) {
    struct Case {
        const char* number;
        bool valid;
    };
    // The values fit the usual modulo 11 check. For 1503123456 the weights 5,4,3,2,7,6,5,4,3,2
    // give 108, remainder 9, so the check digit is 2. For 12340012343 only 1234 counts: 5+8+9+8 =
    // 30, remainder 8, digit 3. The full sum of 60 would give 6, which is why 12340012346 must
    // fail.
    const Case cases[] = {
        {"15031234562", true},  {"12340012343", true},   // "00" in places 5 and 6: the short check
        {"50080312345", true},                           // a series without check digit
        {"15031234563", false}, {"12340012346", false}, {"00000000000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        open();
        const size_t before = requestsTo(kBankName);
        type(c.number);
        EXPECT_EQ(error(), c.valid ? "" : "ACCOUNT_NOT_VALID");
        // Read before settle(), so Next here rests on the digit check alone.
        EXPECT_EQ(nextEnabled(), c.valid) << "Next comes with a valid eleventh digit, before the answer";
        settle();
        step();
        EXPECT_EQ(requestsTo(kBankName), before + (c.valid ? 1 : 0));
        if (c.valid) {
            const auto sent = requestsAt(kBankName).back();
            EXPECT_EQ(decrypted(sent, "accountNumber"), c.number);
            EXPECT_EQ(member(sent, "checkBankAccountExists"), "false");
        }
    }
}

TEST_F(AccountNumberTest, LookupAnswersDecideNextAndTheBankName) {
    struct Case {
        const char* name;
        service::Reply reply;
        bool next;
        const char* bank;
        std::vector<std::string> alerts;
    };
    // Next and the bank name need both a good transport and code 9000. The unreadable body is
    // valid JSON but not an object, and it blocks Next without an alert.
    const Case cases[] = {
        {"found", service::Reply::json({{"errorCode", 9000}, {"bankName", "Fjordbanken"}}), true, "Fjordbanken", {}},
        {"refused", service::Reply::json({{"errorCode", 4021}}), false, "", {"ERROR_TEXT|ERROR_CODE_4021"}},
        // A failed transport is a failure even with a good body.
        {"http 500", service::Reply::json({{"errorCode", 9000}, {"bankName", "Fjordbanken"}}, 500), false, "",
         {"ERROR_TEXT|SERVER_PROCESSING_ERROR"}},
        {"unreadable", service::Reply{200, "[]"}, false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        service().setCannedReply(kBankName, c.reply);
        type(service::NewPerson::bankAccountNumber);
        step();
        EXPECT_EQ(nextEnabled(), c.next);
        EXPECT_EQ(screen->bankNameObject->bankName, c.bank);
        EXPECT_EQ(!screen->bankNameLabel->hidden, c.next);
        EXPECT_EQ(visibleAlerts(), c.alerts);
        // Clears the alerts before the next case reads them; the bound of three keeps a returning
        // alert from looping forever.
        for (int i = 0; i < 3 && driver.alert(); ++i) driver.answerAlert("OK_BUTTON_TEXT");
    }
}

TEST_F(AccountNumberTest, LateAnswerForAnEarlierNumberIsDropped) {
    open();
    service().setCannedReply(kBankName, service::Reply{200, R"({"errorCode": 9000, "bankName": "Old Bank"})", {}, 0.3});
    type(service::NewPerson::bankAccountNumber);
    // Waits only until the service has the lookup, so the backspace comes while the answer is
    // still on its way.
    ASSERT_TRUE(runMainUntil([this] { return service().requestCount() > 0 && requestsTo(kBankName) == 1; }));
    driver.backspace();
    settle();
    EXPECT_EQ(screen->pendingLookups(), 0);
    EXPECT_EQ(screen->bankNameObject->bankName, "");
    EXPECT_FALSE(nextEnabled());
    EXPECT_TRUE(screen->bankNameLabel->hidden);
    // Ten digits are left, so the last two deletes meet an empty field and must do nothing.
    driver.backspace(12);
    EXPECT_EQ(shown(), "");
}

TEST_F(AccountNumberTest, RegistrationAnswerOpensTheCardPage) {
    struct Case {
        const char* name;
        plat::Json answer;
        bool opens;
        std::vector<std::string> alerts;
        const char* line = "";  // the error line under the number
    };
    // The transaction id decides whether the page opens: a missing address still opens it, an
    // empty id does not. Code 4017 is told in the line under the number instead of an alert.
    const Case cases[] = {
        {"page", {{"errorCode", 9000}, {"terminalURL", "https://psp.example/page"}, {"pspTransactionId", "T1"}}, true, {}},
        {"no url", {{"errorCode", 9000}, {"pspTransactionId", "T1"}}, true, {}},
        {"no transaction", {{"errorCode", 9000}, {"terminalURL", "https://psp.example/page"}, {"pspTransactionId", ""}},
         false, {"ERROR_TEXT|Psp Connection error."}},
        {"refused", {{"errorCode", 4021}}, false, {"ERROR_TEXT|ERROR_CODE_4021"}},
        {"another person's account", {{"errorCode", 4017}}, false, {}, "ACCOUNT_HELD_BY_ANOTHER_TEXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        service().setCannedReply(kAddAccount, service::Reply::json(c.answer));
        type(service::NewPerson::bankAccountNumber);
        step();
        tap("next");
        step();
        EXPECT_EQ(decrypted(requestsAt(kAddAccount).back(), "bankAccountNumber"), service::NewPerson::bankAccountNumber);
        auto page = top<CardDetailsViewController>();
        EXPECT_EQ(bool(page), c.opens);
        if (page) {
            EXPECT_EQ(page->cardDetailScreenName, 0);
            EXPECT_EQ(page->strPspTransactionId, "T1");
            // For the row without an address this expects an empty string.
            EXPECT_EQ(page->strPspTransactUrlForPayment, c.answer.value("terminalURL", ""));
        }
        EXPECT_EQ(visibleAlerts(), c.alerts);
        EXPECT_EQ(error(), c.line);
        if (*c.line) {
            EXPECT_FALSE(screen->navigationItem.rightBarButtonItem()->enabled) << "this number goes no further";
        }
        for (int i = 0; i < 3 && driver.alert(); ++i) driver.answerAlert("OK_BUTTON_TEXT");
    }
}

}  // namespace
}  // namespace tovan::test
