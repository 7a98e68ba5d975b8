// The service's writing of kroner and its rule of what a person's limits let through.
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Device.h"
#include "service/world/Limits.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "service/world/detail/Amounts.h"
#include "tests/support/TovanTest.h"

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

// The refusal of the week's sum says what still goes, as the phone writes kroner; without the
// figure it says the rest alone.
TEST(AmountsTest, TheWeeksRefusalSaysWhatStillGoes) {
    LimitUse used;
    used.weeklySentOre = 450050;
    EXPECT_EQ(weekLeftOre(used), 49950);
    used.weeklySentOre = 600000;
    EXPECT_EQ(weekLeftOre(used), 0) << "never below nothing";
    const std::pair<int64_t, const char*> cases[] = {{49950, "499,50 kr"}, {0, "0,00 kr"}, {123456789, "1 234 567,89 kr"}};
    for (const auto& [ore, shown] : cases) {
        for (const bool norwegian : {false, true})
            EXPECT_NE(limitRefusalText(kWeeklySumPassed, false, false, norwegian, ore).find(shown), std::string::npos)
                << ore << (norwegian ? " nb" : " en");
    }
    EXPECT_EQ(limitRefusalText(kWeeklySumPassed, false, false, false).find(" kr"), std::string::npos);
}

class LimitDaysTest : public test::TovanTest {};

// The demo user's use of the limits is that of the day, week and year the service started in:
// a new day starts the day's counts at zero, a new week the week's, a new year the year's. What
// is paid counts in the day it was paid. What may be received follows the limit raise.
TEST_F(LimitDaysTest, TheDemoUseBelongsToTheDayTheServiceStartedIn) {
    using std::chrono::hours;
    // Wednesday 17 June 2026 at noon: in the middle of a week and of the year.
    const auto wednesday = std::chrono::system_clock::from_time_t(1781697600);
    plat::Device::setCurrentDate(wednesday);
    LocalService service;
    const std::string kari = service.world().user().mobileNumber;
    struct Case {
        const char* when;
        int days;
        int64_t dailySent, weeklySent, yearlySentOre;
    };
    const Case cases[] = {
        {"the day it started", 0, kDemoDailySentCount, kDemoWeeklySentCount, 2400000},
        {"the next day", 1, 0, kDemoWeeklySentCount, 2400000},
        {"the next week", 7, 0, 0, 2400000},
        {"the next year", 230, 0, 0, 0},
    };
    for (const auto& c : cases) {
        plat::Device::setCurrentDate(wednesday + hours(24 * c.days));
        const LimitUse used = limitUseOf(service, kari);
        EXPECT_EQ(used.dailySent, c.dailySent) << c.when;
        EXPECT_EQ(used.weeklySent, c.weeklySent) << c.when;
        EXPECT_EQ(used.yearlySentOre, c.yearlySentOre) << c.when;
    }
    // A payment counts in its own day and no longer on the next.
    ASSERT_TRUE(service.world().ledger().sendMoney(kari, "41234567", "100.00", "0.00", "", {"5001", {}, {}}, "", ""));
    EXPECT_EQ(limitUseOf(service, kari).dailySent, 1);
    plat::Device::setCurrentDate(plat::Device::currentDate() + hours(24));
    EXPECT_EQ(limitUseOf(service, kari).dailySent, 0);
    plat::Device::setCurrentDate(std::nullopt);

    for (const bool raised : {false, true}) {
        const char* received = raised ? "100000.00" : "25000.00";
        EXPECT_EQ(limitsAnswer({}, raised).value("receiverBankIdAmountLimit", ""), received);
        EXPECT_EQ(profileLimits({}, raised).value("receiverbankIDAmountLimit", ""), received);
        EXPECT_EQ(profileTransactionView({}, raised, false).value("yearlyReceivedAmountLimit", ""), received);
    }
}

}  // namespace
}  // namespace tovan::service
