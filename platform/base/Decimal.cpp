/*
 * Does decimal arithmetic on strings of digits, so that decimal fractions are not bent by binary
 * rounding. A value is its digits times ten to the exponent, with a sign and a not-a-number flag;
 * zero has no digits at all. normalize keeps one form for each value by stripping zeros at both
 * ends, and rounding and comparing rely on that. Products and quotients go back through
 * fromString, which cuts them to the digits and range allowed, while sums and rounded values check
 * their own limits. Not-a-number passes through the arithmetic instead of throwing.
 */
#include "platform/base/Decimal.h"

#include <algorithm>
#include <vector>

namespace plat {

namespace {
// The exponent limits apply to the last digit kept, not the first: the largest value is 38 nines
// followed by 127 zeros.
constexpr size_t kMaxDigits = 38;
constexpr int32_t kMinExponent = -128;
constexpr int32_t kMaxExponent = 127;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Adds one to a decimal digit string ("" counts as 0).
std::string increment(std::string digits) {
    // Works from the right: nines turn to zeros until a digit can take the one, so "199" becomes
    // "200".
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    // Reached only when every digit was a nine or there was none: "99" gives "100" and "" gives
    // "1".
    return "1" + digits;
}

// Digit strings without leading zeros ("" for 0) compared as numbers.
int compareDigits(const std::string& a, const std::string& b) {
    // Without leading zeros the longer string is the larger number; at equal length, text order is
    // number order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// a - b for digit strings with a >= b; the result without leading zeros.
std::string subtractDigits(const std::string& a, const std::string& b) {
    // Subtracts from the right with a borrow: "100" less "7" gives "093", returned as "93". With a
    // smaller than b the last borrow would be lost, so callers compare first. Equal numbers give
    // "".
    std::string out = a;
    int borrow = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t ai = out.size() - 1 - i;
        int digit = (out[ai] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = digit < 0 ? 1 : 0;
        if (digit < 0) digit += 10;
        out[ai] = static_cast<char>('0' + digit);
    }
    const size_t first = out.find_first_not_of('0');
    return first == std::string::npos ? std::string() : out.substr(first);
}

// Significant digits times ten to the exponent, cut to the digits and range a decimal holds
// by the same rules as reading a number.
Decimal fromParts(bool negative, const std::string& digits, int64_t exponent) {
    // No digits means zero here. Sent on as text it would hold no digit, and fromString would
    // answer not-a-number.
    if (digits.empty()) return Decimal();
    std::string text = negative ? "-" : "";
    text += digits;
    text += 'e';
    text += std::to_string(exponent);
    return Decimal::fromString(text);
}
}  // namespace

Decimal::Decimal(int64_t value) {
    if (value == 0) return;
    negative_ = value < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart in its own type.
    uint64_t magnitude = negative_ ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    digits_ = std::to_string(magnitude);
    // Moves trailing zeros into the exponent: 1500 is kept as "15" with exponent 2.
    normalize();
}

Decimal Decimal::notANumber() {
    Decimal d;
    d.nan_ = true;
    return d;
}

// Reads the longest number at the start of the text and ignores what follows, so "12abc" gives 12.
// The point is always '.', whatever the locale.
Decimal Decimal::fromString(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    std::string digits;
    int64_t exponent = 0;
    bool sawDigit = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        digits += text[i];
        sawDigit = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            digits += text[i];
            // Each digit after the point lowers the exponent: "12.50" collects "1250" with
            // exponent -2, which ends as "125" with -1.
            --exponent;
            sawDigit = true;
        }
    }
    // One digit on either side of the point is enough: ".5" and "5." read, "." and "-" do not.
    if (!sawDigit) return notANumber();

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
        // An 'e' without a digit after it is not part of the number, so "5e+" reads as 5.
        if (j < text.size() && isDigit(text[j])) {
            int64_t value = 0;
            // The cap keeps a long run of exponent digits from overflowing the integer.
            for (; j < text.size() && isDigit(text[j]); ++j)
                value = std::min<int64_t>(value * 10 + (text[j] - '0'), 1'000'000);
            exponent += expNegative ? -value : value;
        }
    }

    Decimal d;
    d.negative_ = negative;
    const size_t firstSignificant = digits.find_first_not_of('0');
    // Zero comes back in its one form, so "-0" and "0e999" both lose their sign and exponent.
    if (firstSignificant == std::string::npos) return Decimal();
    digits.erase(0, firstSignificant);
    // Digits past the 38th are cut, not rounded. Each one raises the exponent by one, so the rest
    // keep their place value.
    if (digits.size() > kMaxDigits) {
        exponent += static_cast<int64_t>(digits.size() - kMaxDigits);
        digits.resize(kMaxDigits);
    }
    // Trailing zeros only move the exponent; strip them before the range test.
    const size_t lastSignificant = digits.find_last_not_of('0');
    exponent += static_cast<int64_t>(digits.size() - lastSignificant - 1);
    digits.resize(lastSignificant + 1);
    // Tested on the stripped form: "10e127" has become the digit 1 with exponent 128, and is out
    // of range.
    if (exponent > kMaxExponent) return notANumber();
    if (exponent < kMinExponent) {
        // Too small to hold at full precision: keep the digits that still fit. A number below
        // the smallest unit (10^-128) is out of range, as one above the largest is.
        const int64_t drop = kMinExponent - exponent;
        // "1234e-130" drops two digits and becomes 12e-128, while "12e-130" would have none left.
        if (drop >= static_cast<int64_t>(digits.size())) return notANumber();
        digits.resize(digits.size() - static_cast<size_t>(drop));
        exponent = kMinExponent;
    }
    d.digits_ = std::move(digits);
    d.exponent_ = static_cast<int32_t>(exponent);
    // The cut can leave a new zero at the end: "1204e-129" is cut to "120" and ends as "12" with
    // exponent -127.
    d.normalize();
    return d;
}

void Decimal::normalize() {
    const size_t first = digits_.find_first_not_of('0');
    // Clearing the sign as well means there is no negative zero.
    if (first == std::string::npos) {
        digits_.clear();
        negative_ = false;
        exponent_ = 0;
        return;
    }
    // Leading zeros simply go, while trailing ones are counted into the exponent: "00120" with
    // exponent -1 becomes "12" with 0.
    digits_.erase(0, first);
    const size_t last = digits_.find_last_not_of('0');
    exponent_ += static_cast<int32_t>(digits_.size() - last - 1);
    digits_.resize(last + 1);
}

std::string Decimal::toString() const {
    if (nan_) return "NaN";
    if (digits_.empty()) return "0";
    std::string out = negative_ ? "-" : "";
    if (exponent_ >= 0) return out + digits_ + std::string(static_cast<size_t>(exponent_), '0');
    // The number of digits before the decimal point. "125" with exponent -1 gives 2 and prints
    // "12.5"; "5" with -3 gives -2 and prints "0.005".
    const int64_t point = static_cast<int64_t>(digits_.size()) + exponent_;
    if (point > 0)
        return out + digits_.substr(0, static_cast<size_t>(point)) + "." +
               digits_.substr(static_cast<size_t>(point));
    return out + "0." + std::string(static_cast<size_t>(-point), '0') + digits_;
}

Decimal Decimal::rounded(int scale, Rounding mode) const {
    // The exponent of the last digit kept, wide enough for every int scale.
    const int64_t unit = -static_cast<int64_t>(scale);
    // Nothing lies below the last place kept, so the value is already exact at this scale. A
    // negative scale rounds to the left of the point: -2 rounds to hundreds.
    if (nan_ || digits_.empty() || exponent_ >= unit) return *this;
    const size_t drop = static_cast<size_t>(unit - exponent_);
    // Rounding 2.345 to scale 2 drops one digit and keeps "234"; when the whole number lies below
    // the unit, nothing is kept.
    std::string kept = drop < digits_.size() ? digits_.substr(0, digits_.size() - drop) : "";
    // The dropped part is never zero (no trailing zeros); compare it with half a unit.
    const size_t firstDropped = digits_.size() - std::min(drop, digits_.size());
    // When more places are dropped than there are digits, the first of them is an unwritten zero:
    // 0.004 at scale 1 is therefore below half.
    const char lead = drop > digits_.size() ? '0' : digits_[firstDropped];
    const int half = lead > '5' ? 1 : lead < '5' ? -1 : (firstDropped + 1 < digits_.size() ? 1 : 0);

    bool up = false;
    // Here up means away from zero, as it is the magnitude that grows. On a tie Plain turns 2.345
    // into 2.35, while Bankers keeps the even 2.34 and counts an empty rest as even. Down goes
    // towards minus infinity, so -2.1 becomes -3, and Up towards plus infinity, so -2.1 becomes
    // -2.
    switch (mode) {
        case Rounding::Plain: up = half >= 0; break;
        case Rounding::Bankers:
            up = half > 0 || (half == 0 && !kept.empty() && (kept.back() - '0') % 2 == 1);
            break;
        case Rounding::Down: up = negative_; break;
        case Rounding::Up: up = !negative_; break;
    }
    Decimal d;
    d.negative_ = negative_;
    d.digits_ = up ? increment(kept) : kept;
    // Comes before the range test, so a value that rounds away to nothing is a plain zero at any
    // scale.
    if (d.digits_.find_first_not_of('0') == std::string::npos) return Decimal();
    // A result beyond the exponent range cannot be held: not-a-number, as fromString gives.
    if (unit > kMaxExponent) return notANumber();
    d.exponent_ = static_cast<int32_t>(unit);
    d.normalize();
    // Tested again because a carry can leave new trailing zeros: 9 with exponent 127 going up
    // becomes 1 with exponent 128.
    if (d.exponent_ > kMaxExponent) return notANumber();
    return d;
}

Decimal Decimal::adding(const Decimal& other) const {
    if (nan_ || other.nan_) return notANumber();
    if (digits_.empty()) return other;
    if (other.digits_.empty()) return *this;
    // Both as digit strings of one length over the lower exponent, with room for a carry.
    const int32_t low = std::min(exponent_, other.exponent_);
    // Zeros at the end bring both numbers to the same last place: 1.5 + 20 lines up as "15" and
    // "200", and the sum "215" with exponent -1 is 21.5.
    auto aligned = [low](const Decimal& d) { return d.digits_ + std::string(static_cast<size_t>(d.exponent_ - low), '0'); };
    std::string a = aligned(*this), b = aligned(other);
    const size_t width = std::max(a.size(), b.size()) + 1;
    a.insert(0, width - a.size(), '0');
    b.insert(0, width - b.size(), '0');

    Decimal d;
    d.exponent_ = low;
    d.negative_ = negative_;
    // With unlike signs the smaller magnitude is taken from the larger, and the larger gives the
    // sign: 5 + -8 swaps and gives -3. Comparing as text works because both strings have the same
    // length.
    if (negative_ != other.negative_ && a < b) {
        std::swap(a, b);
        d.negative_ = other.negative_;
    }
    const bool subtract = negative_ != other.negative_;
    std::string out(width, '0');
    int carry = 0;
    for (size_t i = width; i-- > 0;) {
        int digit = subtract ? (a[i] - '0') - (b[i] - '0') - carry : (a[i] - '0') + (b[i] - '0') + carry;
        carry = subtract ? (digit < 0 ? 1 : 0) : (digit > 9 ? 1 : 0);
        if (subtract && digit < 0) digit += 10;
        if (!subtract && digit > 9) digit -= 10;
        out[i] = static_cast<char>('0' + digit);
    }
    d.digits_ = std::move(out);
    // Strips the unused carry place before the digits are counted, and turns 5 + -5 into a zero
    // without a sign.
    d.normalize();
    if (d.digits_.size() > kMaxDigits) {
        // Cut to the digits a decimal holds, as reading a longer number does.
        d.exponent_ += static_cast<int32_t>(d.digits_.size() - kMaxDigits);
        d.digits_.resize(kMaxDigits);
        d.normalize();
    }
    // Only the upper limit needs a test: the exponent starts at that of an operand and can only
    // rise from there.
    if (d.exponent_ > kMaxExponent) return notANumber();
    return d;
}

Decimal Decimal::multiplying(const Decimal& other) const {
    if (nan_ || other.nan_) return notANumber();
    if (digits_.empty() || other.digits_.empty()) return Decimal();
    // A product has at most as many digits as both factors together. Each place first collects its
    // raw sums, and the carries follow in one pass from the right: 12 times 15 ends as 0, 1, 8, 0.
    std::vector<int> product(digits_.size() + other.digits_.size(), 0);
    for (size_t i = digits_.size(); i-- > 0;) {
        for (size_t j = other.digits_.size(); j-- > 0;) {
            product[i + j + 1] += (digits_[i] - '0') * (other.digits_[j] - '0');
        }
    }
    for (size_t k = product.size(); k-- > 1;) {
        product[k - 1] += product[k] / 10;
        product[k] %= 10;
    }
    std::string digits;
    for (int d : product)
        if (!digits.empty() || d != 0) digits += static_cast<char>('0' + d);
    // The digits are still exact here, up to 76 of them; fromParts cuts them to 38.
    return fromParts(negative_ != other.negative_, digits,
                     static_cast<int64_t>(exponent_) + other.exponent_);
}

Decimal Decimal::dividing(const Decimal& other) const {
    // Tested before the zero dividend, so zero divided by zero is not-a-number too.
    if (nan_ || other.nan_ || other.digits_.empty()) return notANumber();
    if (digits_.empty()) return Decimal();
    // Enough zeros after the dividend for one digit more than a decimal keeps.
    const int64_t extra = std::max<int64_t>(
        0, static_cast<int64_t>(other.digits_.size()) + static_cast<int64_t>(kMaxDigits) + 1 -
               static_cast<int64_t>(digits_.size()));
    // For 1 / 3 this appends 39 zeros, which gives 39 threes; fromParts then cuts the last one.
    const std::string dividend = digits_ + std::string(static_cast<size_t>(extra), '0');
    std::string quotient;
    std::string remainder;
    // Long division, one dividend digit at a time. The remainder is below the divisor before each
    // new digit, so at most nine subtractions follow and the count fits one character.
    for (char c : dividend) {
        // A zero is not put into an empty remainder, because compareDigits needs strings without
        // leading zeros.
        if (!remainder.empty() || c != '0') remainder += c;
        int digit = 0;
        while (compareDigits(remainder, other.digits_) >= 0) {
            remainder = subtractDigits(remainder, other.digits_);
            ++digit;
        }
        if (!quotient.empty() || digit != 0) quotient += static_cast<char>('0' + digit);
    }
    // What remains at the end is dropped, so a quotient that does not end is cut towards zero.
    return fromParts(negative_ != other.negative_, quotient,
                     static_cast<int64_t>(exponent_) - extra - other.exponent_);
}

int Decimal::compare(const Decimal& other) const {
    // Not-a-number equals itself and sorts below every number, which gives sorting a fixed order.
    if (nan_ || other.nan_) return nan_ == other.nan_ ? 0 : (nan_ ? -1 : 1);
    const int sign = digits_.empty() ? 0 : (negative_ ? -1 : 1);
    const int otherSign = other.digits_.empty() ? 0 : (other.negative_ ? -1 : 1);
    if (sign != otherSign) return sign < otherSign ? -1 : 1;
    if (sign == 0) return 0;
    // Same sign: compare magnitudes by the position of the leading digit, then digit by digit.
    const int64_t top = static_cast<int64_t>(digits_.size()) + exponent_;
    const int64_t otherTop = static_cast<int64_t>(other.digits_.size()) + other.exponent_;
    int magnitude = 0;
    // The higher leading place wins without a look at the digits: 1500, kept as "15" with exponent
    // 2, reaches place 4, and 99 only place 2.
    if (top != otherTop) {
        magnitude = top < otherTop ? -1 : 1;
    } else {
        // Missing digits count as zeros, so 12 against 12.5 compares "120" with "125".
        const size_t n = std::max(digits_.size(), other.digits_.size());
        for (size_t k = 0; k < n && magnitude == 0; ++k) {
            const char a = k < digits_.size() ? digits_[k] : '0';
            const char b = k < other.digits_.size() ? other.digits_[k] : '0';
            if (a != b) magnitude = a < b ? -1 : 1;
        }
    }
    // The sign turns the order round for negatives: -3 has the larger magnitude but is less than
    // -2.
    return sign * magnitude;
}

}  // namespace plat
