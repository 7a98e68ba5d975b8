// The amount screen: what the amount and message fields take, the Next checks and how the
// screen closes, against the local service.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "merchant/P2BMerchantInfo.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2BTransactionInfo.h"
#include "core/net/UtilsErrorText.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "shell/AppDelegate.h"
#include "tests/p2p/P2PFlowFixture.h"

namespace tovan::test {
namespace {

class AmountScreenTest : public P2PFlowTest {};

// A key the amount cannot take is refused and the line under it says why; the line stays while
// the person types on ("1,50" showing 150 must not pass unnoticed) and goes with a deletion. A
// nought leaves Next off with its own line, which goes once the amount is valid.
TEST_F(AmountScreenTest, AmountIsUpToSixDigitsKeptAsTyped) {
    struct Case {
        std::string typed;
        std::string shown;
        bool next;
        std::string line;  // the line under the amount, "" when hidden
    };
    const std::vector<Case> cases = {
        {"0", "0", false, "AMOUNT_NOT_VALID"},  // Next stays off, and the line says why
        {"00", "00", false, "AMOUNT_NOT_VALID"},
        {"05", "05", true, ""},                 // the line goes once the amount is valid
        {"123456", "123456", true, ""},
        {"1234567", "123456", true, "AMOUNT_MAX_DIGITS_TEXT"},  // the seventh digit is refused
        {"1a,. 2", "12", true, "AMOUNT_WHOLE_KRONER_TEXT"},    // letters, separators and blanks too
        {"12,50", "1250", true, "AMOUNT_WHOLE_KRONER_TEXT"},
    };
    auto amount = openSend(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Emptied as a person does, by deleting.
        if (const size_t typed = amount->txtAmount->text().size()) {
            ASSERT_TRUE(driver.backspace(int(typed)));
        }
        EXPECT_TRUE(amount->lblAmountHint->hidden);
        // From an attached keyboard, so that the screen's own rules meet letters and separators.
        ASSERT_TRUE(driver.typeOnHardwareKeyboard(c.typed)) << driver.lastError;
        EXPECT_EQ(amount->txtAmount->text(), c.shown);
        EXPECT_EQ(amount->navigationItem.rightBarButtonItem()->enabled, c.next);
        EXPECT_EQ(amount->lblAmountHint->hidden ? "" : amount->lblAmountHint->text(), c.line);
        if (c.next) {
            EXPECT_EQ(payment->transaction->strTransactionAmount, c.shown);
        }
    }
    EXPECT_FALSE(amount->txtAmount->canPerformActionWithSender("paste:", nullptr));
    // The on-screen number pad has no separator: "1,50" types nothing rather than 150.
    amount->txtAmount->setText("12");
    EXPECT_FALSE(driver.type("1,50"));
    EXPECT_EQ(driver.lastError.text(), "the number pad has no key \",\": nothing typed");
    EXPECT_EQ(amount->txtAmount->text(), "12");
    // Deleting is always possible; an invalid amount hides the fee and keeps the last valid one.
    plat::Clock::advance(InitiatePaymentViewController::kFeeDelay);
    quiet();
    EXPECT_FALSE(amount->lblFee->hidden);
    ASSERT_TRUE(driver.backspace(2));
    EXPECT_EQ(amount->txtAmount->text(), "");
    EXPECT_TRUE(amount->lblFee->hidden);
    EXPECT_FALSE(amount->navigationItem.rightBarButtonItem()->enabled);
    EXPECT_EQ(payment->transaction->strTransactionAmount, "1") << "the last valid amount";
}

TEST_F(AmountScreenTest, FeeThatAnswersAfterTheAmountWasClearedIsNotShown) {
    auto amount = openSend(3);
    ASSERT_TRUE(driver.type("300"));
    plat::Clock::advance(InitiatePaymentViewController::kFeeDelay);
    ASSERT_TRUE(driver.backspace(3));
    quiet();
    EXPECT_GE(requestsTo(kFee), 1u) << "the fee answered after the field was emptied";
    EXPECT_TRUE(amount->lblFee->hidden);
}

// The screen keeps its fee timer: a screen closed while the fee pause runs, by its own Cancel
// or by whoever presented the flow, is released and asks for no fee.
TEST_F(AmountScreenTest, ScreenClosedDuringTheFeePauseGoesAwayAndAsksNothing) {
    for (bool ownCancel : {true, false}) {
        SCOPED_TRACE(ownCancel ? "its Cancel" : "the presenter closes the flow");
        std::weak_ptr<InitiatePaymentViewController> weak;
        {
            auto amount = openSend(3);
            ASSERT_TRUE(amount);
            weak = amount;
            ASSERT_TRUE(driver.type("100"));
            ASSERT_TRUE(amount->feeTimer && amount->feeTimer->isValid());
        }
        if (ownCancel) {
            tap("CANCEL_BUTTON_TEXT");
        } else {
            flow->dismissViewControllerAnimatedCompletion(false);
        }
        flow.reset();
        plat::Clock::advance(InitiatePaymentViewController::kFeeDelay);
        quiet();
        EXPECT_EQ(requestsTo(kFee), 0u);
        EXPECT_TRUE(weak.expired()) << "something still holds the closed amount screen";
    }
}

TEST_F(AmountScreenTest, MessageTakesAtMost511UnitsAndOnlyAfterAValidAmount) {
    auto amount = openSend(3);
    EXPECT_FALSE(amount->textViewShouldBeginEditing(*amount->txtMessage)) << "no amount yet";
    ASSERT_TRUE(driver.type("50"));
    ASSERT_TRUE(amount->txtMessage->becomeFirstResponder());
    EXPECT_EQ(amount->keyboardMode, InitiatePaymentViewController::kKeyboardMessage);
    // 510 characters, then one of two UTF-16 units that would make 512: refused with the alert.
    amount->txtMessage->setText(std::string(510, 'a'));
    ASSERT_TRUE(driver.type("\xF0\x9F\x98\x80"));
    EXPECT_EQ(amount->txtMessage->text().size(), 510u);
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ALERT_TITLE_TEXT|MAX_LENGTH_OF_MESSAGE"});
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT"));
    ASSERT_TRUE(amount->txtMessage->becomeFirstResponder());
    ASSERT_TRUE(driver.type("b"));
    EXPECT_EQ(amount->txtMessage->text().size(), 511u);
    ASSERT_TRUE(driver.type("c"));
    EXPECT_EQ(amount->txtMessage->text().size(), 511u);
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT"));
}

// The page starts below the bars, and the message area, however high its text makes it, stays
// above the keyboard while the person writes.
TEST_F(AmountScreenTest, MessageAreaStaysAboveTheKeyboard) {
    auto amount = openSend(3);
    const auto inWindow = [&](const plat::ui::View& v) { return v.convertRectToView(v.bounds(), window.get()); };
    EXPECT_GE(inWindow(*amount->imgUser).minY(), 64) << "the picture lies below the bars";
    typeAmount("50");
    tap("message");
    const double keyboardTop = window->frame.size.height - plat::ui::Application::sharedApplication().keyboardHeight;
    for (const char* text : {"Kino", "Kino\nog middag\netterpå\nmed alle\nsammen"}) {
        SCOPED_TRACE(text);
        amount->txtMessage->setText("");
        ASSERT_TRUE(driver.type(text)) << driver.lastError;
        quiet();
        EXPECT_LE(inWindow(*amount->messageView).maxY(), keyboardTop);
    }
}

TEST_F(AmountScreenTest, BlockedCounterpartStopsNextBeforeAnyLimitCheck) {
    for (int64_t type : {3, 4}) {
        SCOPED_TRACE(type);
        auto blocked = per();
        blocked->profileStatus = "200";
        payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(type, blocked);
        auto amount = openAmountScreen(payment);
        typeAmount("100");
        const size_t fees = requestsTo(kFee);
        tap("NEXT_BUTTON_TEXT");
        EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ALERT_TITLE_TEXT|FRAUD_MESSAGE"});
        ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT"));
        quiet();
        EXPECT_TRUE(amount->txtAmount->isFirstResponder()) << "the keyboard is back for the amount";
        EXPECT_EQ(requestsTo(kFee), fees);
        EXPECT_EQ(flowTop(), amount);
        amount->disMissViewControllerForNewPaymnet(false);
        quiet();
    }
}

TEST_F(AmountScreenTest, SendLimitsAreExactDecimalAndKeepTheScreen) {
    // 4 500 of 5 000 kr sent this week: 500 goes, 501 does not.
    auto amount = openSend(3);
    typeAmount("501");
    tap("NEXT_BUTTON_TEXT");
    EXPECT_EQ(visibleAlerts().size(), 1u);
    EXPECT_EQ(flowTop(), amount);
    ASSERT_TRUE(driver.answerAlert(plat::ui::Application::sharedApplication().visibleAlerts().front()->shownButtonTitles().front()));
    quiet();
    // The alert gives the keyboard back to the amount: the person types the new amount.
    ASSERT_TRUE(amount->txtAmount->isFirstResponder());
    ASSERT_TRUE(driver.backspace(3)) << driver.lastError;
    typeAmount("500");
    tap("NEXT_BUTTON_TEXT");
    EXPECT_TRUE(flowTopAs<P2PProcessViewController>()) << driver.screenText();
}

// A preset amount that is no positive decimal (an accepted request or a settlement without
// one) stops at the send check with its alert: no fee is asked for and nothing is left
// covering the screen.
TEST_F(AmountScreenTest, APresetAmountThatIsNoPositiveDecimalStopsAtTheSendCheck) {
    for (const char* preset : {"", "0", "0.00", "-5"}) {
        SCOPED_TRACE(preset);
        payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(6, per());
        payment->transaction->strTransactionAmount = preset;
        auto amount = openAmountScreen(payment);
        const size_t fees = requestsTo(kFee);
        amount->nextButtonClick();
        quiet();
        EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|AMOUNT_NOT_VALID"});
        EXPECT_FALSE(windowCovered());
        EXPECT_EQ(requestsTo(kFee), fees);
        EXPECT_EQ(flowTop(), amount);
        ASSERT_TRUE(driver.answerAlert("KEYPAD_OK_BUTTON_TEXT"));
        amount->dismissViewControllerAnimatedCompletion(false);
        quiet();
    }
    // The fee request on the way to the next screen takes the overlay down when it has nothing
    // to ask for.
    payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(6, per());
    auto amount = openAmountScreen(payment);
    Utils::showActivityIndicatorMessage(true, "");
    ASSERT_TRUE(windowCovered());
    amount->fetchSurchargefeeForTransaction(true);
    quiet();
    EXPECT_FALSE(windowCovered());
}

// The demo world starts at 9 of 10 payments today; one payment made meanwhile is counted by
// the operator, so the next amount screen refuses the eleventh.
TEST_F(AmountScreenTest, APaymentMadeTodayCountsTowardsTheDailyLimit) {
    ASSERT_TRUE(service().world().ledger().sendMoney(service().world().user().mobileNumber, "41234567", "100.00",
                                                     "0.00", "", {"5001", {}, {}}, "", "S1"));
    auto amount = openSend(3);
    typeAmount("100");
    tap("NEXT_BUTTON_TEXT");
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"TRANSACTIONS_EXCEEDED|DAILY_SENT_COUNT_LIMIT_REACHED"});
    EXPECT_EQ(flowTop(), amount);
}

TEST_F(AmountScreenTest, TypesWithoutAFlowDoNothingOnNext) {
    for (int64_t type : {0, 10, 11, 15}) {
        SCOPED_TRACE(type);
        payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(type, per());
        auto amount = openAmountScreen(payment);
        amount->txtAmount->setText("100");
        amount->textFieldChangeValue();
        amount->nextButtonClick();
        quiet();
        EXPECT_EQ(flowTop(), amount);
        EXPECT_TRUE(visibleAlerts().empty());
        amount->dismissViewControllerAnimatedCompletion(false);
        quiet();
    }
}

// Cancel closes the flow; from a search screen the search closes too, and a flow that a push
// started goes home and forgets the pending payment.
TEST_F(AmountScreenTest, ClosingRulesByType) {
    struct Case {
        const char* name;
        int64_t personType;       // 0: a merchant payment
        int64_t merchantType;
        bool searchCloses;
        bool goesHome;
    };
    const std::vector<Case> cases = {
        {"contact search send", 1, 0, true, false},   {"contact search request", 2, 0, true, false},
        {"people tab send", 3, 0, false, false},      {"push accept", 6, 0, false, true},
        {"push tap", 11, 0, false, true},             {"merchant search", 0, 2, true, false},
        {"merchant request", 0, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto search = std::make_shared<plat::ui::ViewController>();
        auto searchFlow = std::make_shared<plat::ui::NavigationController>(search);
        topScreen()->presentViewControllerAnimatedCompletion(searchFlow, false);
        quiet();
        std::shared_ptr<InitiatePaymentViewController> amount;
        if (c.personType) {
            payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(c.personType, per());
            amount = openAmountScreen(payment, search);
        } else {
            auto merchant = std::make_shared<P2BMerchantInfo>();
            merchant->saleUnitName = "Tovan Kaffebar";
            auto bmo = std::make_shared<P2BTransactionBMO>();
            bmo->merchantTransactionType = c.merchantType;
            bmo->merchant = merchant;
            bmo->transaction = std::make_shared<P2BTransactionInfo>();
            amount = std::make_shared<InitiatePaymentViewController>();
            amount->setInitiateP2bTransaction(bmo);
            flow = std::make_shared<plat::ui::NavigationController>(amount);
            search->presentViewControllerAnimatedCompletion(flow, true);
            quiet();
        }
        ASSERT_TRUE(amount);
        AppDelegate::sharedDelegate().objExternalPaymentRequest = std::make_shared<P2BTransactionBMO>();
        int home = 0;
        auto token = plat::NotificationCenter::defaultCenter().addObserver(
            this, "gotoHome", [&home](const plat::Notification&) { ++home; });
        tap("CANCEL_BUTTON_TEXT");
        plat::NotificationCenter::defaultCenter().removeObserver(token);
        EXPECT_FALSE(flowShown());
        EXPECT_EQ(searchFlow->presentingViewController() == nullptr, c.searchCloses);
        EXPECT_EQ(home, c.goesHome ? 1 : 0);
        EXPECT_EQ(AppDelegate::sharedDelegate().objExternalPaymentRequest == nullptr, c.goesHome);
        AppDelegate::sharedDelegate().objExternalPaymentRequest = nullptr;
        if (searchFlow->presentingViewController()) {
            searchFlow->dismissViewControllerAnimatedCompletion(false);
            quiet();
        }
    }
}

}  // namespace
}  // namespace tovan::test
