// Manufacturer data of any advertisement, from no bytes to 255: the terminal parser reads it
// without reading past its end, and what it accepts is what the layout says.
#include <cstdint>

#include "fuzz/FuzzProcess.h"
#include "instore/terminal/TKTerminalAdvertisementDataParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 255) size = 255;
    const plat::Bytes bytes(data, data + size);
    const auto parsed = tovan::TKTerminalAdvertisementDataParser::parseData(bytes);
    if (!parsed) return 0;
    if (bytes.size() < 10 || bytes[0] != 'T' || bytes[1] != 'K') __builtin_trap();
    if (parsed->merchantId && parsed->merchantId->size() > 8) __builtin_trap();
    if (parsed->txPower != static_cast<int8_t>(bytes.back())) __builtin_trap();
    return 0;
}
