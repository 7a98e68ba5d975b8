#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The one reading of a payment's amount, shared by every route that moves money, and the one
// writing of an amount in kroner.
namespace tovan::service::detail {

// The most one payment may carry: 999 999.99 kroner, the most the app's own amount check lets
// through. Anything above is refused like an amount that cannot be read.
inline constexpr int64_t kMaxPaymentOre = 99'999'999;

// How a route's body writes its amount: kroner with at most two decimals after a point
// ("150", "150.5", "1234.50"), or whole øre ("12900").
enum class AmountIn { Kroner, Ore };

// The amount in øre; none for anything else: empty, a sign, a blank, a comma, a point in øre,
// more than two decimals, zero, or above kMaxPaymentOre. No step can overflow: the digits stop
// counting as soon as the value passes the ceiling.
inline std::optional<int64_t> paymentOre(std::string_view text, AmountIn unit) {
    const size_t point = unit == AmountIn::Kroner ? text.find('.') : std::string_view::npos;
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || fraction.size() > 2 || (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    int64_t value = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > kMaxPaymentOre) return std::nullopt;
    }
    if (unit == AmountIn::Kroner) {
        int64_t cents = 0;
        for (size_t i = 0; i < 2; ++i) {
            const char c = i < fraction.size() ? fraction[i] : '0';
            if (c < '0' || c > '9') return std::nullopt;
            cents = cents * 10 + (c - '0');
        }
        value = value * 100 + cents;  // value is at most kMaxPaymentOre here: no overflow
    }
    if (value <= 0 || value > kMaxPaymentOre) return std::nullopt;
    return value;
}

// Øre as the service writes kroner: "1234.50", "0.05", "-12.00". The magnitude is taken
// unsigned, so that the most negative value has one too.
inline std::string kronerText(int64_t ore) {
    const uint64_t magnitude = ore < 0 ? 0 - static_cast<uint64_t>(ore) : static_cast<uint64_t>(ore);
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    return (ore < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

}  // namespace tovan::service::detail
