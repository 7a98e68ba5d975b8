#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/base/Decimal.h"

namespace {

using plat::Decimal;
using Rounding = plat::Decimal::Rounding;

TEST(Decimal, ReadsTheLeadingNumberWithoutLocale) {
    const struct { const char* text; const char* value; } cases[] = {
        {"12.5", "12.5"},
        {"  -0.50", "-0.5"},
        {"+7", "7"},
        {"1,5", "1"},  // the comma ends the number
        {"12abc", "12"},
        {".5", "0.5"},
        {"5.", "5"},
        {"000123.4500", "123.45"},
        {"-0", "0"},
        {"1e3", "1000"},
        {"1.2E-2", "0.012"},
        {"2e", "2"},  // an exponent without digits is not part of the number
        {"0.00000000000000000001", "0.00000000000000000001"},
        {"abc", "NaN"},
        {"", "NaN"},
        {"-", "NaN"},
        {".", "NaN"},
        {"1e200", "NaN"},  // beyond the exponent range
    };
    for (const auto& c : cases) EXPECT_EQ(Decimal::fromString(c.text).toString(), c.value) << c.text;
}

// The exponent runs from -128 to 127: a number beyond either end is not-a-number, while one
// that only loses digits at the small end keeps those that fit.
TEST(Decimal, ExponentRangeHoldsInBothDirections) {
    const std::string zeros127(127, '0');
    const std::string tiny = "0." + zeros127 + "1";  // 10^-128
    const struct { std::string text; std::string value; } cases[] = {
        {"1e127", "1" + zeros127},
        {"1e128", "NaN"},
        {"10e127", "NaN"},
        {"1e400", "NaN"},
        {"-1e400", "NaN"},
        {"1e-128", tiny},
        {"-1e-128", "-" + tiny},
        {"12e-129", tiny},  // 1.2 x 10^-128: the digit below the smallest unit is dropped
        {"1e-129", "NaN"},
        {"9e-129", "NaN"},
        {"1e-400", "NaN"},
        {"-1e-400", "NaN"},
        {"0." + zeros127 + "01", "NaN"},  // the same reached through fraction digits
        {"1e-99999999999999999999", "NaN"},
        {"1e99999999999999999999", "NaN"},
        {"0e-400", "0"},  // zero is in range at any exponent
        {"0e400", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Decimal::fromString(c.text).toString(), c.value) << c.text;
}

TEST(Decimal, KeepsThirtyEightSignificantDigits) {
    const std::string forty = "1234567890123456789012345678901234567899";
    EXPECT_EQ(Decimal::fromString(forty).toString(), "1234567890123456789012345678901234567800");
    EXPECT_EQ(Decimal(INT64_MIN).toString(), "-9223372036854775808");
}

TEST(Decimal, RoundsExactlyInEveryMode) {
    const struct { const char* value; int scale; Rounding mode; const char* expected; } cases[] = {
        {"1.256", 2, Rounding::Down, "1.25"},
        {"-1.251", 2, Rounding::Down, "-1.26"},  // down is toward negative infinity
        {"-1.5", 0, Rounding::Down, "-2"},
        {"1.001", 2, Rounding::Up, "1.01"},
        {"-1.009", 2, Rounding::Up, "-1"},
        {"1.005", 2, Rounding::Plain, "1.01"},  // 1.005 is not exact in binary
        {"-1.005", 2, Rounding::Plain, "-1.01"},
        {"1.0049", 2, Rounding::Plain, "1"},
        {"2.5", 0, Rounding::Bankers, "2"},
        {"3.5", 0, Rounding::Bankers, "4"},
        {"2.51", 0, Rounding::Bankers, "3"},
        {"0.5", 0, Rounding::Bankers, "0"},
        {"999.995", 2, Rounding::Plain, "1000"},
        {"0.0049", 2, Rounding::Plain, "0"},
        {"0.00049", 2, Rounding::Up, "0.01"},
        {"0.00049", 2, Rounding::Down, "0"},
        {"-0.00049", 2, Rounding::Down, "-0.01"},
        {"-0.00049", 2, Rounding::Up, "0"},
        {"12.5", 2, Rounding::Down, "12.5"},
        {"1250", -2, Rounding::Plain, "1300"},
        {"NaN", 2, Rounding::Plain, "NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal::fromString(c.value).rounded(c.scale, c.mode).toString(), c.expected)
            << c.value << " scale " << c.scale << " mode " << static_cast<int>(c.mode);
}

TEST(Decimal, RoundsAtEveryScaleAndGivesNotANumberBeyondTheExponentRange) {
    // Found by fuzzing: the extreme scales were negated out of int's range, and rounding up to
    // a unit of 10^(2^31) made a value whose text ran to gigabytes.
    const std::string tenTo127 = "1" + std::string(127, '0');
    const struct { const char* value; int scale; Rounding mode; std::string expected; } cases[] = {
        {"1.5", INT_MIN, Rounding::Plain, "0"},
        {"1.5", INT_MIN, Rounding::Up, "NaN"},
        {"-1.5", INT_MIN, Rounding::Down, "NaN"},
        {"-1.5", INT_MIN, Rounding::Up, "0"},
        {"1.5", INT_MAX, Rounding::Up, "1.5"},
        {"1", -127, Rounding::Up, tenTo127},
        {"1", -128, Rounding::Up, "NaN"},
        {"9.5e127", -127, Rounding::Plain, "NaN"},  // ten units of 10^127
        {"4e127", -128, Rounding::Plain, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal::fromString(c.value).rounded(c.scale, c.mode).toString(), c.expected)
            << c.value << " scale " << c.scale << " mode " << static_cast<int>(c.mode);
}

TEST(Decimal, ComparesByValueNotByDigits) {
    const struct { const char* a; const char* b; int order; } cases[] = {
        {"1.10", "1.1", 0},      {"0", "-0.00", 0},     {"100", "1e2", 0},
        {"-2", "-1", -1},        {"-0.5", "0", -1},     {"0.01", "0.009", 1},
        {"10", "9.99", 1},       {"1.2", "1.19", 1},    {"-10", "-9.99", -1},
        {"NaN", "-1000", -1},    {"NaN", "NaN", 0},
    };
    for (const auto& c : cases) {
        const Decimal a = Decimal::fromString(c.a), b = Decimal::fromString(c.b);
        EXPECT_EQ(a.compare(b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(b.compare(a), -c.order) << c.b << " vs " << c.a;
    }
    EXPECT_TRUE(Decimal(5) > Decimal::fromString("4.999"));
    EXPECT_EQ(Decimal(-3), Decimal::fromString("-3.000"));
}

TEST(Decimal, AddsExactlyAcrossSignsAndScales) {
    struct Case {
        const char* a;
        const char* b;
        const char* sum;
    };
    const Case cases[] = {
        {"0.1", "0.2", "0.3"},
        {"99999.99", "0.01", "100000"},
        {"-12.50", "12.5", "0"},
        {"-12.5", "2.25", "-10.25"},
        {"2.25", "-12.5", "-10.25"},
        {"1e3", "1e-3", "1000.001"},
        {"0", "-7", "-7"},
        {"NaN", "1", "NaN"},
        {"1", "NaN", "NaN"},
        {"1e127", "9e127", "NaN"},
        // 38 digits and one more: the sum keeps the first 38.
        {"99999999999999999999999999999999999999", "1", "100000000000000000000000000000000000000"},
        {"12345678901234567890123456789012345678", "0.9", "12345678901234567890123456789012345678"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal::fromString(c.a).adding(Decimal::fromString(c.b)).toString(), c.sum) << c.a << " + " << c.b;
}

// Products and quotients keep 38 significant digits and cut the rest; dividing by zero and
// leaving the exponent range give not-a-number.
TEST(Decimal, MultipliesAndDividesToThirtyEightDigits) {
    const struct { const char* a; const char* b; const char* product; const char* quotient; } cases[] = {
        {"12.5", "200", "2500", "0.0625"},
        {"-10", "3", "-30", "-3.3333333333333333333333333333333333333"},
        {"100", "3", "300", "33.333333333333333333333333333333333333"},
        {"0.05", "2", "0.1", "0.025"},
        {"0", "7", "0", "0"},
        {"2500000", "2000", "5000000000", "1250"},
        {"1", "0", "0", "NaN"},
        {"1e120", "1e10", "NaN", "1e110"},
        {"1e-120", "1e20", "1e-100", "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        const Decimal a = Decimal::fromString(c.a), b = Decimal::fromString(c.b);
        EXPECT_EQ(a.multiplying(b).toString(), Decimal::fromString(c.product).toString());
        EXPECT_EQ(a.dividing(b).toString(), Decimal::fromString(c.quotient).toString());
    }
    EXPECT_TRUE(Decimal::notANumber().multiplying(2).isNaN());
    EXPECT_TRUE(Decimal(2).dividing(Decimal::notANumber()).isNaN());
}

}  // namespace
