/*
 * Answers two questions about a provider bitmask with plain bit arithmetic and no state.
 */
#pragma once
#include <cstdint>

namespace tovan {

// Tests on payment-provider bitmasks.
class TKProviderSupportCheck {
public:
    static bool isProviderSupportedByBitmask(uint64_t provider, uint64_t bitmask) { return (provider & bitmask) != 0; }
    // Subtracting 1 and masking clears the lowest set bit: 6 & 5 leaves 4, so true; 4 & 3 leaves
    // 0, so false; a mask of 0 also gives false.
    static bool supportsMultipleProviders(uint64_t bitmask) { return (bitmask & (bitmask - 1)) != 0; }
};

}  // namespace tovan
