#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/base/RunLoop.h"

// What a test or a benchmark needs to run the program's code as a process of its own; free of
// gtest so that the benchmarks share it.
namespace tovan::test {

// A new, empty folder under the system's temporary directory; an empty path when none could
// be made.
inline std::filesystem::path makeTempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

// Puts the process's data directory, keychain store and settings file under a folder.
inline void placeProcessStateIn(const std::filesystem::path& folder) {
    setenv("TOVAN_HOME", (folder / "home").c_str(), 1);
    setenv("TOVAN_KEYCHAIN", (folder / "state" / "keychain").c_str(), 1);
    setenv("TOVAN_SETTINGS", (folder / "home" / "settings.json").c_str(), 1);
}

// Runs the main loop until cond() holds, for at most timeoutSeconds of wall time. Also for
// conditions that the service's threads change without posting to the main loop.
inline bool runMainUntil(const std::function<bool()>& cond, double timeoutSeconds = 10.0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!plat::RunLoop::main().runUntil(cond, 0.02)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
    return true;
}

}  // namespace tovan::test
