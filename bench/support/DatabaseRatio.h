#pragma once
// The main program of the database ratio benchmarks: our side against SQLCipher alone, in a
// process whose data directory and keychain live in a temporary folder.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/CapturingReporter.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "tests/support/FreshProcess.h"

namespace tovan::bench {

// The process's folder while the benchmarks run.
inline std::filesystem::path& ratioHome() {
    static std::filesystem::path home;
    return home;
}

// A fresh process with an empty data directory (no database yet).
inline void freshProcess() {
    std::error_code ec;
    std::filesystem::remove_all(ratioHome() / "home", ec);
    plat::ProcessState::resetAll();
}

// Runs the benchmarks, by default seven rounds of each, interleaved, so that both sides meet
// the same moments of a busy disk, and prints "<label> ratio: " of the medians of `ours` over
// `plain` with the spread of the rounds.
inline int runDatabaseRatio(int argc, char** argv, const char* label, const char* ours, const char* plain) {
    if (!initializeInterleaved(argc, argv, 7)) return 1;
    auto& home = ratioHome();
    home = test::makeTempFolder("tovan-bench");
    if (home.empty()) return 1;
    test::placeProcessStateIn(home);
    plat::RunLoop::main().bindToCurrentThread();

    CapturingReporter reporter;
    const bool ran = runSpecified(reporter, label);
    benchmark::Shutdown();
    plat::ProcessState::resetAll();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);

    return ran && reporter.printRatio(label, ours, plain) ? 0 : 1;
}

}  // namespace tovan::bench
