#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace tovan::bench {

// Prints as usual and keeps each benchmark's time per iteration: the named aggregate ("mean"
// or "median") when repetitions are asked for, otherwise the single run. The ratio programs
// divide two of these times.
class CapturingReporter : public benchmark::ConsoleReporter {
public:
    explicit CapturingReporter(std::string aggregate = "mean") : aggregate_(std::move(aggregate)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == aggregate_) {
                times[name] = run.GetAdjustedRealTime();
                fromAggregate_.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !fromAggregate_.count(name)) {
                times[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;

    // The time of benchmark a over that of b; none when either is missing or b took no time.
    std::optional<double> ratio(const std::string& a, const std::string& b) const {
        const auto over = times.find(a);
        const auto under = times.find(b);
        if (over == times.end() || under == times.end() || under->second <= 0) return std::nullopt;
        return over->second / under->second;
    }

private:
    std::string aggregate_;
    std::set<std::string> fromAggregate_;
};

}  // namespace tovan::bench
