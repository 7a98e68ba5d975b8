// The loose conversions every parser relies on: the numeric readers of a text and the text
// of any JSON value, with the relations their contracts promise.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/LooseValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace loose = plat::loose;
    FuzzedDataProvider input(data, size);
    const bool asJson = input.ConsumeBool();
    const std::string text = input.ConsumeRemainingBytesAsString();

    const int64_t wide = loose::integerValue(text);
    const int32_t narrow = loose::intValue(text);
    const int64_t clamped = std::clamp<int64_t>(wide, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max());
    if (narrow != clamped) __builtin_trap();
    const double real = loose::doubleValue(text);
    if (std::isnan(real)) __builtin_trap();
    // A text's integer and floating-point readings agree in sign.
    if ((wide > 0 && real < 0) || (wide < 0 && real > 0)) __builtin_trap();
    loose::boolValue(text);
    if (!loose::nullSafe(std::string_view(text)).empty() && (text == "<null>" || text == "(null)")) __builtin_trap();

    if (asJson) {
        const plat::Json value = plat::Json::parse(text, nullptr, false);
        const std::string described = loose::textOf(value);
        loose::nullSafe(&value);
        if (value.is_object()) {
            for (const auto& [key, member] : value.items()) {
                if (loose::textOfMember(value, key) != loose::textOf(member)) __builtin_trap();
                loose::nullSafeMember(value, key);
            }
            if (!value.contains("missing") && loose::textOfMember(value, "missing") != "(null)") __builtin_trap();
        }
        // Numbers and texts read back: the text of an integer is its decimal form.
        if (value.type() == plat::Json::value_t::number_integer && loose::integerValue(described) != value.get<int64_t>()) __builtin_trap();
    }
    return 0;
}
