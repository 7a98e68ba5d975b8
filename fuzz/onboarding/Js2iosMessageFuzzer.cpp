// The BankID page's js2ios:// message: any address read into a message or refused, and the
// status of any message's args and whether it is the page's own Cancel.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "onboarding/Js2iosMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool prefixed = input.ConsumeBool();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const std::string url = prefixed ? std::string("JS2ios://") + rest : rest;
    const auto message = tovan::Js2iosMessage::read(url);
    if (message) {
        if (!tovan::Js2iosMessage::isMessageURL(url)) __builtin_trap();
        const int64_t status = message->status();
        // Fewer than two args never make a status.
        if ((!message->args.is_array() || message->args.size() < 2) && status != 0) __builtin_trap();
        // A cancel is never a success.
        if (message->cancelled() && status == 1) __builtin_trap();
        // Nor is the service's refusal, which is never her cancel either.
        if (message->refused() && (status == 1 || message->cancelled())) __builtin_trap();
    }
    return 0;
}
