#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/base/Localization.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "tests/support/FreshProcess.h"

// What every fuzz target sets up once, in LLVMFuzzerInitialize: a process of its own as the
// tests have it (empty state, manual clock, the main loop on this thread, key-echo texts) whose
// data directory, keychain and settings file live in a temporary folder removed at exit.
// Targets touch no network and write nowhere else.
namespace tovan::fuzz {

inline const std::filesystem::path& processFolder() {
    static const std::filesystem::path folder = [] {
        auto made = test::makeTempFolder("tovan-fuzz");
        if (made.empty()) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(processFolder(), ec);
        });
        return made;
    }();
    return folder;
}

inline void startFreshProcess() {
    test::placeProcessStateIn(processFolder());
    plat::ProcessState::resetAll();
    plat::RunLoop::main().bindToCurrentThread();
    plat::Clock::useManual();
    plat::Localization::setEchoKeys(true);
}

// A plain write, without the atomic rename and sync the program uses: a fuzz target writes
// a file per input.
inline void writeFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
}

}  // namespace tovan::fuzz
