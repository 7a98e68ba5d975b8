/*
 * Decides whether a payment or a payment request may go ahead under the customer's limits, and
 * shows an alert when it may not. The payment check goes from a required BankID through the counts
 * to the amount and the card status, and the first failing test ends it with one alert and false.
 * The request check compares two counts and ends the same way. Both show their alert through one
 * helper that tags it, and the tag decides whether a button press is handed on to
 * callBackUserDetail. The limits and the sums already sent are members, so they must be filled
 * before a check runs.
 */
#include <algorithm>
#include <string>

#include "core/Localized.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/LooseValue.h"
#include "shell/AppDelegate.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

// One refusal as text keys, which refuse() looks up with L() when the alert is shown.
// bankIdButtons adds the two BankID buttons beside the cancel button.
struct LimitAlert {
    const char* title;
    const char* message;
    const char* cancel;
    bool bankIdButtons;
};

constexpr LimitAlert kForcedBankId{"ALERT_REACHED_TRANSACTION_LIMIT_HEADING", "ALERT_REACHED_TRANSACTION_LIMIT_TEXT",
                                   "CANCEL_BUTTON_TEXT", true};                                                  // A1
constexpr LimitAlert kDailyCount{"TRANSACTIONS_EXCEEDED", "DAILY_SENT_COUNT_LIMIT_REACHED", "KEYPAD_OK_BUTTON_TEXT",
                                 false};                                                                         // A2
constexpr LimitAlert kWeeklyCount{"TRANSACTIONS_EXCEEDED", "WEEKLY_SENT_COUNT_LIMIT_REACHED",
                                  "KEYPAD_OK_BUTTON_TEXT", false};                                               // A3
constexpr LimitAlert kWeeklyUsedUp{"SEND_LIMIT_REACHED_HEADING", "WEEKLY_LIMIT_REACHED", "KEYPAD_OK_BUTTON_TEXT",
                                   false};                                                                       // A4
constexpr LimitAlert kAmountTooHigh{"AMOUNT_TOO_HIGH_TITLE_TEXT", "ADJUST_THE_AMOUNT", "KEYPAD_OK_BUTTON_TEXT",
                                    false};                                                                      // A5
constexpr LimitAlert kYearly{"SEND_LIMIT_REACHED_HEADING", "YEARLY_SENT_AMOUNT_LIMIT_REACHED",
                             "KEYPAD_OK_BUTTON_TEXT", false};                                                    // A6
constexpr LimitAlert kYearlyWithoutBankId{"SEND_LIMIT_REACHED_HEADING", "YEARLY_LIMIT_REACHED_WITHOUT_BANKID",
                                          "CANCEL_BUTTON_TEXT", true};                                           // A7
constexpr LimitAlert kNoAmount{"ERROR_TEXT", "AMOUNT_NOT_VALID", "KEYPAD_OK_BUTTON_TEXT", false};
constexpr LimitAlert kCardStatus{"ALERT_REACHED_SEND_LIMIT_HEADING", "ALERT_REACHED_SEND_LIMIT_TEXT",
                                 "CANCEL_BUTTON_TEXT", true};                                                    // A8

// Digits with at most one "." among them, as amounts are sent.
bool isPlainDecimal(const std::string& text) {
    // "12.50" counts 4 digits and 1 point and passes, as do "5." and ".5". An empty text, ".",
    // "1.2.3", "-5" and "1,50" all fail.
    size_t digits = 0, points = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++points;
        else return false;
    }
    return digits > 0 && points <= 1;
}

}  // namespace

bool CustomerProfile::checkUserAmountValidationBeforMakePayment(const std::string& amount) {
    // Shows the alert and returns false, so that a failing test can refuse in a single return.
    auto refuse = [this](const LimitAlert& alert) {
        std::optional<std::string> first, second;
        if (alert.bankIdButtons) {
            first = L("BANKID_MOBILE_SCREEN_TITLE");
            second = L("BANKID_SCREEN_TITLE");
        }
        // The amount too high for the week says what still goes.
        std::string message = L(alert.message);
        // Only a text that holds the place "%@" gets the sum: with a weekly limit of 3000 and 2600
        // sent it names 400. The max keeps it at 0 when more than the limit has been sent.
        if (auto at = message.find("%@"); at != std::string::npos)
            message.replace(at, 2, Utils::convertCurrencyToLocaleWithoutFraction(
                                       plat::Decimal(std::max<int64_t>(0, maxWeeklySendLimit - weeklySentAmount))));
        showAlertWithAlertMessageWithCancelbuttonWithFirstButtonWithSecondButtonWithTag(
            L(alert.title), message, L(alert.cancel), first, second, kSendLimitAlertTag);
        return false;
    };
    // While BankID is required, neither the counts nor the amount are looked at.
    if (isForcedBankIDAuthenticationRequired) return refuse(kForcedBankId);
    // The count holds payments already sent, so reaching the limit refuses the next one: with a
    // limit of 5 and 5 sent, a sixth is stopped.
    if (dailySentTransactionCount >= plat::loose::integerValue(maxDailySentTransactionCountLimit)) {
        return refuse(kDailyCount);
    }
    if (weeklySentTransactionCount >= plat::loose::integerValue(maxWeeklySentTransactionCountLimit)) {
        return refuse(kWeeklyCount);
    }
    // An amount that is no positive decimal would pass every limit below (an empty text reads
    // as not-a-number, which sorts below every limit) and be sent as it stands.
    if (!isPlainDecimal(amount)) return refuse(kNoAmount);
    const plat::Decimal value = plat::Decimal::fromString(amount);
    // "0" and "0.00" pass the text test above and are refused here.
    if (!(value > plat::Decimal(0))) return refuse(kNoAmount);
    // Reaching a limit exactly is within it; the later tests still run.
    const plat::Decimal weekly = value.adding(plat::Decimal(weeklySentAmount));
    if (weekly > plat::Decimal(maxWeeklySendLimit)) {
        // With a weekly limit of 3000, 3000 already sent gives kWeeklyUsedUp for whatever amount
        // is asked. With 2600 sent, an amount of 500 makes 3100 and gives kAmountTooHigh.
        return refuse(weeklySentAmount == maxWeeklySendLimit ? kWeeklyUsedUp : kAmountTooHigh);
    }
    // A limit text that is no number refuses rather than lets anything through.
    const plat::Decimal yearly = value.adding(yearlySentAmount.value_or(plat::Decimal()));
    const plat::Decimal yearlyLimit = plat::Decimal::fromString(senderbankIDAmountLimit);
    // The alert for a customer without BankID offers the two BankID buttons; the other one has
    // just its OK.
    if (yearly > yearlyLimit) return refuse(isBankIDAuthenticated ? kYearly : kYearlyWithoutBankId);
    // A missing card status passes; one that is present passes only as "100".
    if (!paymentCardStatus || *paymentCardStatus == "100") return true;
    return refuse(kCardStatus);
}

bool CustomerProfile::checkRequestPaymentLimits(const std::any&) {
    const char* message = nullptr;
    // The day is tested first, so when both counts are used up the daily text is shown. The
    // argument plays no part.
    if (dailyRequestPaymentCount >= dailyRequestPaymentCountLimit) {
        message = "REQUEST_DAILY_LIMIT_REACHED_TEXT";
    } else if (weeklyRequestPaymentCount >= weeklyRequestPaymentCountLimit) {
        message = "REQUEST_WEEKLY_LIMIT_REACHED_TEXT";
    } else {
        return true;
    }
    // This tag makes alertViewClickedButtonAtIndex return at once, so a press on this alert is not
    // passed on.
    showAlertWithAlertMessageWithCancelbuttonWithFirstButtonWithSecondButtonWithTag(
        L("ERROR_TEXT"), L(message), L("OK_BUTTON_TEXT"), std::nullopt, std::nullopt, kRequestLimitAlertTag);
    return false;
}

std::shared_ptr<plat::ui::AlertView>
CustomerProfile::showAlertWithAlertMessageWithCancelbuttonWithFirstButtonWithSecondButtonWithTag(
    const std::string& title, const std::string& message, const std::string& cancel,
    const std::optional<std::string>& first, const std::optional<std::string>& second, int64_t tag) {
    std::vector<std::string> others;
    // An absent title adds no button, and the order here is the order of the buttons after cancel.
    if (first) others.push_back(*first);
    if (second) others.push_back(*second);
    auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        alertTitleOrDefault(title), message, this, cancel, std::move(others));
    // Set before the alert is shown, because the click handler tells the alerts apart by the tag
    // alone.
    alert->tag = tag;
    AppDelegate::sharedDelegate().setSharedAlertView(alert);
    alert->show();
    return alert;
}

void CustomerProfile::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    if (alertView.tag != kSendLimitAlertTag) return;
    alertView.dismissWithClickedButtonIndexAnimated(buttonIndex, true);
    // When callBackUserDetail does not offer this interface, the press just closes the alert.
    if (auto* delegate = callBackUserDetail.as<CustomerProfileAlertViewTagWithClickedButtonAtIndex>()) {
        delegate->alertViewTagWithClickedButtonAtIndex(kSendLimitAlertTag, buttonIndex);
    }
}

}  // namespace tovan
