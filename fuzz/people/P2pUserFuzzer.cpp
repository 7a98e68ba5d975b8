// A person filled from a server answer: the profile look-up (the first entry of
// "searchProfileList") and the people-list row or transaction detail, under each parameter
// set the callers pass; then the person's checks and display text. Picture requests are
// queued but never started, so nothing goes to the network.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>

#include "core/net/UtilsSession.h"
#include "fuzz/FuzzProcess.h"
#include "people/P2pUser.h"
#include "platform/base/Settings.h"
#include "ui/LazypicLoader.h"

namespace {

plat::Json params(int which) {
    switch (which) {
        case 0: return {{"SearchUser", "SearchUser"}};
        case 1: return {{"SearchTransaction", "SearchTransaction"}};
        case 2: return {{"SearchUser", 1}};
        default: return nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    plat::Settings::set("restHost", "https://127.0.0.1:1/");
    tovan::Utils::setRandomKey("a2tra2tra2tra2tra2tra2tra2tra2tra2tra2tra2s=");  // 32 bytes
    tovan::LazypicLoader::sharedLoader().concurrentLoads = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const plat::Json tag = params(input.ConsumeIntegralInRange(0, 3));
    const plat::Json json = plat::Json::parse(input.ConsumeRemainingBytesAsString(), nullptr, false);
    if (json.is_discarded()) return 0;

    auto person = std::make_shared<tovan::P2pUser>();
    person->writeToObjectWithParams(json, tag);
    (void)person->getMenuTitle();
    (void)person->checkProfileStatusBlock();
    (void)person->isImageSentFromServer();
    (void)tovan::P2pUser::isSameMobileNumber(person->strMobileNumber.value_or(""), "+4741234567");
    (void)tovan::P2pUser::insertQueriesForUser(*person);
    plat::RunLoop::main().drain();
    tovan::LazypicLoader::sharedLoader().connections.clear();
    return 0;
}
