/*
 * Formats and parses numbers and dates, does calendar arithmetic, matches regular expressions and
 * changes letter case by turning UTF-8, Decimal and Date values into ICU's types and the results
 * back. Each class holds its ICU object behind impl_, set up in the constructor and used by the
 * later calls. Text that does not parse or match comes back as nullopt or false, while a failed
 * setup throws. The one state shared between objects is the pool of idle date formats: a
 * DateFormatter takes a format from it when one fits, and its destruction offers the format back.
 */
#include "platform/base/Formatters.h"

#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/gregocal.h>
#include <unicode/numfmt.h>
#include <unicode/regex.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/base/Device.h"
#include "platform/base/Exception.h"
#include "platform/base/Types.h"

namespace plat {

namespace {

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Malformed UTF-8 is no error here: ICU puts U+FFFD in its place. The parsing and matching methods
// therefore check isValidUtf8 first, or they would work on text the caller never passed.
icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// ICU counts milliseconds since 1970 in a double, so anything finer is cut off: 1.9 ms becomes 1.
UDate toUDate(Date date) {
    using namespace std::chrono;
    return static_cast<UDate>(duration_cast<milliseconds>(date.time_since_epoch()).count());
}

// A Date counts nanoseconds in 64 bits: about the years 1678 to 2262. Text can name any year.
bool fitsDate(UDate ms) {
    using namespace std::chrono;
    const double limit = static_cast<double>(duration_cast<milliseconds>(system_clock::duration::max()).count());
    // Both ends are excluded, so the multiplication up to the clock's finer unit in fromUDate
    // cannot overflow. Infinity and NaN must go too, as casting them to an integer is undefined.
    return std::isfinite(ms) && ms > -limit && ms < limit;
}

// The value must lie in the range of fitsDate; DateFormatter::parse checks that, since its year
// comes from text. Rounding is downwards also before 1970: -0.5 ms becomes -1, not 0.
Date fromUDate(UDate ms) {
    using namespace std::chrono;
    return Date(duration_cast<system_clock::duration>(milliseconds(static_cast<int64_t>(std::floor(ms)))));
}

// The caller owns the result; both callers hand it straight to an ICU object that adopts it. ICU
// answers an id it does not know with a zone that behaves as GMT, not with null.
icu::TimeZone* makeTimeZone(const std::string& zone) {
    const std::string id = zone.empty() ? Device::timeZone() : zone;
    return icu::TimeZone::createTimeZone(fromUtf8(id));
}

icu::Locale makeLocale(const std::string& locale) {
    return icu::Locale(locale.empty() ? Device::currentLocale().c_str() : locale.c_str());
}

// ICU's warnings, such as falling back to a default locale, are not failures and pass. ICU calls
// do nothing once status holds a failure, so one check after a run of calls catches the first
// error among them.
void check(UErrorCode status, const char* what) {
    if (U_FAILURE(status))
        throw Exception(kInternalInconsistencyException, std::string(what) + ": " + u_errorName(status));
}

}  // namespace

// --- NumberFormatter ---

struct NumberFormatter::Impl {
    // Kept as the concrete DecimalFormat because the symbols and the exact decimal handling need
    // it.
    std::unique_ptr<icu::DecimalFormat> format;

    // A copy: a change to it takes effect only when it is passed back through
    // setDecimalFormatSymbols.
    icu::DecimalFormatSymbols symbols() const { return *format->getDecimalFormatSymbols(); }
};

NumberFormatter::NumberFormatter(const std::string& locale) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> nf(
        icu::NumberFormat::createInstance(icu::Locale(locale.c_str()), UNUM_DECIMAL, status));
    check(status, "number format");
    auto* decimal = dynamic_cast<icu::DecimalFormat*>(nf.get());
    // nf still owns the object here, so the throw leaks nothing; ownership moves only once the
    // type is known.
    if (!decimal) throw Exception(kInternalInconsistencyException, "number format: not decimal");
    nf.release();
    impl_->format.reset(decimal);
    impl_->format->setRoundingMode(icu::DecimalFormat::kRoundHalfEven);

    // The platform groups thousands with a no-break space (U+00A0) where a locale groups with
    // a space. Newer locale data gives some locales the narrow no-break space (U+202F)
    // instead; use U+00A0 so that displayed amounts and their parsing stay as they were.
    icu::DecimalFormatSymbols symbols = impl_->symbols();
    bool changed = false;
    for (auto which : {icu::DecimalFormatSymbols::kGroupingSeparatorSymbol,
                       icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol}) {
        if (symbols.getSymbol(which) == icu::UnicodeString(static_cast<UChar32>(0x202F))) {
            symbols.setSymbol(which, icu::UnicodeString(static_cast<UChar32>(0x00A0)));
            changed = true;
        }
    }
    if (changed) impl_->format->setDecimalFormatSymbols(symbols);
}

NumberFormatter::~NumberFormatter() = default;
// A moved-from formatter has a null impl_ and may only be destroyed or assigned to.
NumberFormatter::NumberFormatter(NumberFormatter&&) noexcept = default;
NumberFormatter& NumberFormatter::operator=(NumberFormatter&&) noexcept = default;

// ICU keeps the minimum at or below the maximum by moving the other limit, so the last call wins:
// a minimum of 2 followed by a maximum of 0 leaves both at 0.
void NumberFormatter::setMinimumFractionDigits(int digits) { impl_->format->setMinimumFractionDigits(digits); }
void NumberFormatter::setMaximumFractionDigits(int digits) { impl_->format->setMaximumFractionDigits(digits); }
int NumberFormatter::maximumFractionDigits() const { return impl_->format->getMaximumFractionDigits(); }
void NumberFormatter::setUsesGroupingSeparator(bool uses) { impl_->format->setGroupingUsed(uses); }
void NumberFormatter::setLenient(bool lenient) { impl_->format->setLenient(lenient); }

// With no fraction digits, 2.5 gives 2 for HalfEven and HalfDown but 3 for HalfUp, and 3.5 gives 4
// for HalfEven. For negative numbers Down and Floor part: -2.7 gives -2 and -3.
void NumberFormatter::setRoundingMode(Rounding mode) {
    using D = icu::DecimalFormat;
    D::ERoundingMode icuMode = D::kRoundHalfEven;
    switch (mode) {
        case Rounding::Ceiling: icuMode = D::kRoundCeiling; break;
        case Rounding::Floor: icuMode = D::kRoundFloor; break;
        case Rounding::Down: icuMode = D::kRoundDown; break;
        case Rounding::Up: icuMode = D::kRoundUp; break;
        case Rounding::HalfEven: icuMode = D::kRoundHalfEven; break;
        case Rounding::HalfDown: icuMode = D::kRoundHalfDown; break;
        case Rounding::HalfUp: icuMode = D::kRoundHalfUp; break;
    }
    impl_->format->setRoundingMode(icuMode);
}

void NumberFormatter::setDecimalSeparator(const std::string& separator) {
    icu::DecimalFormatSymbols symbols = impl_->symbols();
    symbols.setSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol, fromUtf8(separator));
    // ICU uses a separate symbol in currency patterns; both are set so that the two cannot
    // disagree.
    symbols.setSymbol(icu::DecimalFormatSymbols::kMonetarySeparatorSymbol, fromUtf8(separator));
    impl_->format->setDecimalFormatSymbols(symbols);
}

std::string NumberFormatter::decimalSeparator() const {
    return toUtf8(impl_->symbols().getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
}

std::string NumberFormatter::groupingSeparator() const {
    return toUtf8(impl_->symbols().getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
}

std::string NumberFormatter::format(const Decimal& number) const {
    if (number.isNaN()) return "NaN";
    UErrorCode status = U_ZERO_ERROR;
    // The number travels as decimal text, not as a double, so a value such as 12345678901234567.89
    // reaches ICU with all its digits and is rounded only by the format's own settings.
    const std::string text = number.toString();
    icu::Formattable value(icu::StringPiece(text), status);
    check(status, "decimal value");
    icu::UnicodeString out;
    impl_->format->format(value, out, status);
    check(status, "number format");
    return toUtf8(out);
}

std::optional<Decimal> NumberFormatter::parse(std::string_view text) const {
    if (!isValidUtf8(text)) return std::nullopt;
    const icu::UnicodeString input = fromUtf8(text);
    icu::Formattable value;
    icu::ParsePosition position(0);
    impl_->format->parse(input, value, position);
    // ICU stops without an error at the first character it cannot use: "12abc" parses as 12 with
    // the index at 2 of 5. Comparing the index with the length is what refuses such text. Both
    // count UTF-16 units.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The digits point into memory that value owns, so they must be read while it is alive. Taking
    // text rather than a double keeps the fraction exact.
    const icu::StringPiece digits = value.getDecimalNumber(status);
    if (U_FAILURE(status)) return std::nullopt;
    Decimal number = Decimal::fromString(std::string_view(digits.data(), static_cast<size_t>(digits.size())));
    // A filled result is thus never not-a-number.
    if (number.isNaN()) return std::nullopt;
    return number;
}

// --- DateFormatter ---

namespace {

// Setting up an ICU date format (its symbols, calendar and number format) costs far more than
// a format or a parse, and the app makes one for nearly every date it shows. Formats that are
// no longer used wait here for the next formatter with the same locale, pattern and zone. A
// formatter owns its format alone while it lives, so the pool adds no sharing between
// threads; a kept format is as a new one would be, as nothing changes its settings.
class DateFormatPool {
public:
    using Key = std::string;

    static DateFormatPool& shared() {
        static DateFormatPool* pool = new DateFormatPool;  // outlives formatters in static objects
        return *pool;
    }

    // Takes the format out of the pool, so no other formatter can get it meanwhile. Null means
    // that none is idle and the caller must build one.
    std::unique_ptr<icu::SimpleDateFormat> take(const Key& key) {
        std::lock_guard lock(mutex_);
        auto it = idle_.find(key);
        if (it == idle_.end() || it->second.empty()) return nullptr;
        auto format = std::move(it->second.back());
        it->second.pop_back();
        return format;
    }

    // A format that finds no room is simply destroyed, which costs a later formatter the setup but
    // nothing else.
    void give(const Key& key, std::unique_ptr<icu::SimpleDateFormat> format) {
        std::lock_guard lock(mutex_);
        auto it = idle_.find(key);
        if (it == idle_.end()) {
            // Keys are never removed, as take leaves an emptied list behind. Once 64 keys are
            // known, formats with a new key are not kept, while the known ones go on being reused.
            if (idle_.size() >= kMaxKeys) return;
            it = idle_.emplace(key, std::vector<std::unique_ptr<icu::SimpleDateFormat>>{}).first;
        }
        if (it->second.size() < kMaxPerKey) it->second.push_back(std::move(format));
    }

private:
    // Together the two limits allow at most 64 × 4 = 256 idle formats.
    static constexpr size_t kMaxKeys = 64;
    static constexpr size_t kMaxPerKey = 4;
    std::mutex mutex_;
    std::map<Key, std::vector<std::unique_ptr<icu::SimpleDateFormat>>> idle_;
};

}  // namespace

struct DateFormatter::Impl {
    DateFormatPool::Key key;
    std::unique_ptr<icu::SimpleDateFormat> format;

    Impl() = default;
    // With copying ruled out, a format goes back to the pool once, by its single owner.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        // The format is null when the constructor threw before it had one; then there is nothing
        // to give back.
        if (format) DateFormatPool::shared().give(key, std::move(format));
    }
};

DateFormatter::DateFormatter(const std::string& locale, const std::string& pattern,
                             const std::string& timeZone)
    : impl_(std::make_unique<Impl>()) {
    // Empty arguments are resolved before the key is made, so a later change of the device's
    // locale or zone leads to another key and not to a format with the old settings. It also lets
    // "" and the device's own id share formats.
    const std::string localeId = locale.empty() ? Device::currentLocale() : locale;
    const std::string zoneId = timeZone.empty() ? Device::timeZone() : timeZone;
    // NUL cannot occur in a locale or zone id, so the key is unambiguous.
    impl_->key = localeId + '\0' + zoneId + '\0' + pattern;
    impl_->format = DateFormatPool::shared().take(impl_->key);
    if (impl_->format) return;
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(fromUtf8(pattern), makeLocale(localeId), status);
    check(status, "date format");
    format->adoptTimeZone(makeTimeZone(zoneId));
    // Strict parsing refuses 31 February 2024 instead of rolling it on to 2 March. Every setting
    // must be made here, before the format can reach the pool, since a reused format skips these
    // lines.
    format->setLenient(false);
    impl_->format = std::move(format);
}

DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
// Assignment destroys the old Impl, which offers its format to the pool.
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

std::string DateFormatter::format(Date date) const {
    icu::UnicodeString out;
    impl_->format->format(toUDate(date), out);
    return toUtf8(out);
}

std::optional<Date> DateFormatter::parse(std::string_view text) const {
    if (text.empty() || !isValidUtf8(text)) return std::nullopt;
    const icu::UnicodeString input = fromUtf8(text);
    icu::ParsePosition position(0);
    const UDate ms = impl_->format->parse(input, position);
    // The position alone tells failure: ICU then returns 0, which is also the valid instant 1
    // January 1970. Text left over after the pattern is refused too.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    if (!fitsDate(ms)) return std::nullopt;
    return fromUDate(ms);
}

// --- Calendar ---

struct Calendar::Impl {
    // Scratch state as well as configuration: the const methods below move its time. Each sets the
    // time first, so nothing carries over from one call to the next.
    std::unique_ptr<icu::GregorianCalendar> calendar;
};

Calendar::Calendar(const std::string& locale, const std::string& timeZone) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    impl_->calendar = std::make_unique<icu::GregorianCalendar>(makeTimeZone(timeZone), makeLocale(locale), status);
    check(status, "calendar");
}

Calendar::~Calendar() = default;
Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;

Calendar::Components Calendar::components(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    auto& cal = *impl_->calendar;
    cal.setTime(toUDate(date), status);
    Components c;
    c.year = cal.get(UCAL_YEAR, status);
    // ICU counts months from 0, so January's 0 becomes 1. Its weekdays already run from 1 for
    // Sunday.
    c.month = cal.get(UCAL_MONTH, status) + 1;
    c.day = cal.get(UCAL_DATE, status);
    c.weekday = cal.get(UCAL_DAY_OF_WEEK, status);
    c.hour = cal.get(UCAL_HOUR_OF_DAY, status);
    c.minute = cal.get(UCAL_MINUTE, status);
    c.second = cal.get(UCAL_SECOND, status);
    check(status, "calendar fields");
    return c;
}

Date Calendar::startOfDay(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    auto& cal = *impl_->calendar;
    cal.setTime(toUDate(date), status);
    // set only records the fields; getTime works out the instant in the calendar's zone. All four
    // must be cleared, or a rest of the time of day, even milliseconds, would remain.
    cal.set(UCAL_HOUR_OF_DAY, 0);
    cal.set(UCAL_MINUTE, 0);
    cal.set(UCAL_SECOND, 0);
    cal.set(UCAL_MILLISECOND, 0);
    const UDate start = cal.getTime(status);
    check(status, "start of day");
    return fromUDate(start);
}

// From 15 January 2024 to 25 March 2025 at the same time of day: 1 year reaches 15 January 2025, 2
// months 15 March, 1 week 22 March, and 3 days are left.
Calendar::Difference Calendar::difference(Date from, Date to) const {
    UErrorCode status = U_ZERO_ERROR;
    auto& cal = *impl_->calendar;
    const UDate target = toUDate(to);
    cal.setTime(toUDate(from), status);
    Difference d;
    // fieldDifference moves the calendar on by what it counted, so each smaller unit counts
    // only what the larger ones left.
    d.years = cal.fieldDifference(target, UCAL_YEAR, status);
    d.months = cal.fieldDifference(target, UCAL_MONTH, status);
    d.weeks = cal.fieldDifference(target, UCAL_WEEK_OF_YEAR, status);
    d.days = cal.fieldDifference(target, UCAL_DATE, status);
    check(status, "calendar difference");
    return d;
}

// The time of day counts: from 1 January 10:00 to 3 January 09:00 is 1 day, not 2. To count dates,
// pass both through startOfDay first.
int Calendar::days(Date from, Date to) const {
    UErrorCode status = U_ZERO_ERROR;
    auto& cal = *impl_->calendar;
    cal.setTime(toUDate(from), status);
    const int days = cal.fieldDifference(toUDate(to), UCAL_DATE, status);
    check(status, "calendar difference");
    return days;
}

// --- Regex ---

struct Regex::Impl {
    // Not changed after compiling; what a match needs to remember lives in a matcher made for each
    // call.
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(const std::string& pattern) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    impl_->pattern.reset(icu::RegexPattern::compile(fromUtf8(pattern), 0, parseError, status));
    if (U_FAILURE(status))
        throw Exception(kInvalidArgumentException,
                        "Can't do regex matching, reason: (" + std::string(u_errorName(status)) + ")");
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::matchesWhole(std::string_view text) const {
    if (!isValidUtf8(text)) return false;
    const icu::UnicodeString input = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to input without copying it, so input must outlive it.
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return false;
    // The pattern must cover the whole text: "\d+" does not match "12a". If ICU gives up, for
    // instance because backtracking exhausts its stack, the answer is false.
    const bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

// --- Case ---

std::string capitalized(std::string_view text) {
    const icu::UnicodeString input = fromUtf8(text);
    icu::UnicodeString out;
    bool wordStart = true;
    // Steps by code point, so a character stored as a surrogate pair is not split.
    for (int32_t i = 0; i < input.length(); i = input.moveIndex32(i, 1)) {
        const UChar32 c = input.char32At(i);
        // Only whitespace starts a new word, and ICU does not count no-break spaces as such:
        // "o'NEIL-SMITH" becomes "O'neil-smith".
        if (u_isWhitespace(c)) {
            out.append(c);
            wordStart = true;
        } else {
            // Title case differs from upper case for letters such as "ǆ", which becomes "ǅ" and
            // not "Ǆ". A leading digit also uses up the word start, so "3RD" gives "3rd".
            out.append(wordStart ? u_totitle(c) : u_tolower(c));
            wordStart = false;
        }
    }
    return toUtf8(out);
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString value = fromUtf8(text);
    // The root locale keeps "I" turning into "i" even on a Turkish device, where the language's
    // own rule gives a dotless "ı".
    value.toLower(icu::Locale::getRoot());
    return toUtf8(value);
}

std::string uppercased(std::string_view text) {
    icu::UnicodeString value = fromUtf8(text);
    // The result can be longer than the text: "ß" becomes "SS".
    value.toUpper(icu::Locale::getRoot());
    return toUtf8(value);
}

std::string uppercasedForLanguage(std::string_view text) {
    icu::UnicodeString value = fromUtf8(text);
    // Here the language decides: for Turkish "i" becomes "İ", where uppercased gives "I".
    value.toUpper(icu::Locale(Device::preferredLanguageCode().c_str()));
    return toUtf8(value);
}

}  // namespace plat
