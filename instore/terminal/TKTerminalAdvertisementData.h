/*
 * Carries the decoded fields of one advertisement as a plain value: the constructor stores them
 * unchecked, and any holder can change them afterwards.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tovan {

// What a terminal's manufacturer data says of it.
class TKTerminalAdvertisementData {
public:
    TKTerminalAdvertisementData(uint64_t variant, uint64_t version, uint64_t bleConnectionId,
                                uint64_t supportedPaymentProvidersBitmask, int64_t txPower,
                                std::optional<std::string> merchantId)
        : variant(variant),
          version(version),
          bleConnectionId(bleConnectionId),
          supportedPaymentProvidersBitmask(supportedPaymentProvidersBitmask),
          txPower(txPower),
          merchantId(std::move(merchantId)) {}

    uint64_t variant;
    uint64_t version;
    // 0 to 65535 when parsed, since two bytes are read.
    uint64_t bleConnectionId;
    uint64_t supportedPaymentProvidersBitmask;
    int64_t txPower;
    // The parser gives none, not an empty string, for a length below 1.
    std::optional<std::string> merchantId;
};

}  // namespace tovan
