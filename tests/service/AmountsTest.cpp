// The service's writing of kroner and its rule of what a person's limits let through.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/ProfileRoutes.h"
#include "service/detail/Amounts.h"

namespace tovan::service {
namespace {

TEST(AmountsTest, KronerAreWrittenExactlyToTheEdgesOfSixtyFourBits) {
    struct Case {
        int64_t ore;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, "0.00"},
        {5, "0.05"},
        {123450, "1234.50"},
        {-1200, "-12.00"},
        {-1, "-0.01"},
        {std::numeric_limits<int64_t>::max(), "92233720368547758.07"},
        {std::numeric_limits<int64_t>::min(), "-92233720368547758.08"},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::kronerText(c.ore), c.text) << c.ore;
}

// The limits of the demo world: 10 payments a day and 25 a week, 5 000 kroner a week, 25 000
// kroner a year (100 000 with BankID), 5 money requests a day and 20 a week.
TEST(AmountsTest, APaymentOrRequestGoesOnlyWithinEveryLimit) {
    struct Case {
        const char* name;
        LimitUse used;
        bool raised;
        bool request;
        int64_t ore;
        int refusal;
    };
    const LimitUse fresh{};
    auto with = [](auto change) {
        LimitUse used{};
        change(used);
        return used;
    };
    const std::vector<Case> cases = {
        {"a first payment", fresh, false, false, 10000, 0},
        {"the tenth payment today", with([](LimitUse& u) { u.dailySent = 9; }), false, false, 100, 0},
        {"the eleventh payment today", with([](LimitUse& u) { u.dailySent = 10; }), false, false, 100,
         kDailyCountReached},
        {"the twenty-sixth payment this week", with([](LimitUse& u) { u.weeklySent = 25; }), false, false, 100,
         kWeeklyCountReached},
        {"reaching the week's sum exactly", with([](LimitUse& u) { u.weeklySentOre = 450000; }), false, false, 50000, 0},
        {"one øre past the week's sum", with([](LimitUse& u) { u.weeklySentOre = 450000; }), false, false, 50001,
         kWeeklySumPassed},
        {"reaching the year's sum exactly", with([](LimitUse& u) { u.yearlySentOre = 2400000; }), false, false, 100000,
         0},
        {"one øre past the year's sum", with([](LimitUse& u) { u.yearlySentOre = 2400000; }), false, false, 100001,
         kYearlySumPassed},
        {"past it, with the limit BankID raised", with([](LimitUse& u) { u.yearlySentOre = 2400000; }), true, false,
         100001, 0},
        {"one øre past the raised year's sum", with([](LimitUse& u) { u.yearlySentOre = 9999999; }), true, false, 2,
         kYearlySumPassed},
        {"the fifth request today", with([](LimitUse& u) { u.dailyRequests = 4; }), false, true, 100, 0},
        {"the sixth request today", with([](LimitUse& u) { u.dailyRequests = 5; }), false, true, 100,
         kDailyCountReached},
        {"the twenty-first request this week", with([](LimitUse& u) { u.weeklyRequests = 20; }), false, true, 100,
         kWeeklyCountReached},
        {"a request past every sum: sums bind payments", with([](LimitUse& u) { u.weeklySentOre = 500000; }), false,
         true, 100, 0},
    };
    for (const auto& c : cases) {
        const int refusal = limitRefusal(c.used, c.raised, c.request, c.ore);
        EXPECT_EQ(refusal, c.refusal) << c.name;
        if (refusal == 0) continue;
        // Every refusal says why, in both languages.
        for (const bool norwegian : {false, true})
            EXPECT_FALSE(limitRefusalText(refusal, c.raised, c.request, norwegian).empty()) << c.name;
    }
}

}  // namespace
}  // namespace tovan::service
