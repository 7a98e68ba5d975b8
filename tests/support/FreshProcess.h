#pragma once
#include <chrono>
#include <cstdio>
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
    // The settings file is the data directory's own settings.json, which need not exist.
    unsetenv("TOVAN_SETTINGS");
    // The user's own Secret Service is never touched: keychain keys stay in the key file
    // unless a test starts a private one.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// A program built beside the running test program (the test programs and the app share a
// folder); empty when it cannot be told.
inline std::filesystem::path programBesideThisOne(const std::string& name) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path() / name;
}

// Runs a shell command to its end; its standard output and the wait status.
struct CommandRun {
    int status = -1;
    std::string output;
};
inline CommandRun runCommand(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[256];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, got);
    run.status = pclose(pipe);
    return run;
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
