/*
 * Measures what a person has sent, asked for and received against the operator's limits, and turns
 * the result into refusals and answer members. limitUseOf adds what the ledger recorded since the
 * start of the day, week and year to a starting use that lapses with those periods. The resulting
 * LimitUse goes to limitRefusal, which decides, and to the JSON builders, which report, so both
 * work from the same figures. holdToLimits ties the decision to the ledger and has to be called
 * before the ledger consults any limit. Sums are counted in øre, while most limits are written in
 * kroner.
 */
#include "service/world/Limits.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "service/world/detail/Amounts.h"

namespace tovan::service {

using detail::kronerText;

namespace {

// Kept as text because the answers send them just as they stand. The sent limit is also parsed
// back to øre in limitRefusal, so it has to stay an amount in kroner that paymentOre can read.
constexpr const char* kSentAmountLimitWithBankId = "100000.00";
constexpr const char* kReceivedAmountLimitWithBankId = "100000.00";
constexpr const char* kReceivedAmountLimit = "25000.00";

// What a person may receive in a year: 25 000 kroner, 100 000 once a limit raise lifted it, as
// the profile's limits without and with BankID say.
const char* receivedLimit(bool raised) { return raised ? kReceivedAmountLimitWithBankId : kReceivedAmountLimit; }

// The counts every answer shares; the two answers spell the BankID amount limits differently.
plat::Json counts(const LimitUse& used) {
    // The numbers go out as decimal text, not as JSON numbers. The limits on sent counts are added
    // by sentAmounts instead, so profileLimits, which merges these members alone, answers without
    // them.
    return {{"dailyRequestPaymentCountLimit", std::to_string(kDemoDailyRequestCountLimit)},
            {"weeklyRequestPaymentCountLimit", std::to_string(kDemoWeeklyRequestCountLimit)},
            {"dailyRequestPaymentCount", std::to_string(used.dailyRequests)},
            {"weeklyRequestPaymentCount", std::to_string(used.weeklyRequests)},
            {"dailySentTransactionCount", std::to_string(used.dailySent)},
            {"weeklySentTransactionCount", std::to_string(used.weeklySent)}};
}

// 450000 øre goes out as "4500", while 450050 øre does not divide by 100 and goes through
// kronerText with its øre.
plat::Json sentAmounts(const LimitUse& used) {
    // Whole kroner as the demo world has always answered it, with øre only when there are some.
    const std::string weekly = used.weeklySentOre % 100 == 0 ? std::to_string(used.weeklySentOre / 100)
                                                             : kronerText(used.weeklySentOre);
    return {{"sentYearlyAmount", kronerText(used.yearlySentOre)},
            {"receivedYearlyAmount", kronerText(used.yearlyReceivedOre)},
            {"sentWeeklyAmount", weekly},
            {"weeklySentAmountLimit", std::to_string(kDemoWeeklySentAmountLimit)},
            {"dailySentTransactionCountLimit", std::to_string(kDemoDailySentCountLimit)},
            {"weeklySentTransactionCountLimit", std::to_string(kDemoWeeklySentCountLimit)}};
}

// Kroner as the phone shows them in either language: thousands apart, øre after a comma
// ("4 500,00").
std::string spokenKroner(int64_t ore) {
    std::string whole = std::to_string(ore / 100);
    // Goes from the right, so an inserted space does not shift the places still to come: "1234567"
    // becomes "1234 567", then "1 234 567". Three digits or fewer get no space.
    for (size_t at = whole.size(); at > 3; at -= 3) whole.insert(at - 3, " ");
    // Below ten the øre need a leading zero: 450005 øre gives 5 here and ends as "4 500,05".
    const int64_t cents = ore % 100;
    return whole + (cents < 10 ? ",0" : ",") + std::to_string(cents);
}

}  // namespace

// The limit is in kroner and the use in øre, hence the factor 100: 500000 less the demo user's
// starting 450000 leaves 50000 øre, or 500 kroner. The floor at 0 keeps a use past the limit from
// showing as a negative amount.
int64_t weekLeftOre(const LimitUse& used) {
    return std::max<int64_t>(0, kDemoWeeklySentAmountLimit * 100 - used.weeklySentOre);
}

LimitUse startingUseOf(OperatorWorld& world, const std::string& mobileNumber) {
    // Only the demo persons' own profiles start part-way in: one registered anew on their number
    // starts at zero.
    const auto profile = world.ledger().personByNumber(mobileNumber);
    // The number alone is not enough, since it can be deleted and registered again; the profile
    // the ledger now has under it decides.
    if (!profile || !P2PLedger::isDemoProfile(profile->profileId)) return {};
    // The values follow the order of LimitUse's fields: four counts, then three sums in øre. atoll
    // stops at the decimal point, so "24000.00" gives 24000 and, times 100, 2400000 øre; øre
    // written into that constant would be lost.
    if (mobileNumber == world.user().mobileNumber)
        return {kDemoDailySentCount,          kDemoWeeklySentCount, kDemoDailyRequestCount, kDemoWeeklyRequestCount,
                kDemoWeeklySentAmount * 100, std::atoll(kDemoYearlySentAmount) * 100, 315050};
    // Two payments today and six this week, one and three money requests, then 1 250 kroner sent
    // this week, 8 400 sent this year and 2 000 received this year.
    if (mobileNumber == OperatorWorld::undecidedInvoiceUser().mobileNumber)
        return {2, 6, 1, 3, 125000, 840000, 200000};
    return {};
}

LimitUse limitUseOf(LocalService& service, const std::string& mobileNumber) {
    const std::time_t now = P2PLedger::now();
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    // Lets mktime work out whether summer time applies on each date. The copies below inherit
    // this, which matters for 1 January when today falls in summer time.
    day.tm_isdst = -1;
    std::tm week = day;
    // tm_wday counts from Sunday as 0, so Monday steps back 0 days, Wednesday 2 and Sunday 6. The
    // day of the month may drop to zero or below; mktime then carries it into the month before.
    week.tm_mday -= (day.tm_wday + 6) % 7;  // back to Monday
    std::tm year = day;
    year.tm_mon = 0;
    year.tm_mday = 1;
    const std::time_t today = std::mktime(&day), thisWeek = std::mktime(&week), thisYear = std::mktime(&year);
    const P2PLedger& ledger = service.world().ledger();
    // What the person had used when the service started belongs to that day, week and year.
    LimitUse start = startingUseOf(service.world(), mobileNumber);
    // Each period lapses by itself. When the service started on a Sunday and it is now the Monday
    // after, the day's and the week's starting figures go while the year's stay; in a week across
    // New Year the year's can go while the week's stay.
    if (ledger.startedAt() < today) start.dailySent = start.dailyRequests = 0;
    if (ledger.startedAt() < thisWeek) start.weeklySent = start.weeklyRequests = start.weeklySentOre = 0;
    if (ledger.startedAt() < thisYear) start.yearlySentOre = start.yearlyReceivedOre = 0;
    LimitUse used;
    // Type "200" stands for payments and "300" for money requests, the same split holdToLimits
    // makes.
    used.dailySent = start.dailySent + ledger.madeSince(mobileNumber, "200", today).count;
    const auto weekSent = ledger.madeSince(mobileNumber, "200", thisWeek);
    used.weeklySent = start.weeklySent + weekSent.count;
    used.weeklySentOre = start.weeklySentOre + weekSent.ore;
    used.yearlySentOre = start.yearlySentOre + ledger.madeSince(mobileNumber, "200", thisYear).ore;
    // Reported in the answers, but limitRefusal does not look at it: receiving is not refused
    // here.
    used.yearlyReceivedOre = start.yearlyReceivedOre + ledger.receivedSince(mobileNumber, thisYear).ore;
    used.dailyRequests = start.dailyRequests + ledger.madeSince(mobileNumber, "300", today).count;
    used.weeklyRequests = start.weeklyRequests + ledger.madeSince(mobileNumber, "300", thisWeek).count;
    return used;
}

// The tests run from the day's count to the year's sum and the first one hit is the answer, so a
// payment that breaks several limits gets the earliest code. A money request is held to counts
// alone; its amount and raised play no part.
int limitRefusal(const LimitUse& used, bool raised, bool request, int64_t ore) {
    if (request) {
        if (used.dailyRequests >= kDemoDailyRequestCountLimit) return kDailyCountReached;
        if (used.weeklyRequests >= kDemoWeeklyRequestCountLimit) return kWeeklyCountReached;
        return 0;
    }
    if (used.dailySent >= kDemoDailySentCountLimit) return kDailyCountReached;
    if (used.weeklySent >= kDemoWeeklySentCountLimit) return kWeeklyCountReached;
    // Landing exactly on the limit is allowed: with 450000 øre sent, a payment of 50000 reaches
    // 500000 and goes, while 50001 is refused.
    if (used.weeklySentOre + ore > kDemoWeeklySentAmountLimit * 100) return kWeeklySumPassed;
    const char* yearly = raised ? kSentAmountLimitWithBankId : kDemoYearlySentAmountLimit;
    // A limit that cannot be read counts as 0, which refuses the payment instead of letting it
    // through unlimited.
    if (used.yearlySentOre + ore > detail::paymentOre(yearly, detail::AmountIn::Kroner).value_or(0))
        return kYearlySumPassed;
    return 0;
}

std::string limitRefusalText(int code, bool raised, bool request, bool norwegian, int64_t weekLeftOre) {
    switch (code) {
        case kDailyCountReached:
        case kWeeklyCountReached: {
            const bool today = code == kDailyCountReached;
            if (request)
                return norwegian ? std::string("Du har bedt om penger så mange ganger ") + (today ? "i dag" : "denne uken") +
                                       " som grensen din tillater."
                                 : std::string("You have asked for money as many times ") + (today ? "today" : "this week") +
                                       " as your limit allows.";
            return norwegian ? std::string("Du har sendt så mange betalinger ") + (today ? "i dag" : "denne uken") +
                                   " som grensen din tillater."
                             : std::string("You have sent as many payments ") + (today ? "today" : "this week") +
                                   " as your limit allows.";
        }
        case kWeeklySumPassed:
            // The default of -1 means the caller gave no figure, and the sentence leaves it out.
            // Zero is a real figure and is spoken as "0,00".
            if (weekLeftOre >= 0)
                return norwegian ? "Med denne betalingen sender du mer enn grensen din for denne uken: du kan fortsatt sende " +
                                       spokenKroner(weekLeftOre) + " kr. Velg et lavere beløp."
                                 : "This payment would take you past what you may send this week: you can still send " +
                                       spokenKroner(weekLeftOre) + " kr. Choose a lower amount.";
            return norwegian ? "Med denne betalingen sender du mer enn grensen din for denne uken. Velg et lavere beløp."
                             : "This payment would take you past what you may send this week. Choose a lower amount.";
        case kYearlySumPassed:
            // Someone already on the BankID limits has nothing left to raise, so the advice to do
            // so is left out.
            if (raised)
                return norwegian ? "Med denne betalingen sender du mer enn grensen din for i år."
                                 : "This payment would take you past what you may send this year.";
            return norwegian ? "Med denne betalingen sender du mer enn grensen din for i år. Øk grensen med BankID for å "
                               "sende mer."
                             : "This payment would take you past what you may send this year. Raise your limit with "
                               "BankID to send more.";
        default:
            // Any other code, 0 for no refusal included, has no text.
            return {};
    }
}

void holdToLimits(LocalService& service) {
    LocalService* owner = &service;
    // The use is worked out afresh for each question, so a payment just recorded counts against
    // the next. The callback reads the same ledger that calls it, and it holds a plain pointer, so
    // the service must outlive it.
    service.world().ledger().setAllowance([owner](const std::string& from, const std::string& type, int64_t ore) {
        return limitRefusal(limitUseOf(*owner, from), owner->world().hasRaisedLimits(from), type == "300", ore);
    });
}

plat::Json profileLimits(const LimitUse& used, bool raised) {
    // What still goes this week.
    plat::Json limits = {{"totalAvailableLimit", kronerText(weekLeftOre(used))},
                         {"receiverbankIDAmountLimit", receivedLimit(raised)},
                         {"senderbankIDAmountLimit", raised ? kSentAmountLimitWithBankId : kDemoYearlySentAmountLimit}};
    limits.update(counts(used));
    return limits;
}

plat::Json profileTransactionView(const LimitUse& used, bool raised, bool norwegian) {
    // The figures with and without BankID are both sent whatever raised says; the two yearly
    // limits after them carry the one that applies to this person.
    plat::Json view = {{"forcedBankIDAuthenticationRequired", "false"},
                       {"maxReceivedAmountWithBankId", kReceivedAmountLimitWithBankId},
                       {"maxReceivedAmountWithoutBankId", kReceivedAmountLimit},
                       {"maxSentAmountWithBankId", kSentAmountLimitWithBankId},
                       {"maxSentAmountWithoutBankId", kDemoYearlySentAmountLimit},
                       {"yearlyReceivedAmountLimit", receivedLimit(raised)},
                       {"yearlySentAmountLimit", raised ? kSentAmountLimitWithBankId : kDemoYearlySentAmountLimit},
                       {"transferLimitText", norwegian ? "Med BankID kan du sende inntil 100 000 kroner i året."
                                                       : "With BankID you can send up to 100 000 kroner a year."}};
    view.update(sentAmounts(used));
    return view;
}

// A person whose limits a limit raise lifted sends up to the limit with BankID.
plat::Json limitsAnswer(const LimitUse& used, bool raised) {
    plat::Json reply = counts(used);
    reply.update(sentAmounts(used));
    reply["receiverBankIdAmountLimit"] = receivedLimit(raised);
    reply["senderBankIdAmountLimit"] = raised ? kSentAmountLimitWithBankId : kDemoYearlySentAmountLimit;
    // Follows the limit raise alone, and is sent as text like the other members.
    reply["isBankIdAuthenticated"] = raised ? "true" : "false";
    return reply;
}

}  // namespace tovan::service
