#pragma once
#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace tovan::bench {

// Ours over the floor: the ratio of the two medians, and the spread of the ratios of the
// repetitions taken side by side (the i-th of one against the i-th of the other).
struct Ratio {
    double median = 0;
    double lowest = 0;
    double highest = 0;
    size_t repetitions = 0;
};

// Prints as usual and keeps each benchmark's time per iteration of every repetition, in the
// order they ran. The ratio programs divide two of these.
class CapturingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred && stopped.count(run.run_name.function_name) == 0)
                stopped[run.run_name.function_name] = run.error_message;
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> times;
    // Why a benchmark stopped, the first time it did.
    std::map<std::string, std::string> stopped;

    // None when either side has no time or the floor took none.
    std::optional<Ratio> ratio(const std::string& ours, const std::string& floor) const {
        const auto a = times.find(ours);
        const auto b = times.find(floor);
        if (a == times.end() || b == times.end() || a->second.empty() || b->second.empty()) return std::nullopt;
        const double under = median(b->second);
        if (under <= 0) return std::nullopt;
        Ratio r;
        r.median = median(a->second) / under;
        r.lowest = r.highest = r.median;
        const size_t pairs = std::min(a->second.size(), b->second.size());
        for (size_t i = 0; i < pairs; ++i) {
            if (b->second[i] <= 0) continue;
            const double each = a->second[i] / b->second[i];
            if (r.repetitions++ == 0) r.lowest = r.highest = each;
            r.lowest = std::min(r.lowest, each);
            r.highest = std::max(r.highest, each);
        }
        return r;
    }

    // "<label> ratio: X (lowest L, highest H of N)"; false when there is no ratio, having said
    // why on the standard error.
    bool printRatio(const char* label, const std::string& ours, const std::string& floor) const {
        const auto r = ratio(ours, floor);
        if (!r) {
            for (const auto& name : {ours, floor}) {
                const auto why = stopped.find(name);
                if (why != stopped.end())
                    std::fprintf(stderr, "%s: no ratio: %s stopped: %s\n", label, name.c_str(), why->second.c_str());
                else if (times.count(name) == 0)
                    std::fprintf(stderr, "%s: no ratio: %s did not run\n", label, name.c_str());
            }
            return false;
        }
        std::printf("%s ratio: %.2f (lowest %.2f, highest %.2f of %zu)\n", label, r->median, r->lowest, r->highest,
                    r->repetitions);
        return true;
    }

private:
    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }
};

// Runs the benchmarks the arguments select into the reporter. A benchmark that throws ends the
// run: false, having said why on the standard error, so that its program exits with a reason
// and a non-zero status instead of aborting.
inline bool runSpecified(CapturingReporter& reporter, const char* label) {
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: cannot run: %s\n", label, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: cannot run: an exception that names nothing\n", label);
    }
    return false;
}

// Initialises the library with the benchmark's arguments plus, unless the caller chose a
// number of repetitions, `repetitions` of each benchmark run in random interleaved order, so
// that ours and its floor meet the same moments of a busy machine. False on an unknown argument.
inline bool initializeInterleaved(int& argc, char**& argv, int repetitions) {
    static std::vector<std::string> extra;
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    bool given = false;
    for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!given) {
        extra = {"--benchmark_repetitions=" + std::to_string(repetitions), "--benchmark_enable_random_interleaving=true"};
        for (auto& e : extra) args.push_back(e.data());
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    argc = count;
    argv = args.data();
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace tovan::bench
