#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// An exact decimal number (the platform's decimal number): up to 38 significant digits times
// a power of ten, or the not-a-number value. Amounts are held in this type, never in binary
// floating point. Values are immutable.
class Decimal {
public:
    // The platform's rounding modes for decimal numbers.
    enum class Rounding {
        Plain,    // half away from zero
        Down,     // toward negative infinity
        Up,       // toward positive infinity
        Bankers,  // half to even
    };

    Decimal() = default;  // zero
    Decimal(int64_t value);  // NOLINT: integers convert exactly
    Decimal(int value) : Decimal(static_cast<int64_t>(value)) {}  // NOLINT
    Decimal(double) = delete;  // amounts never pass through binary floating point

    static Decimal notANumber();

    // Reads the number at the start of a text without locale: white space, an optional sign,
    // digits with an optional "." and fraction, an optional exponent ("e5", "E-2"); what
    // follows is ignored ("1,5" reads 1). Not-a-number when no digit comes first, and when
    // the exponent leaves the platform's range (-128 to 127).
    static Decimal fromString(std::string_view text);

    bool isNaN() const { return nan_; }
    bool isZero() const { return !nan_ && digits_.empty(); }
    bool isNegative() const { return negative_; }

    // Plain decimal text without exponent or grouping, "." as separator: "-12.5", "0",
    // "1000"; "NaN" for not-a-number.
    std::string toString() const;

    // Rounded to `scale` digits after the separator (negative scales round to tens,
    // hundreds...). Not-a-number stays as it is; a result beyond the exponent range (rounding
    // up to a unit of 10^128 or more) is not-a-number. Every int is a valid scale.
    Decimal rounded(int scale, Rounding mode) const;

    // The exact sum (the platform's adding). Not-a-number when either is; a sum with more
    // than 38 significant digits keeps the first 38, as reading a longer number does, and one
    // beyond the exponent range is not-a-number.
    Decimal adding(const Decimal& other) const;
    // The product and the quotient (the platform's multiplying and dividing): exact up to 38
    // significant digits, further digits cut off. Not-a-number when either is, when dividing
    // by zero, and when the result leaves the exponent range.
    Decimal multiplying(const Decimal& other) const;
    Decimal dividing(const Decimal& other) const;

    // Total order: not-a-number sorts before every number and equals itself.
    int compare(const Decimal& other) const;  // -1, 0, 1
    friend bool operator==(const Decimal& a, const Decimal& b) { return a.compare(b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
        return a.compare(b) <=> 0;
    }

private:
    void normalize();

    bool nan_ = false;
    bool negative_ = false;   // never set for zero
    std::string digits_;      // significant digits, no leading or trailing zeros; empty for zero
    int32_t exponent_ = 0;    // value = digits_ * 10^exponent_
};

}  // namespace plat
