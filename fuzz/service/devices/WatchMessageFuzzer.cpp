// The watch link's two readers: the watch application reading a configuration message from
// the phone (kept state changes only for a message it answers "Success"), and the phone reading
// the status of the watch's reply. Each input is one JSON document; its last byte chooses how
// the watch answers.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/FuzzProcess.h"
#include "profile/watch/WatchSync.h"
#include "service/devices/WatchApplication.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tovan::service::WatchApplication;
    FuzzedDataProvider input(data, size);
    auto& watch = WatchApplication::shared();
    const bool silent = input.ConsumeIntegralInRange(0, 7) == 0;
    watch.setAnswer(silent ? WatchApplication::Answer::Silent : WatchApplication::Answer::Success);
    const plat::Json message = plat::Json::parse(input.ConsumeRemainingBytesAsString(), nullptr, false);
    const auto before = watch.describe();
    const auto reply = watch.receive(message);
    if (silent && reply) __builtin_trap();
    if (reply) {
        const std::string status = tovan::WatchSync::statusOf(*reply);
        if (status != "Success" && status != "Failure") __builtin_trap();
        // A refusal changes nothing the watch keeps.
        if (status == "Failure" && watch.describe() != before) __builtin_trap();
        if (watch.favourites().size() > WatchApplication::kMaximumFavourites) __builtin_trap();
        if (watch.templates().size() > WatchApplication::kMaximumTemplates) __builtin_trap();
    }
    // The phone's reading of whatever came back.
    (void)tovan::WatchSync::statusOf(message);
    return 0;
}
