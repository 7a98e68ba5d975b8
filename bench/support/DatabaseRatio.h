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

// Runs the benchmarks, by default five rounds of each, interleaved, so that both sides meet
// the same moments of a busy disk, and prints "<label> ratio: " of the medians of `ours` over
// `plain`.
inline int runDatabaseRatio(int argc, char** argv, const char* label, const char* ours, const char* plain) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!given) {
        args.push_back(repetitions.data());
        args.push_back(interleave.data());
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    auto& home = ratioHome();
    home = test::makeTempFolder("tovan-bench");
    if (home.empty()) return 1;
    test::placeProcessStateIn(home);
    plat::RunLoop::main().bindToCurrentThread();

    CapturingReporter reporter{"median"};
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    plat::ProcessState::resetAll();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);

    if (const auto ratio = reporter.ratio(ours, plain)) std::printf("%s ratio: %.2f\n", label, *ratio);
    return 0;
}

}  // namespace tovan::bench
