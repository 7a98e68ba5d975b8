#pragma once
#include <cstdint>
#include <string>

#include "platform/base/Types.h"

namespace tovan::service {

class LocalService;
class OperatorWorld;

// The limits the operator holds every person to, what each has used of them, and the limit
// members of the profile and limits answers.

// The demo user's use of the limits, near their edges: one more payment today, 500 kroner
// left this week, 1 000 kroner left this year, one more money request today.
inline constexpr int64_t kDemoDailySentCount = 9;
inline constexpr int64_t kDemoDailySentCountLimit = 10;
inline constexpr int64_t kDemoWeeklySentCount = 20;
inline constexpr int64_t kDemoWeeklySentCountLimit = 25;
inline constexpr int64_t kDemoWeeklySentAmount = 4500;
inline constexpr int64_t kDemoWeeklySentAmountLimit = 5000;
inline constexpr const char* kDemoYearlySentAmount = "24000.00";
inline constexpr const char* kDemoYearlySentAmountLimit = "25000.00";
inline constexpr int64_t kDemoDailyRequestCount = 4;
inline constexpr int64_t kDemoDailyRequestCountLimit = 5;
inline constexpr int64_t kDemoWeeklyRequestCount = 10;
inline constexpr int64_t kDemoWeeklyRequestCountLimit = 20;

// What a person has used of the limits (counts, and amounts in øre). startingUseOf: what they
// had used when the service started; what they send, ask for and receive while it runs counts
// on top, for them alone. The demo user starts near the edges
// (the kDemo values above, and 3 150.50 kroner received this year), the second demo person
// (OperatorWorld::undecidedInvoiceUser) a little way in, and everyone else at zero.
struct LimitUse {
    int64_t dailySent = 0;
    int64_t weeklySent = 0;
    int64_t dailyRequests = 0;
    int64_t weeklyRequests = 0;
    int64_t weeklySentOre = 0;
    int64_t yearlySentOre = 0;
    int64_t yearlyReceivedOre = 0;
};
LimitUse startingUseOf(OperatorWorld& world, const std::string& mobileNumber);
// What the person has used now: where they started, while it is still the day, week and year
// the service started in, plus what they have sent, asked for and received while the service
// runs (today, this week from Monday, this year), by the ledger's date (P2PLedger::now).
LimitUse limitUseOf(LocalService& service, const std::string& mobileNumber);

// The operator holds every person to the limits it answers them, as the app checks them before
// it sends: a payment goes while fewer than the day's and the week's count have been sent and
// it brings neither the week's nor the year's sum past its limit (reaching one is allowed); a
// money request goes while fewer than the day's and the week's count have been asked. The
// refusals, each with a reason in the phone's language (limitRefusalText):
inline constexpr int kDailyCountReached = 6003;   // payments, or money requests, today
inline constexpr int kWeeklyCountReached = 6004;  // the same this week
inline constexpr int kWeeklySumPassed = 6005;     // the payment would pass the week's sum
inline constexpr int kYearlySumPassed = 6006;     // the payment would pass the year's sum
// 0 when the payment (or, with request, the money request) of that many øre may go; else the
// refusal. raised: the person's limits are those with BankID.
int limitRefusal(const LimitUse& used, bool raised, bool request, int64_t ore);
// The refusal's reason; with what still goes this week (weekLeftOre, not below 0), the
// refusal of the week's sum names it.
std::string limitRefusalText(int code, bool raised, bool request, bool norwegian, int64_t weekLeftOre = -1);
// What may still be sent this week, in øre.
int64_t weekLeftOre(const LimitUse& used);

// Holds every payment and money request the ledger makes to the person's limits.
void holdToLimits(LocalService& service);

// The limit members of the profile answer: at its top level (with what still goes this week,
// "totalAvailableLimit"), and its "transactionViewDTO" (with the limits sentence in the
// phone's language).
plat::Json profileLimits(const LimitUse& used, bool raised);
plat::Json profileTransactionView(const LimitUse& used, bool raised, bool norwegian);
// The limits answer. raised: a limit raise lifted the person's limits.
plat::Json limitsAnswer(const LimitUse& used, bool raised);

}  // namespace tovan::service
