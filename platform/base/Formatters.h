#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Decimal.h"

// Number and date formatting, calendar arithmetic and regular expressions on ICU, with the
// platform's defaults. None of these objects is shared between threads; make one per thread
// (they are cheap enough for a call each).
namespace plat {

// A point in time. The platform's dates are instants, independent of zone and calendar.
using Date = std::chrono::system_clock::time_point;

// Decimal-style number formatting and parsing for one locale (ICU locale id, "nb_NO").
class NumberFormatter {
public:
    // The platform's number-formatter rounding modes.
    enum class Rounding { Ceiling, Floor, Down /* toward zero */, Up /* away from zero */,
                          HalfEven, HalfDown, HalfUp };

    explicit NumberFormatter(const std::string& locale);
    ~NumberFormatter();
    NumberFormatter(NumberFormatter&&) noexcept;
    NumberFormatter& operator=(NumberFormatter&&) noexcept;
    NumberFormatter(const NumberFormatter&) = delete;
    NumberFormatter& operator=(const NumberFormatter&) = delete;

    void setMinimumFractionDigits(int digits);
    void setMaximumFractionDigits(int digits);
    int maximumFractionDigits() const;  // the style's default for decimal style is 3
    void setUsesGroupingSeparator(bool uses);
    void setLenient(bool lenient);  // parsing only
    void setRoundingMode(Rounding mode);  // HalfEven unless set
    void setDecimalSeparator(const std::string& separator);
    std::string decimalSeparator() const;
    std::string groupingSeparator() const;

    // Not-a-number gives "NaN".
    std::string format(const Decimal& number) const;
    // The whole text must be a number; nullopt otherwise.
    std::optional<Decimal> parse(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Date formatting and parsing with a fixed pattern (ICU/Unicode date pattern syntax).
class DateFormatter {
public:
    // An empty time zone means the device's (Device::timeZone()). Parsing is strict, as the
    // platform's formatters are by default.
    DateFormatter(const std::string& locale, const std::string& pattern,
                  const std::string& timeZone = "");
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    std::string format(Date date) const;
    // nullopt when the whole text does not fit the pattern.
    std::optional<Date> parse(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The device's calendar (Gregorian) in a time zone.
class Calendar {
public:
    struct Components {
        int year = 0;
        int month = 0;    // 1 to 12
        int day = 0;      // 1 to 31
        int weekday = 0;  // 1 Sunday to 7 Saturday
        int hour = 0;
        int minute = 0;
        int second = 0;
    };
    // Whole units from one date to another, taken largest first: years, then the months left,
    // then weeks, then days; negative when `to` is earlier.
    struct Difference {
        int years = 0;
        int months = 0;
        int weeks = 0;
        int days = 0;
    };

    // Empty locale or time zone mean the device's.
    explicit Calendar(const std::string& locale = "", const std::string& timeZone = "");
    ~Calendar();
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    Calendar(const Calendar&) = delete;
    Calendar& operator=(const Calendar&) = delete;

    Components components(Date date) const;
    Date startOfDay(Date date) const;
    Difference difference(Date from, Date to) const;
    // Whole days from `from` to `to` (no larger units).
    int days(Date from, Date to) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A compiled regular expression in ICU syntax; safe to share between threads.
class Regex {
public:
    // Throws plat::Exception (NSInvalidArgumentException) when the pattern does not compile.
    explicit Regex(const std::string& pattern);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // True when the whole text matches. Text that is not valid UTF-8 never matches.
    bool matchesWhole(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Upper-cases the first letter of every word and lower-cases the rest, without regard to
// locale (the platform's "capitalized" text).
std::string capitalized(std::string_view text);
// Lower-case text without regard to locale.
std::string lowercased(std::string_view text);
// Upper-case text without regard to locale.
std::string uppercased(std::string_view text);
// Upper-case text by the rules of the language its texts are shown in (the device's first
// preferred language): every letter, "på" to "PÅ", not only the ASCII ones.
std::string uppercasedForLanguage(std::string_view text);

}  // namespace plat
