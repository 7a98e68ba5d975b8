/*
 * Drives the screens opened from the profile's rows, for the account number, the e-mail address
 * and the balance, and checks three sides of each edit: what the screen shows, which requests
 * reached the local service and what the shared CustomerProfile holds afterwards. The screen tests
 * start from the profile with its data loaded, tap a row and then call the screen's own text field
 * and button handlers directly. One test leaves the screens out and talks to the service access
 * class alone. Request counts are the main proof that a refused input stayed on the phone.
 */
#include <gtest/gtest.h>

#include "core/crypto/UtilsCrypto.h"
#include "core/Localized.h"
#include "core/net/ProfileServiceAccess.h"
#include "platform/base/Device.h"
#include "platform/base/Localization.h"
#include "onboarding/ForGotPinViewController.h"
#include "profile/BalanceStatusTableViewCell.h"
#include "profile/BalanceViewController.h"
#include "profile/ChangeEmail_IdViewController.h"
#include "profile/MyProfileAccountViewController.h"
#include "service/world/OperatorWorld.h"
#include "tests/profile/ProfileScreenFixture.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan::test {
namespace {

// Counting the requests to this path shows whether a typed number was good enough to be looked up.
constexpr const char* kLookup = "bankAccount/getBankNameForAccount";
constexpr const char* kChange = "bankAccount/updateBankAccount";

// Adds the way from a profile row to its editor and two helpers for typing and for reading the
// Done button.
class ProfileEditorsTest : public ProfileScreenTest {
protected:
    // The screen from the profile's row, over the profile.
    template <class Screen>
    std::shared_ptr<Screen> openFromProfile(const char* row) {
        openProfile();
        tap(row);
        // A fatal failure in tap() leaves only tap(), so with a missing row the code still gets
        // here; the profile is then on top and the cast gives null.
        auto screen = std::dynamic_pointer_cast<Screen>(navigation()->topViewController());
        // Not an ASSERT, because gtest's fatal checks need a void function. Callers therefore
        // assert the returned pointer before they use it.
        EXPECT_TRUE(screen) << driver.screenText();
        return screen;
    }
    // Calls the field's delegate method with an empty range at the end of the text. No real text
    // field applies the edit, so the text the tests read afterwards is what the screen wrote
    // itself. An empty string takes the same path and counts as a backspace.
    void key(MyProfileAccountViewController& screen, const std::string& text) {
        screen.textFieldShouldChangeCharactersInRangeReplacementString(*screen.txtAccount,
                                                                       {screen.txtAccount->text().size(), 0}, text);
    }
    // Reads whichever screen is on top at that moment, and a screen without a right bar button
    // counts as not enabled.
    bool doneEnabled() {
        auto item = navigation()->topViewController()->navigationItem.rightBarButtonItem();
        return item && item->enabled;
    }
};

// Typing, deleting and pasting keep the 4.2.5 grouping; a twelfth digit and anything but
// digits are not taken; an invalid eleventh digit shows the error and sends nothing.
TEST_F(ProfileEditorsTest, AccountFieldGroupsDigitsAndLooksUpOnlyValidNumbers) {
    auto screen = openFromProfile<MyProfileAccountViewController>("Account_Number_Title");
    ASSERT_TRUE(screen);
    step();
    EXPECT_EQ(screen->txtAccount->text(), "1234.56.78903");
    // The screen already looked up the current account, so later counts are measured from this
    // one.
    const size_t arrival = requestsTo(kLookup);
    EXPECT_EQ(arrival, 1u) << "the current account's bank on arrival";
    screen->textFieldShouldClear(*screen->txtAccount);
    struct Case {
        std::vector<std::string> keys;  // "" is a backspace
        const char* shown;
        const char* line;  // the line under the field, "" when hidden
    };
    // Digits are regrouped after each key: 1503123 shows as 1503.12.3, and one backspace gives
    // 1503.12 with no dot left at the end. A refused key leaves the text alone and shows a line,
    // which the next good digit hides again. Only the last row reaches eleven digits, so it is the
    // only one that may cause a lookup.
    const Case cases[] = {
        {{"1", "5", "0", "3", "1"}, "1503.1", ""},
        {{"1", "5", "0", "3", "1", ""}, "1503", ""},
        {{"1", "5", "0", "3", "1", "2", "3", ""}, "1503.12", ""},
        {{"1", "5", "0", "3", "1", "2", "3", "", ""}, "1503.1", ""},
        {{"1503.12 345"}, "1503.12.345", ""},  // a number written in groups
        {{"1", "a"}, "1", "FIELD_DIGITS_ONLY_TEXT"},
        {{"1", "a", "5"}, "15", ""},
        {{"15031234562", "7"}, "1503.12.34562", "ACCOUNT_NUMBER_11_DIGITS_TEXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        screen->textFieldShouldClear(*screen->txtAccount);
        for (const auto& k : c.keys) key(*screen, k);
        EXPECT_EQ(screen->txtAccount->text(), c.shown);
        // A hidden label counts as empty whatever text it still holds, because only what the user
        // sees matters here.
        EXPECT_EQ(screen->lblError->hidden ? "" : screen->lblError->text(), std::string(c.line));
    }
    // Gives the lookup started by the last row its turn before the field is emptied.
    step();
    screen->textFieldShouldClear(*screen->txtAccount);
    // Differs from the valid number above only in its last digit, so length and grouping are right
    // and only the validity check can stop it.
    key(*screen, "15031234563");
    step();
    EXPECT_FALSE(screen->lblError->hidden) << "ERROR_ACCOUNTNUMBER_VALID";
    // The one extra lookup belongs to 15031234562 in the table; 15031234563 added none.
    EXPECT_EQ(requestsTo(kLookup), arrival + 1) << "only the valid number was looked up";
    EXPECT_FALSE(doneEnabled());
}

// Two lookups under way: only the answer for the digits shown counts, whichever comes last.
TEST_F(ProfileEditorsTest, AStaleLookupAnswerNeverDecidesDone) {
    auto screen = openFromProfile<MyProfileAccountViewController>("Account_Number_Title");
    ASSERT_TRUE(screen);
    step();
    // The free number's answer is slow; the taken number's comes at once.
    service().setRoute(kLookup, [](const service::Request& request) {
        const std::string account = request.decrypted.value("accountNumber", "");
        const bool taken = account == service::OperatorWorld::kTakenAccountNumber;
        service::Reply reply = service::Reply::json(
            {{"errorCode", "9000"}, {"bankName", "Nordlys Bank"}, {"checkBankAccountExists", taken ? "1" : "0"}});
        // Reverses the order of the answers: the number typed first is answered last, after the
        // field already shows the other one.
        if (!taken) reply.delaySeconds = 0.5;
        return reply;
    });
    screen->textFieldShouldClear(*screen->txtAccount);
    key(*screen, "15031234562");  // free, answered late
    screen->textFieldShouldClear(*screen->txtAccount);
    key(*screen, service::OperatorWorld::kTakenAccountNumber);
    // One lookup on arrival and one for each of the two typed numbers make three.
    waitFor([&] { return requestsTo(kLookup) >= 3; });
    step();
    // The digits and the result are checked as a pair, since a result is only worth something for
    // the number it was fetched for.
    EXPECT_EQ(screen->bankNameDigits, service::OperatorWorld::kTakenAccountNumber);
    EXPECT_TRUE(screen->bankNameResult->isAccountExist);
    EXPECT_FALSE(doneEnabled()) << "the late answer for the other number is dropped";
    // Not a grey Done alone: the line says whose the account is.
    EXPECT_FALSE(screen->lblError->hidden);
    EXPECT_EQ(screen->lblError->text(), "ACCOUNT_HELD_BY_ANOTHER_TEXT");
    // Called directly, past the disabled Done button, so that the screen's own refusal to save is
    // tested as well.
    screen->saveBtnAction();
    step();
    EXPECT_EQ(navigation()->topViewController(), screen) << "a taken account goes no further";
    EXPECT_FALSE(screen->lblError->hidden);
    EXPECT_EQ(screen->lblError->text(), "ACCOUNT_HELD_BY_ANOTHER_TEXT");

    // Offline the eleventh digit sends nothing and enables nothing.
    driver.setNetworkReachable(false);
    screen->textFieldShouldClear(*screen->txtAccount);
    // The route above calls this number free, so Done stays disabled for want of an answer and not
    // because the account is taken.
    key(*screen, "15031234562");
    driver.answerAlert("OK_BUTTON_TEXT");
    EXPECT_FALSE(doneEnabled());
    driver.setNetworkReachable(true);
}

// The service changes the payout account only on its own proof for the login.
TEST_F(ProfileEditorsTest, ServiceChangesTheAccountOnlyOnItsOwnProof) {
    // Needs a session but no screen: the requests go straight through ProfileServiceAccess, which
    // allows claims that the screens might not send.
    openSession();
    struct Case {
        const char* name;
        std::string bankIdStatus;
        std::string cardNumber;
        int code;
    };
    // The first row only claims a BankID status and names no card; the other two differ in the
    // last four card digits. The accepted change comes last, so the refusals are tested against
    // the unchanged account.
    const Case cases[] = {
        {"the app says BankID", "1", "", 1029},
        {"a wrong card", "", "457100******9999", 4044},
        {"the registered card", "", "457100******1234", 9000},
    };
    for (const auto& c : cases) {
        std::optional<std::string> answer;
        // An answer without a body is stored as an empty string, so the wait below ends for it
        // too.
        std::make_shared<ProfileServiceAccess>()->updateBankDetailsForTokenIDWithAccountNumberBankIDStatusCardIDMaskedCardNoCompletionBlock(
            Utils::getTokenID(), Utils::encryptData("15031234562"), c.bankIdStatus, "5001", c.cardNumber,
            [&answer](const auto&, const auto& body, const auto&) { answer = body.value_or(""); });
        waitFor([&] { return answer.has_value(); });
        EXPECT_EQ(plat::Json::parse(*answer).value("errorCode", 0), c.code) << c.name;
    }
    // Index 0 is the first row's request, the one that sent the status.
    EXPECT_EQ(member(requestsAt(kChange)[0], "isBankIdAuthenticated"), "1") << "the field stays on the wire";
    // Loads the profile again, so the number compared below comes from the service and not from
    // anything the change call left in memory.
    bool loaded = false;
    CustomerProfile::customerProfileShareInstance()->getUserdetailfromWebservice(
        [&loaded](const std::any&, int64_t, int64_t) { loaded = true; });
    waitFor([&] { return loaded; });
    EXPECT_EQ(CustomerProfile::customerProfileShareInstance()->accountNumber, "15031234562");
}

TEST_F(ProfileEditorsTest, EmailChangeComparesExactlyChecksLowerCaseAndSendsAsTyped) {
    auto screen = openFromProfile<ChangeEmail_IdViewController>("E-MAIL_LABEL");
    ASSERT_TRUE(screen);
    struct Case {
        const char* typed;
        bool done;
    };
    for (const Case c : {Case{"kari@example.no", false}, Case{"", false}, Case{"Kari@example.no", true}}) {
        screen->txtEmail->setText(c.typed);
        // The change handler is called by hand after setText, as it would be after typing.
        screen->textFieldDidChange();
        EXPECT_EQ(doneEnabled(), c.done) << c.typed;
    }
    screen->txtEmail->setText("not an address");
    screen->textFieldDidChange();
    // The return key is the way to send here. A malformed address ends in the error line and no
    // request goes out.
    screen->textFieldShouldReturn(*screen->txtEmail);
    EXPECT_FALSE(screen->lblError->hidden);
    EXPECT_EQ(requestsTo("profile/updateEmailAddress"), 0u);

    // All capitals must pass the address check and still reach the service and the reloaded
    // profile unchanged.
    screen->txtEmail->setText("KARI.NORDMANN@EXAMPLE.NO");
    screen->textFieldDidChange();
    EXPECT_FALSE(screen->textFieldShouldReturn(*screen->txtEmail)) << "no line break";
    step();
    ASSERT_EQ(requestsTo("profile/updateEmailAddress"), 1u);
    EXPECT_EQ(member(requestsAt("profile/updateEmailAddress")[0], "emailAddress"), "KARI.NORDMANN@EXAMPLE.NO");
    EXPECT_EQ(CustomerProfile::customerProfileShareInstance()->emailAddress, "KARI.NORDMANN@EXAMPLE.NO");
    EXPECT_TRUE(profileOn(*navigation())) << "back on the profile once the reload answered";
}

// Tests the fill calculation on its own first, then the row heights of the real screen.
TEST_F(ProfileEditorsTest, BalanceBarsFillAgainstTheirLimits) {
    using plat::Decimal;
    struct Case {
        std::optional<Decimal> amount, limit;
        double fill;
    };
    // The fill is amount divided by limit, kept between 0 and 1: 24000 / 25000 gives 0.96, 30000 /
    // 25000 stops at 1 and -5 / 100 at 0. With Decimal() as the limit, 10 fills the bar and
    // Decimal() leaves it empty. A missing amount or limit gives 0.
    const Case cases[] = {
        {Decimal::fromString("24000.00"), Decimal::fromString("25000.00"), 0.96},
        {Decimal::fromString("25000"), Decimal::fromString("25000"), 1},
        {Decimal::fromString("30000"), Decimal::fromString("25000"), 1},
        {Decimal(), Decimal::fromString("25000"), 0},
        {Decimal::fromString("10"), Decimal(), 1},
        {Decimal(), Decimal(), 0},
        {Decimal::fromString("-5"), Decimal::fromString("100"), 0},
        {std::nullopt, Decimal::fromString("100"), 0},
        {Decimal::fromString("5"), std::nullopt, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BalanceStatusTableViewCell::fillFor(c.amount, c.limit), c.fill, 1e-6)
            << (c.amount ? c.amount->toString() : "none") << " / " << (c.limit ? c.limit->toString() : "none");

    auto screen = openFromProfile<BalanceViewController>("BALANCE_VIEW_CONTROLLER_TITLE");
    ASSERT_TRUE(screen);
    step();
    EXPECT_FALSE(screen->statusTable->hidden);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(*screen->statusTable, {1, 0}), 45) << "no BankID yet";
    // Set in the shared profile without a reload: the heights are worked out from it at each call,
    // so the row and the section's footer collapse at once.
    CustomerProfile::customerProfileShareInstance()->isBankIDAuthenticated = true;
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(*screen->statusTable, {1, 0}), 0);
    EXPECT_EQ(screen->tableViewHeightForFooterInSection(*screen->statusTable, 1), 0);
}

// On a Norwegian phone the limits screen is Norwegian, the operator's limits sentence included
// (the app asks in the phone's languages), and it shows every figure a refusal names: today's
// and this week's payments and money requests and this week's sum, each against its limit, and
// what may be received before a limit raise. The refusal of an amount too high for the week says
// what still goes.
TEST_F(ProfileEditorsTest, TheLimitsScreenShowsWhatARefusalNamesInThePhonesLanguage) {
    // The other tests here match labels by their keys; this one needs the real texts.
    plat::Localization::setEchoKeys(false);
    // Must come before openFromProfile, which loads the profile and with it the operator's
    // sentence in these languages.
    plat::Device::setPreferredLanguages({"nb-NO", "en-US"});
    const std::string tables = std::string(TOVAN_SOURCE_DIR) + "/resources/strings/";
    plat::Localization::loadTable(tables + "en.json");
    plat::Localization::loadTable(tables + "nb.json");
    // The row now carries the translated title, so it is tapped by that. The temporary string
    // lives until the call returns, which keeps the pointer valid.
    auto screen = openFromProfile<BalanceViewController>(L("BALANCE_VIEW_CONTROLLER_TITLE").c_str());
    ASSERT_TRUE(screen);
    step();
    const std::string shown = driver.screenText();
    // Formats with the app's own helper, so the expected texts follow the same digit grouping as
    // the screen.
    auto kr = [](int64_t whole) { return Utils::convertCurrencyToLocaleWithoutFraction(plat::Decimal(whole)); };
    for (const std::string& text :
         {std::string("Betalinger i dag"), std::string("9 av 10"), std::string("Betalinger denne uken"),
          std::string("20 av 25"), std::string("Sendt denne uken"), kr(4500) + " av " + kr(5000) + " kr",
          std::string("Forespørsler i dag"), std::string("4 av 5"),
          std::string("Forespørsler denne uken"), std::string("10 av 20")})
        EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
    auto profile = CustomerProfile::customerProfileShareInstance();
    EXPECT_EQ(profile->transferLimitText.value_or(""), "Med BankID kan du sende inntil 100 000 kroner i året.")
        << "the operator's sentence, asked for in the phone's languages";
    auto received = std::dynamic_pointer_cast<BalanceStatusTableViewCell>(
        screen->statusTable->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->totalAmountLabel->text(), kr(25000) + " kr") << "before any limit raise";

    // 4500 of 5000 is already sent this week, which leaves 500, so 600 is too much. The payment
    // counts still have room, 9 of 10 today and 20 of 25 this week, so the amount is the reason
    // named.
    EXPECT_FALSE(profile->checkUserAmountValidationBeforMakePayment("600"));
    ASSERT_TRUE(driver.alert());
    EXPECT_EQ(driver.alert()->alertMessage(),
              "Beløpet er høyere enn det du fortsatt kan sende denne uken: " + kr(500) + " kr. Juster beløpet.");
}

}  // namespace
}  // namespace tovan::test
