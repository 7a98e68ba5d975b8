// Decimal numbers read from text: a value reads back from its own text, the order is a total
// order, and rounding brackets the value (down <= value <= up) at any int scale.
#include <fuzzer/FuzzedDataProvider.h>

#include "platform/base/Decimal.h"

namespace {

using plat::Decimal;

void check(const Decimal& d) {
    if (d.isNaN()) return;
    if (Decimal::fromString(d.toString()) != d) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int scale = input.ConsumeIntegral<int>();
    const auto mode = static_cast<Decimal::Rounding>(input.ConsumeIntegralInRange(0, 3));
    const Decimal a = Decimal::fromString(input.ConsumeRandomLengthString(200));
    const Decimal b = Decimal::fromString(input.ConsumeRemainingBytesAsString());
    check(a);
    check(b);
    if (a.compare(b) != -b.compare(a)) __builtin_trap();

    const Decimal r = a.rounded(scale, mode);
    check(r);
    if (a.isNaN() && !r.isNaN()) __builtin_trap();
    // A result that leaves the exponent range is not-a-number; any other brackets the value
    // and stays as it is when rounded again at the same scale.
    if (!r.isNaN()) {
        const Decimal down = a.rounded(scale, Decimal::Rounding::Down);
        const Decimal up = a.rounded(scale, Decimal::Rounding::Up);
        if ((!down.isNaN() && down > a) || (!up.isNaN() && up < a)) __builtin_trap();
        if (r.rounded(scale, mode) != r) __builtin_trap();
    }
    return 0;
}
