#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "platform/base/Device.h"
#include "platform/base/Localization.h"
#include "platform/base/UserDefaults.h"
#include "tests/support/TovanTest.h"
#include "ui/UtilsFormatting.h"

namespace {

namespace Utils = tovan::Utils;
using plat::Date;
using plat::Decimal;

const std::string kNbsp = "\u00A0";

Decimal dec(const char* text) { return Decimal::fromString(text); }
Date at(int64_t secondsSince1970) { return Date(std::chrono::seconds(secondsSince1970)); }

class UtilsFormatting : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        plat::Device::setTimeZone("Europe/Oslo");
    }
};

// Request amounts read the same in every locale: a locale's formatter would bring its own
// minus sign (U+2212 in nb_NO), grouping ("." in de_DE, U+202F in fr_FR) or digits (ar_EG).
TEST_F(UtilsFormatting, StringToTwoDigitIsTheSameInEveryLocale) {
    const struct { std::optional<std::string> text; std::string expected; } cases[] = {
        {std::nullopt, "0.00"},
        {"12.5", "12.50"},
        {"1234", "1234.00"},
        {"-1234.5", "-1234.50"},
        {"1234567.891", "1234567.89"},
        {"0.125", "0.12"},  // half to even
        {"0.135", "0.14"},
        {"-0.001", "0.00"},
        {"1e-400", "NaN"},
        {"abc", "NaN"},
        {"", "NaN"},
    };
    for (const char* locale : {"nb_NO", "en_US", "de_DE", "de_CH", "fr_FR", "ar_EG"}) {
        plat::Device::setCurrentLocale(locale);
        for (const auto& c : cases)
            EXPECT_EQ(Utils::convertStringToTwoDigit(c.text), c.expected) << locale << " " << c.text.value_or("nil");
        EXPECT_EQ(Utils::convertDecimalToTwoDigit(dec("-1234567")), "-1234567.00") << locale;
        EXPECT_EQ(Utils::convertDecimalToTwoDigit(Decimal::notANumber()), "NaN") << locale;
    }
}

TEST_F(UtilsFormatting, NonBreakingSpaceTestLooksForPlainSpacesOnly) {
    EXPECT_TRUE(Utils::isNonBreakingSpaceExist("1" + kNbsp + "234"));
    EXPECT_TRUE(Utils::isNonBreakingSpaceExist(""));
    EXPECT_FALSE(Utils::isNonBreakingSpaceExist("1 234"));
}

TEST_F(UtilsFormatting, CurrencyIsShownInNorwegianWhateverTheDeviceLocale) {
    plat::Device::setCurrentLocale("en_US");
    const struct { const char* number; std::string withFraction; std::string withoutFraction; } cases[] = {
        {"0", "0,00", "0"},
        {"0.125", "0,125", "0,125"},
        {"12.5", "12,50", "12,5"},
        {"1234", "1" + kNbsp + "234,00", "1" + kNbsp + "234"},
        {"1234.5", "1" + kNbsp + "234,50", "1" + kNbsp + "234,5"},
        {"1234567.8912", "1" + kNbsp + "234" + kNbsp + "567,891", "1" + kNbsp + "234" + kNbsp + "567,891"},
        {"-1234.5", "\u2212" "1" + kNbsp + "234,50", "\u2212" "1" + kNbsp + "234,5"},  // the locale's own minus
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::convertCurrencyToLocale(dec(c.number)), c.withFraction) << c.number;
        EXPECT_EQ(Utils::convertCurrencyToLocaleWithoutFraction(dec(c.number)), c.withoutFraction) << c.number;
    }
}

TEST_F(UtilsFormatting, StringToDecimalCutsToTwoDecimalsRoundingDown) {
    EXPECT_EQ(Utils::convertStringToDecimal("12.349").toString(), "12.34");
    EXPECT_EQ(Utils::convertStringToDecimal("-12.341").toString(), "-12.35");
    EXPECT_EQ(Utils::convertStringToDecimal("0.1").toString(), "0.1");
    EXPECT_EQ(Utils::convertStringToDecimal("100").toString(), "100");
    EXPECT_TRUE(Utils::convertStringToDecimal("kr 5").isNaN());
}

TEST_F(UtilsFormatting, DecimalComparisons) {
    const struct { const char* a; const char* b; int order; } cases[] = {
        {"10.50", "10.5", 0}, {"0.1", "0.10000000000000000001", -1}, {"100", "99.99", 1}, {"-1", "0", -1},
    };
    for (const auto& c : cases) {
        const Decimal a = dec(c.a), b = dec(c.b);
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Utils::compareFirstNumberSecondNumber(a, b), c.order);
        EXPECT_EQ(Utils::isFirstNumberEqualsToSecondNumber(a, b), c.order == 0);
        EXPECT_EQ(Utils::isFirstNumberGreaterThanSecondNumber(a, b), c.order > 0);
        EXPECT_EQ(Utils::isFirstNumberGreaterThanOrEqualToSecondNumber(a, b), c.order >= 0);
        EXPECT_EQ(Utils::isFirstNumberLessThanSecondNumber(a, b), c.order < 0);
        EXPECT_EQ(Utils::isFirstNumberLessThanOrEqualToSecondNumber(a, b), c.order <= 0);
    }
}

TEST_F(UtilsFormatting, SplitsTextIntoCharacters) {
    EXPECT_EQ(Utils::convertNSStringToNSArray("12ø"), (std::vector<std::string>{"1", "2", "ø"}));
    EXPECT_TRUE(Utils::convertNSStringToNSArray("").empty());
}

TEST_F(UtilsFormatting, RandomStringIsThirtyTwoHexDigits) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string text = Utils::generateRandomString();
        ASSERT_EQ(text.size(), 32u);
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST_F(UtilsFormatting, DatesAreReadAndWrittenInEnglishInTheDeviceZone) {
    plat::Device::setCurrentLocale("nb_NO");
    EXPECT_EQ(Utils::dateFromStringWithDatFormat("2017-03-26 12:00:00", "yyyy-MM-dd HH:mm:ss"), at(1490522400));
    EXPECT_EQ(Utils::dateFromStringWithDatFormat("26.03.2017", "yyyy-MM-dd HH:mm:ss"), std::nullopt);
    EXPECT_EQ(Utils::relativeDateStringForDateWithFormat(at(1490522400), "EEE d MMM yyyy HH:mm"),
              "Sun 26 Mar 2017 12:00");
}

// Noon of the day `daysBack` calendar days before today, in the device's zone.
Date noonDaysBack(int daysBack) {
    const plat::Calendar calendar;
    Date day = calendar.startOfDay(std::chrono::system_clock::now());
    for (int i = 0; i < daysBack; ++i) day = calendar.startOfDay(day - std::chrono::hours(12));
    if (daysBack < 0) day = calendar.startOfDay(day + std::chrono::hours(36));
    return day + std::chrono::hours(12);
}

TEST_F(UtilsFormatting, RelativeDateNamesTodayAndYesterday) {
    const std::string in = "yyyy-MM-dd'T'HH:mm:ss";
    const std::string out = "dd MMM yyyy";
    const plat::DateFormatter input("en_US", in);
    const plat::DateFormatter output("en_US", out);
    // Retry when the day changes under the test.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Date today = noonDaysBack(0);
        const std::string yesterday = Utils::relativeDateStringForDateWithdateForatterToconvert(
            input.format(noonDaysBack(1)), in, out);
        const std::string twoDaysBack = Utils::relativeDateStringForDateWithdateForatterToconvert(
            input.format(noonDaysBack(2)), in, out);
        const std::string now = Utils::relativeDateStringForDateWithdateForatterToconvert(
            input.format(std::chrono::system_clock::now()), in, out);
        const std::string tomorrow = Utils::relativeDateStringForDateWithdateForatterToconvert(
            input.format(noonDaysBack(-1)), in, out);
        if (today != noonDaysBack(0)) continue;
        EXPECT_EQ(now, "TODAY_TEXT");
        EXPECT_EQ(yesterday, "YESTERDAY_TEXT");
        EXPECT_EQ(twoDaysBack, output.format(noonDaysBack(2)));
        EXPECT_EQ(tomorrow, "TODAY_TEXT");  // a future date reads as today
        break;
    }
    EXPECT_EQ(Utils::relativeDateStringForDateWithdateForatterToconvert("2017-03-26T12:00:00", in, out),
              "26 Mar 2017");
    EXPECT_EQ(Utils::relativeDateStringForDateWithdateForatterToconvert("not a date", in, out), "");
}

TEST_F(UtilsFormatting, WeekdayDayAndMonthInEnglishOrderOnlyForExactlyEnglish) {
    const Date sunday = at(1490522400);  // 2017-03-26 12:00 in Oslo
    plat::Device::setCurrentLocale("en_US");
    plat::Device::setPreferredLanguages({"en"});
    EXPECT_EQ(Utils::getDateFromString(sunday), "sun, MAR_TEXT 26.");
    plat::Device::setPreferredLanguages({"en-US"});
    EXPECT_EQ(Utils::getDateFromString(sunday), "sun, 26. MAR_TEXT");
    plat::Device::setCurrentLocale("nb_NO");
    plat::Device::setPreferredLanguages({"nb-NO", "en"});
    EXPECT_EQ(Utils::getDateFromString(sunday), "søn, 26. MAR_TEXT");  // "søn." loses its dot
    plat::Device::setPreferredLanguages({});
    EXPECT_EQ(Utils::getDateFromString(at(1489489200)), "tir, 14. MAR_TEXT");

    const Date sundayAfterMidnight = at(1490483400);  // 2017-03-26 00:10 in Oslo
    EXPECT_EQ(Utils::getDateFromString(sundayAfterMidnight), "søn, 26. MAR_TEXT");
    plat::Device::setTimeZone("America/New_York");  // still Saturday 25 there
    EXPECT_EQ(Utils::getDateFromString(sundayAfterMidnight), "lør, 25. MAR_TEXT");
}

TEST_F(UtilsFormatting, MonthNamesUseEnglishNamesAsKeys) {
    EXPECT_EQ(Utils::getLocalisedMonthNameForMonthNumber(1), "January");
    EXPECT_EQ(Utils::getLocalisedMonthNameForMonthNumber(12), "December");
    EXPECT_EQ(Utils::getLocalisedMonthNameForMonthNumber(13), "13");
    EXPECT_EQ(Utils::getLocalisedMonthNameForMonthNumber(0), "0");

    plat::Localization::setEchoKeys(false);
    plat::Localization::setText("March", "mars");
    EXPECT_EQ(Utils::getLocalisedMonthNameForMonthNumber(3), "Mars");
}

TEST_F(UtilsFormatting, LanguageCodeIsThePartBeforeTheFirstHyphen) {
    const struct { std::vector<std::string> languages; const char* code; } cases[] = {
        {{"nb-NO", "en-US"}, "nb"}, {{"en"}, "en"}, {{"zh-Hans-CN"}, "zh"}, {{}, "en"}, {{"-NO"}, "en"},
    };
    for (const auto& c : cases) {
        plat::Device::setPreferredLanguages(c.languages);
        EXPECT_EQ(Utils::getCurrentLanguageCode(), c.code);
    }
}

TEST_F(UtilsFormatting, SystemVersionTest) {
    const struct { const char* version; bool atLeast10; } cases[] = {
        {"10.0.0", true}, {"10", true}, {"11.2", true}, {"9.3.5", false}, {"9.10", false}, {"", false},
    };
    for (const auto& c : cases) {
        plat::Device::setSystemVersion(c.version);
        EXPECT_EQ(Utils::isDeviceVersionGreaterEqualiOS10(), c.atLeast10) << c.version;
    }
}

TEST_F(UtilsFormatting, PayInStoreSwitchIsEmptyUntilStored) {
    EXPECT_EQ(Utils::retriveInstorePayStausValue(), "");
    EXPECT_FALSE(Utils::retriveInstorePaystatusFromUserDefault());

    Utils::setPayInstoreStatusToUserDefault(1);
    EXPECT_EQ(Utils::retriveInstorePayStausValue(), "1");
    EXPECT_TRUE(Utils::retriveInstorePaystatusFromUserDefault());
    EXPECT_EQ(plat::UserDefaults::standard().objectForKey("InstorePayValue"), plat::Json("1"));

    Utils::setPayInstoreStatusToUserDefault(0);
    EXPECT_FALSE(Utils::retriveInstorePaystatusFromUserDefault());

    for (const plat::Json& stored : {plat::Json(nullptr), plat::Json("<null>"), plat::Json("(null)")}) {
        plat::UserDefaults::standard().setObject("InstorePayValue", stored);
        EXPECT_EQ(Utils::retriveInstorePayStausValue(), "") << stored.dump();
    }
}

TEST_F(UtilsFormatting, NotificationTokenIsStoredOnlyWhenNotEmpty) {
    Utils::setNotificationToken("");
    EXPECT_EQ(plat::UserDefaults::standard().objectForKey("notificationToken"), std::nullopt);
    Utils::setNotificationToken("a1b2");
    EXPECT_EQ(plat::UserDefaults::standard().stringForKey("notificationToken"), "a1b2");
}

}  // namespace
