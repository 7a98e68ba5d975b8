/*
 * Checks the limits a customer profile applies before a payment is sent or requested, and the
 * alert it raises when one is reached. The fixture first puts the profile inside its limits; a
 * case then moves one or a few values to a boundary, calls the check and compares the returned
 * flag with the alert on show. Alerts are found through the application's shared list, so an alert
 * must be closed before the next case or it would be taken for that case's own. A small delegate
 * records button presses, which shows which alerts report back to the asking screen and which do
 * not.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/Application.h"
#include "platform/ui/AlertView.h"
#include "shell/AppDelegate.h"
#include "tests/onboarding/ProfileFixture.h"

namespace tovan::test {
namespace {

// The amount screen as the send check's delegate.
struct AskingScreen : CustomerProfileAlertViewTagWithClickedButtonAtIndex {
    // Holds the alert's tag and the button index of each press, in the order they arrive.
    std::vector<std::pair<int64_t, int64_t>> presses;
    void alertViewTagWithClickedButtonAtIndex(int64_t tag, int64_t index) override { presses.emplace_back(tag, index); }
};

class LimitCheckTest : public ProfileReaderTest {
protected:
    void SetUp() override {
        ProfileReaderTest::SetUp();
        within();
    }

    // Every count and amount inside its limit: weekly 400 of 500 kroner, yearly 800 of 900.
    void within() {
        // The weekly and the yearly amounts both leave exactly 100 kroner. An amount over 100
        // would break both limits and the weekly one answers first, so a case that aims at the
        // yearly limit sets weeklySentAmount to 0.
        auto& p = *profile;
        p.isForcedBankIDAuthenticationRequired = false;
        p.isBankIDAuthenticated = false;
        p.dailySentTransactionCount = 0;
        p.maxDailySentTransactionCountLimit = "10";
        p.weeklySentTransactionCount = 0;
        p.maxWeeklySentTransactionCountLimit = "25";
        p.weeklySentAmount = 400;
        p.maxWeeklySendLimit = 500;
        p.yearlySentAmount = plat::Decimal::fromString("800");
        p.senderbankIDAmountLimit = "900";
        p.paymentCardStatus = std::string("100");
        p.dailyRequestPaymentCount = 0;
        p.dailyRequestPaymentCountLimit = 3;
        p.weeklyRequestPaymentCount = 0;
        p.weeklyRequestPaymentCountLimit = 5;
    }

    static std::shared_ptr<plat::ui::AlertView> shownAlert() {
        // Starts as null and is overwritten by each match, so the result is the last visible alert
        // view in the list, or null when there is none.
        std::shared_ptr<plat::ui::AlertView> shown;
        for (const auto& a : plat::ui::Application::sharedApplication().visibleAlerts()) {
            if (auto view = std::dynamic_pointer_cast<plat::ui::AlertView>(a); view && view->isVisible()) shown = view;
        }
        return shown;
    }
    // The loop ends only when a dismissal really takes the alert off the visible list, hence the
    // call without animation.
    static void closeAlerts() {
        while (auto alert = shownAlert()) alert->dismissWithClickedButtonIndexAnimated(0, false);
    }
};

TEST_F(LimitCheckTest, SendLadderWithEachBoundaryOnBothSides) {
    struct Case {
        const char* name;
        std::function<void(CustomerProfile&)> change;
        const char* amount;
        const char* alert;  // message key, "" when the payment may go on
    };
    // Lifts the yearly limit far above the amounts used, so that the weekly sum alone decides.
    auto bigYear = [](CustomerProfile& p) { p.senderbankIDAmountLimit = "1000000"; };
    // Limits are inclusive for amounts and exclusive for counts: 400 + 100 = 500 passes, while a
    // tenth payment already sent out of 10 refuses the next. A daily limit that is missing reads
    // as 0, so even 0 sent has reached it.
    const std::vector<Case> cases = {
        {"all within", nullptr, "50", ""},
        {"A1 forced BankID even for 0", [](CustomerProfile& p) { p.isForcedBankIDAuthenticationRequired = true; }, "0",
         "ALERT_REACHED_TRANSACTION_LIMIT_TEXT"},
        {"A2 daily count at its limit", [](CustomerProfile& p) { p.dailySentTransactionCount = 10; }, "1",
         "DAILY_SENT_COUNT_LIMIT_REACHED"},
        {"daily count one below", [](CustomerProfile& p) { p.dailySentTransactionCount = 9; }, "1", ""},
        {"A2 daily limit missing reads 0", [](CustomerProfile& p) { p.maxDailySentTransactionCountLimit = ""; }, "1",
         "DAILY_SENT_COUNT_LIMIT_REACHED"},
        {"A3 weekly count at its limit", [](CustomerProfile& p) { p.weeklySentTransactionCount = 25; }, "1",
         "WEEKLY_SENT_COUNT_LIMIT_REACHED"},
        {"weekly count one below", [](CustomerProfile& p) { p.weeklySentTransactionCount = 24; }, "1", ""},
        {"weekly amount reached exactly is within", nullptr, "100", ""},
        {"A5 weekly amount a hundredth over", nullptr, "100.01", "ADJUST_THE_AMOUNT"},
        {"A5 weekly amount over", nullptr, "100.50", "ADJUST_THE_AMOUNT"},
        {"A4 weekly amount used up", [](CustomerProfile& p) { p.weeklySentAmount = 500; }, "1", "WEEKLY_LIMIT_REACHED"},
        {"A5 sum a float would round down to the limit",
         [&](CustomerProfile& p) {
             bigYear(p);
             // 16777215 + 1.5 is 16777216.5, half a krone over. Beyond 16777216 a 32-bit float can
             // hold only even whole numbers, so the sum would become exactly the limit and pass;
             // the check has to add in decimals.
             p.weeklySentAmount = 16777215;
             p.maxWeeklySendLimit = 16777216;
         },
         "1.5", "ADJUST_THE_AMOUNT"},
        {"sum a float would round up past the limit",
         [&](CustomerProfile& p) {
             bigYear(p);
             // Here 16777215 + 1 equals the limit exactly, so the payment must go on.
             p.weeklySentAmount = 16777215;
             p.maxWeeklySendLimit = 16777216;
         },
         "1", ""},
        {"yearly limit reached exactly still checks the card",
         [](CustomerProfile& p) {
             // The yearly total becomes 800 + 100 = 900, which is still within. The refusal
             // therefore comes from the card status, proving that the ladder goes on past the
             // yearly step.
             p.weeklySentAmount = 0;
             p.paymentCardStatus = std::string("200");
         },
         "100", "ALERT_REACHED_SEND_LIMIT_TEXT"},
        {"A7 yearly a krone over without BankID", [](CustomerProfile& p) { p.weeklySentAmount = 0; }, "101",
         "YEARLY_LIMIT_REACHED_WITHOUT_BANKID"},
        {"A7 yearly a hundredth over", [](CustomerProfile& p) { p.weeklySentAmount = 0; }, "100.01",
         "YEARLY_LIMIT_REACHED_WITHOUT_BANKID"},
        {"A6 yearly over with BankID",
         [](CustomerProfile& p) {
             // 800 + 101 = 901 is over 900 either way; being authenticated only changes which
             // message is shown.
             p.weeklySentAmount = 0;
             p.isBankIDAuthenticated = true;
         },
         "101", "YEARLY_SENT_AMOUNT_LIMIT_REACHED"},
        {"yearly amount unknown counts as nothing sent",
         [](CustomerProfile& p) {
             // With no yearly amount the total is 0 + 100, well inside 900, so an absent value
             // does not block the payment. An unreadable yearly limit, in the next case, does.
             p.weeklySentAmount = 0;
             p.yearlySentAmount.reset();
         },
         "100", ""},
        {"yearly limit that is no number refuses", [](CustomerProfile& p) { p.senderbankIDAmountLimit = ""; }, "1",
         "YEARLY_LIMIT_REACHED_WITHOUT_BANKID"},
        {"A8 empty card status", [](CustomerProfile& p) { p.paymentCardStatus = std::string(); }, "1",
         "ALERT_REACHED_SEND_LIMIT_TEXT"},
        {"no card status passes", [](CustomerProfile& p) { p.paymentCardStatus.reset(); }, "1", ""},
        // An amount that is no positive decimal is never let through, whatever the limits.
        {"empty amount", nullptr, "", "AMOUNT_NOT_VALID"},
        {"amount 0", nullptr, "0", "AMOUNT_NOT_VALID"},
        {"amount 0.00", nullptr, "0.00", "AMOUNT_NOT_VALID"},
        {"negative amount", nullptr, "-5", "AMOUNT_NOT_VALID"},
        {"amount with a blank", nullptr, "1 000", "AMOUNT_NOT_VALID"},
        {"amount with trailing text", nullptr, "5kr", "AMOUNT_NOT_VALID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one profile, so the values changed by the case before are put back
        // first.
        within();
        // A null entry becomes an empty std::function, and calling that would throw.
        if (c.change) c.change(*profile);
        const bool allowed = profile->checkUserAmountValidationBeforMakePayment(c.amount);
        const auto alert = shownAlert();
        EXPECT_EQ(allowed, std::string(c.alert).empty());
        if (allowed) {
            EXPECT_FALSE(alert);
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message, c.alert);
        EXPECT_EQ(alert->tag, 100025);
        // The app delegate must hold this same alert object, not merely one with equal text.
        EXPECT_EQ(AppDelegate::sharedDelegate().sharedAlertView(), alert);
        // An alert left open would be found by shownAlert() in the next case and fail it if that
        // payment is allowed.
        closeAlerts();
    }
}

TEST_F(LimitCheckTest, BankIdAlertsOfferBothVariantsAndTellTheAskingScreen) {
    // Held by a unique_ptr so that the test can destroy the screen while an alert is still
    // showing.
    auto screen = std::make_unique<AskingScreen>();
    profile->setCallBackUserDetail(screen.get());
    // With the weekly amount cleared, 101 stays within 500 for the week and reaches the yearly
    // step, where 901 exceeds 900.
    profile->weeklySentAmount = 0;
    EXPECT_FALSE(profile->checkUserAmountValidationBeforMakePayment("101"));  // A7
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "SEND_LIMIT_REACHED_HEADING");
    EXPECT_EQ(alert->shownButtonTitles(),
              (std::vector<std::string>{"CANCEL_BUTTON_TEXT", "BANKID_MOBILE_SCREEN_TITLE", "BANKID_SCREEN_TITLE"}));
    // Index 2 is the third title in the list above, and the delegate must receive that index
    // together with the alert's tag.
    ASSERT_TRUE(alert->tapButtonAtIndex(2));
    EXPECT_EQ(screen->presses, (std::vector<std::pair<int64_t, int64_t>>{{100025, 2}}));
    EXPECT_FALSE(alert->isVisible());

    // A plain limit alert has one button; a screen that has gone is not called.
    profile->weeklySentAmount = 500;
    EXPECT_FALSE(profile->checkUserAmountValidationBeforMakePayment("1"));  // A4
    alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->shownButtonTitles(), std::vector<std::string>{"KEYPAD_OK_BUTTON_TEXT"});
    // The alert outlives the screen that asked for it. The tap below must still succeed without
    // calling the destroyed delegate.
    screen.reset();
    EXPECT_TRUE(alert->tapButtonAtIndex(0));
}

TEST_F(LimitCheckTest, RequestCheckStopsAtTheDailyThenTheWeeklyCount) {
    auto screen = std::make_unique<AskingScreen>();
    // A screen is registered on purpose, so that the empty press list at the end shows that it was
    // not told, rather than that nobody was listening.
    profile->setCallBackUserDetail(screen.get());
    struct Case {
        int64_t daily, dailyLimit, weekly, weeklyLimit;
        const char* alert;
    };
    // A count equal to its limit is refused, so 3 of 3 stops at the daily check and 5 of 5 at the
    // weekly one, reached because 2 of 3 passed. With zeros everywhere, 0 of 0 already counts as
    // reached.
    const Case cases[] = {
        {3, 3, 0, 5, "REQUEST_DAILY_LIMIT_REACHED_TEXT"},
        {2, 3, 5, 5, "REQUEST_WEEKLY_LIMIT_REACHED_TEXT"},
        {2, 3, 4, 5, ""},
        {0, 0, 0, 0, "REQUEST_DAILY_LIMIT_REACHED_TEXT"},  // no limits known yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        profile->dailyRequestPaymentCount = c.daily;
        profile->dailyRequestPaymentCountLimit = c.dailyLimit;
        profile->weeklyRequestPaymentCount = c.weekly;
        profile->weeklyRequestPaymentCountLimit = c.weeklyLimit;
        const bool allowed = profile->checkRequestPaymentLimits();
        EXPECT_EQ(allowed, std::string(c.alert).empty());
        auto alert = shownAlert();
        if (allowed) {
            EXPECT_FALSE(alert);
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, "ERROR_TEXT");
        EXPECT_EQ(alert->message, c.alert);
        EXPECT_EQ(alert->tag, 9090);
        EXPECT_EQ(alert->shownButtonTitles(), std::vector<std::string>{"OK_BUTTON_TEXT"});
        // The press also clears the alert, so the next case starts with none on show.
        EXPECT_TRUE(alert->tapButtonAtIndex(0));
        EXPECT_FALSE(alert->isVisible());
    }
    EXPECT_TRUE(screen->presses.empty()) << "request alerts tell no screen";
}

}  // namespace
}  // namespace tovan::test
