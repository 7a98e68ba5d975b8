/*
 * Pins down the exact text, instants and counts that the number, date, calendar, regex and
 * letter-case helpers return. Expected values are literal strings or seconds since 1970, so a
 * change in locale data, rounding or zone handling shows as a plain mismatch. Parsers are checked
 * from both sides: accepted text gives a value, and text that fits only in part gives nullopt. The
 * tests are independent of one another except for the device time zone, which one of them changes
 * and puts back.
 */
#include <gtest/gtest.h>

#include "platform/base/Device.h"
#include "platform/base/Exception.h"
#include "platform/base/Formatters.h"

namespace {

using plat::Date;
using plat::Decimal;

// The no-break space, U+00A0. It looks like an ordinary space in a failure message but compares
// unequal to one.
constexpr const char* kNbsp = "\u00A0";

Date at(int64_t secondsSince1970) { return Date(std::chrono::seconds(secondsSince1970)); }

TEST(NumberFormatter, NorwegianGroupsWithNoBreakSpaceAndUsesComma) {
    plat::NumberFormatter nb("nb_NO");
    EXPECT_EQ(nb.groupingSeparator(), kNbsp);
    EXPECT_EQ(nb.decimalSeparator(), ",");
    EXPECT_EQ(nb.maximumFractionDigits(), 3);
    // The minimum pads and the maximum of 3 still applies: 1234.5 becomes 234,50 at its end, while
    // 1234567.125 keeps its three digits.
    nb.setMinimumFractionDigits(2);
    EXPECT_EQ(nb.format(Decimal::fromString("1234.5")), std::string("1") + kNbsp + "234,50");
    EXPECT_EQ(nb.format(Decimal::fromString("1234567.125")), std::string("1") + kNbsp + "234" + kNbsp + "567,125");
    EXPECT_EQ(nb.format(Decimal::notANumber()), "NaN");
}

TEST(NumberFormatter, RoundsTheExactDecimalWithTheChosenMode) {
    plat::NumberFormatter en("en_US");
    en.setMaximumFractionDigits(2);
    // 0.125 lies exactly halfway between 0.12 and 0.13, and half-even picks the even last digit.
    EXPECT_EQ(en.format(Decimal::fromString("0.125")), "0.12");  // half-even by default
    EXPECT_EQ(en.format(Decimal::fromString("1234567.891")), "1,234,567.89");
    en.setRoundingMode(plat::NumberFormatter::Rounding::HalfUp);
    // This holds only if rounding works on the decimal itself: the double nearest 1.005 is
    // slightly below it and would round to 1.00.
    EXPECT_EQ(en.format(Decimal::fromString("1.005")), "1.01");
    en.setRoundingMode(plat::NumberFormatter::Rounding::Floor);
    // Floor goes towards minus infinity, not towards zero, so a negative number grows in
    // magnitude.
    EXPECT_EQ(en.format(Decimal::fromString("-1.001")), "-1.01");
    en.setUsesGroupingSeparator(false);
    EXPECT_EQ(en.format(Decimal(1234567)), "1234567");
}

TEST(NumberFormatter, DecimalSeparatorCanBeReplaced) {
    plat::NumberFormatter nb("nb_NO");
    nb.setMinimumFractionDigits(2);
    nb.setMaximumFractionDigits(2);
    nb.setDecimalSeparator(".");
    // Only the decimal mark changes; the groups keep the locale's no-break space.
    EXPECT_EQ(nb.format(Decimal::fromString("1234")), std::string("1") + kNbsp + "234.00");
}

TEST(NumberFormatter, ParsesOnlyWholeNumbers) {
    plat::NumberFormatter nb("nb_NO");
    EXPECT_EQ(nb.parse(std::string("1") + kNbsp + "234,50"), Decimal::fromString("1234.5"));
    EXPECT_EQ(nb.parse("0,1"), Decimal::fromString("0.1"));  // exact, not 0.1000000000000000055
    // A valid start is not enough: the number must reach the end of the text, or 12 would come
    // back here.
    EXPECT_EQ(nb.parse("12abc"), std::nullopt);
    EXPECT_EQ(nb.parse(""), std::nullopt);
    // A lone 0xFF byte is not valid UTF-8, so there is no text to parse.
    EXPECT_EQ(nb.parse("\xff"), std::nullopt);
}

TEST(DateFormatter, ParsesAndFormatsInTheGivenZone) {
    plat::DateFormatter f("en_US", "yyyy-MM-dd HH:mm:ss", "Europe/Oslo");
    // Clocks in Oslo went forward earlier that same day, so the offset must come from the instant
    // and not from the date alone: 12:00 local is 10:00 UTC.
    EXPECT_EQ(f.parse("2017-03-26 12:00:00"), at(1490522400));  // summer time, UTC+2
    EXPECT_EQ(f.format(at(1490522400)), "2017-03-26 12:00:00");
    plat::DateFormatter utc("en_US", "yyyy-MM-dd HH:mm:ss", "UTC");
    EXPECT_EQ(utc.format(at(1490522400)), "2017-03-26 10:00:00");
    plat::DateFormatter month("en_US", "EEEE d MMMM yyyy", "Europe/Oslo");
    EXPECT_EQ(month.format(at(1490522400)), "Sunday 26 March 2017");
}

TEST(DateFormatter, RefusesTextThatDoesNotFitThePattern) {
    plat::DateFormatter f("en_US", "yyyy-MM-dd HH:mm:ss", "Europe/Oslo");
    // A lenient parser would roll February 30 into March and 25:00 into the next day, or stop
    // quietly before the trailing word.
    for (const char* text : {"2017-02-30 12:00:00", "2017-03-26 12:00:00 trailing", "2017-03-26",
                             "", "26/03/2017 12:00:00", "2017-03-26 25:00:00"})
        EXPECT_EQ(f.parse(text), std::nullopt) << text;
    // Years a Date cannot hold.
    for (const char* text : {"0020-01-01 00:00:00", "1600-01-01 00:00:00", "2300-01-01 00:00:00",
                             "99999-01-01 00:00:00"})
        EXPECT_EQ(f.parse(text), std::nullopt) << text;
    // The lower limit falls between 1600 and 1700, so an early year that a Date can hold still
    // parses.
    EXPECT_TRUE(f.parse("1700-01-01 00:00:00"));
}

// Formatters set up once are kept for the next one with the same locale, pattern and zone.
TEST(DateFormatter, AFormatterMadeAgainIsAsNewAndFollowsTheDeviceZone) {
    // The device zone is shared by the whole process. It is saved here and restored on the last
    // line, which is reached because EXPECT, unlike ASSERT, lets the test run on after a failure.
    const std::string zone = plat::Device::timeZone();
    const char* pattern = "yyyy-MM-dd HH:mm:ss";
    plat::Device::setTimeZone("Europe/Oslo");
    {
        plat::DateFormatter first("en_US", pattern);
        // A failed parse comes first on purpose: it must leave nothing behind that disturbs the
        // later parse through the moved formatter.
        EXPECT_EQ(first.parse("2017-03-26 12:00:00 trailing"), std::nullopt);
        plat::DateFormatter second("en_US", pattern);  // alive at once: a format of its own
        EXPECT_EQ(second.format(at(1490522400)), "2017-03-26 12:00:00");
        plat::DateFormatter moved = std::move(first);
        EXPECT_EQ(moved.parse("2017-03-26 12:00:00"), at(1490522400));
    }
    plat::Device::setTimeZone("UTC");
    // Same locale and pattern, but the zone has changed. A kept formatter found without regard to
    // the zone would still answer 12:00.
    EXPECT_EQ(plat::DateFormatter("en_US", pattern).format(at(1490522400)), "2017-03-26 10:00:00");
    plat::Device::setTimeZone("Europe/Oslo");
    // Each round destroys its formatter before the next is made, which gives reuse a chance to
    // happen.
    for (int i = 0; i < 3; ++i) {
        plat::DateFormatter again("en_US", pattern);
        EXPECT_EQ(again.parse("2017-03-26 12:00:00"), at(1490522400));
        EXPECT_EQ(again.format(at(1490522400)), "2017-03-26 12:00:00");
    }
    plat::Device::setTimeZone(zone);
}

TEST(Calendar, CountsCalendarDaysAndLargerUnits) {
    plat::Calendar oslo("nb_NO", "Europe/Oslo");
    const Date lateEvening = at(1490481000);  // 2017-03-25 23:30
    const Date afterMidnight = at(1490483400);  // 2017-03-26 00:10
    // Only 40 minutes lie between the two, so no full day has passed although the date changes.
    // Taking startOfDay of both first is what turns the count into calendar days.
    EXPECT_EQ(oslo.days(lateEvening, afterMidnight), 0);
    EXPECT_EQ(oslo.days(oslo.startOfDay(lateEvening), oslo.startOfDay(afterMidnight)), 1);
    EXPECT_EQ(oslo.days(oslo.startOfDay(afterMidnight), oslo.startOfDay(lateEvening)), -1);

    const auto c = oslo.components(afterMidnight);
    EXPECT_EQ(c.year, 2017);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 26);
    EXPECT_EQ(c.weekday, 1);  // Sunday
    EXPECT_EQ(c.hour, 0);
    EXPECT_EQ(c.minute, 10);

    // 2016-02-28 12:00 to 2017-03-26 12:00: one year, then 26 days = 3 weeks and 5 days.
    const auto d = oslo.difference(at(1456657200), at(1490522400));
    // The month count is 0 because 28 February plus a month passes 26 March. The days are counted
    // on the local clock: summer time makes the elapsed time one hour short of 26 full days, which
    // must still count as 26.
    EXPECT_EQ(d.years, 1);
    EXPECT_EQ(d.months, 0);
    EXPECT_EQ(d.weeks, 3);
    EXPECT_EQ(d.days, 5);
    const auto back = oslo.difference(at(1490522400), at(1489489200));  // 12 days earlier
    // Going back, each unit carries the minus sign: -12 days is -1 week and -5 days.
    EXPECT_EQ(back.weeks, -1);
    EXPECT_EQ(back.days, -5);
}

TEST(Regex, MatchesTheWholeTextOnly) {
    const plat::Regex digits("[0-9]+");
    EXPECT_TRUE(digits.matchesWhole("123"));
    EXPECT_FALSE(digits.matchesWhole("123a"));
    EXPECT_FALSE(digits.matchesWhole(""));
    const plat::Regex endAnchor("\\Aab\\Z");
    EXPECT_TRUE(endAnchor.matchesWhole("ab"));
    EXPECT_FALSE(endAnchor.matchesWhole("ab\n"));  // \Z may stop before the newline, the match may not
    // The pattern would accept an ordinary line, but these bytes are not valid UTF-8.
    EXPECT_FALSE(plat::Regex(".*").matchesWhole("a\xff"));
    EXPECT_THROW(plat::Regex("[a-"), plat::Exception);
}

TEST(TextCase, CapitalizesEveryWordAndLowersTheRest) {
    EXPECT_EQ(plat::capitalized("JANUARY"), "January");
    // The first letter takes two bytes in UTF-8, so case mapping must work on characters and not
    // on bytes.
    EXPECT_EQ(plat::capitalized("ærlig TALT"), "Ærlig Talt");
    EXPECT_EQ(plat::capitalized("13"), "13");
    EXPECT_EQ(plat::capitalized(""), "");
    EXPECT_EQ(plat::lowercased("ØRE.NO"), "øre.no");
    EXPECT_EQ(plat::uppercased("kortet på 1.2345"), "KORTET PÅ 1.2345");
}

}  // namespace
