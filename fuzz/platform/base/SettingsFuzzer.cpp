// The deployment settings as a new process reads them from the settings file, over the
// defaults, read as values and as texts. The file goes into the target's own temporary folder.
#include "fuzz/FuzzProcess.h"
#include "platform/base/Files.h"
#include "platform/base/Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tovan::fuzz::writeFile(plat::Settings::filePath(), data, size);
    plat::ProcessState::resetAll();
    for (const char* key : {"restHost", "informationPageURL", "fieldIV", "pinnedModulus", "pinnedExponent",
                            "databaseSalt"}) {
        plat::Settings::value(key);
        plat::Settings::string(key);
    }
    return 0;
}
