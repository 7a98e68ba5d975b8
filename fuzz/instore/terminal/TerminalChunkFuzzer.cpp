// What a terminal sends the phone: a stream of header and data chunks cut from the input by
// its own bytes, through the assembler, and every completed payload through the TLV reader;
// whatever is read must write back and read again as the same object.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/FuzzProcess.h"
#include "instore/terminal/TKBerTlvSerializer.h"
#include "instore/terminal/TKMessageAssembler.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const tovan::TKBerTlvSerializer serializer;
    tovan::TKMessageAssembler assembler;
    const bool whole = input.ConsumeBool();
    if (whole) {
        // The input is one payload.
        const auto bytes = input.ConsumeRemainingBytes<uint8_t>();
        if (auto object = serializer.deserializeData(bytes)) {
            const auto again = serializer.serializeSerializable(*object);
            if (!again) __builtin_trap();
            auto reread = serializer.deserializeData(*again);
            if (!reread || std::string(reread->className()) != object->className()) __builtin_trap();
            if (reread->toDictionary() != object->toDictionary()) __builtin_trap();
        }
        return 0;
    }
    while (input.remaining_bytes() > 0) {
        const bool header = input.ConsumeBool();
        const size_t length = input.ConsumeIntegralInRange<size_t>(0, 20);
        const auto chunk = input.ConsumeBytes<uint8_t>(length);
        auto message = assembler.addChunk(tovan::TKChunk(header ? tovan::TKChunk::kHeader : tovan::TKChunk::kData, chunk));
        if (!message) continue;
        if (message->payload.size() > tovan::TKMessageAssembler::kMaxPayloadLength) __builtin_trap();
        serializer.deserializeData(message->payload);
    }
    return 0;
}
