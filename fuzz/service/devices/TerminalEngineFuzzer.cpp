// What a phone sends the simulated terminal: chunks cut from the input by its own bytes, with
// the cashier keying an amount, cancelling or asking for a loopback in between. The engine
// records and complains; it never crashes or reads past a chunk.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzProcess.h"
#include "service/devices/TerminalEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    tovan::service::TerminalEngine engine({"Fuzz", "K201", 0x0201, 3, -59, "tovan-no-1"});
    size_t sent = 0;
    engine.phoneConnected([&](bool, const plat::Bytes& chunk) { sent += chunk.size(); }, [] {});
    engine.answerStatusAtOnce = input.ConsumeBool();
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange<int>(0, 9)) {
            case 0: engine.keyAmount(input.ConsumeIntegral<uint32_t>()); break;
            case 1: engine.cancelTransaction(); break;
            case 2: engine.sendLoopback(input.ConsumeRandomLengthString(40)); break;
            case 3: engine.sendResult(input.ConsumeIntegralInRange<int>(0, 8)); break;
            default: {
                const bool header = input.ConsumeBool();
                const auto chunk = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 20));
                engine.receiveChunk(header, chunk);
            }
        }
    }
    for (const auto& record : engine.messages()) record.text();
    engine.phoneDisconnected();
    return 0;
}
