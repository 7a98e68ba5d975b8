/*
 * Decodes manufacturer data in one pass that checks sizes before it reads; the merchant id's
 * length decides where the fields after it begin.
 */
#include "instore/terminal/TKTerminalAdvertisementDataParser.h"

namespace tovan {

namespace {
// Five header bytes, two of bitmask, two of connection id and one of txPower, with no merchant id.
constexpr size_t kMinimumSize = 10;
constexpr int kMaxMerchantIdLength = 8;
}  // namespace

uint16_t TKTerminalAdvertisementDataParser::getIntPosition(const plat::Bytes& data, size_t position) {
    return static_cast<uint16_t>(data[position] << 8 | data[position + 1]);
}

std::optional<TKTerminalAdvertisementData> TKTerminalAdvertisementDataParser::parseData(const plat::Bytes* data) {
    if (!data || data->size() < kMinimumSize) return std::nullopt;
    const plat::Bytes& d = *data;
    if (d[0] != 'T' || d[1] != 'K') return std::nullopt;
    if (static_cast<int8_t>(d[2]) != 1 || d[3] != 1) return std::nullopt;
    // Bytes from 0x80 up turn negative here, so they pass the upper check and count as no id.
    const int n = static_cast<int8_t>(d[4]);
    if (n > kMaxMerchantIdLength) return std::nullopt;
    std::optional<std::string> merchantId;
    size_t p = 5;
    if (n >= 1) {
        // The merchant id, the bitmask and the connection id must all lie inside the data.
        if (d.size() < 9 + static_cast<size_t>(n)) return std::nullopt;
        merchantId = std::string(d.begin() + 5, d.begin() + 5 + n);
        // With n = 3 the id fills bytes 5 to 7, so p becomes 8 and the connection id starts at 10.
        p = 5 + static_cast<size_t>(n);
    }
    const uint64_t bitmask = getIntPosition(d, p);
    const uint64_t connectionId = getIntPosition(d, p + 2);
    const int64_t txPower = static_cast<int8_t>(d.back());
    return TKTerminalAdvertisementData(1, 1, connectionId, bitmask, txPower, std::move(merchantId));
}

}  // namespace tovan
