// The user's defaults as a new process reads them from disk, read back as every kind of
// value under the keys the app uses. The file goes into the target's own temporary folder.
#include "fuzz/FuzzProcess.h"
#include "platform/base/Files.h"
#include "platform/base/UserDefaults.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reset would write out what the last input changed, so the new file goes down after it.
    plat::ProcessState::resetAll();
    tovan::fuzz::writeFile(plat::files::preferencesDirectory() / "defaults.json", data, size);
    auto& defaults = plat::UserDefaults::standard();
    for (const char* key : {"menu_cache_available", "Application Launched First Time", "switchKey", "cardExpiryState",
                            "TOUCHID_TOKEN_KEY_DELETE_REQUIRED_FROM_SERVER", "k_WATCH_DIRECTORY_URL",
                            "InstorePayValue", "notificationToken"}) {
        defaults.objectForKey(key);
        defaults.stringForKey(key);
        defaults.boolForKey(key);
        defaults.integerForKey(key);
    }
    return 0;
}
