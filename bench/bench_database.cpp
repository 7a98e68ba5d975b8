// Opening the encrypted database and remembering, then reading back, 20 recent people the
// way the person cache does (one transaction per person, then the joined read), through our
// wrapper and through SQLCipher alone with the same raw key and the same statements.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/DatabaseRatio.h"
#include "bench/support/PlainSQLCipher.h"
#include "bench/support/SamplePeople.h"
#include "core/store/HXDBFunctions.h"
#include "tests/support/RecentPeople.h"

namespace {

namespace fs = std::filesystem;
using tovan::HXDBDataTable;
using tovan::HXDBFunctions;
using tovan::HXSQLQuery;

using tovan::test::kRecentPeople;

constexpr int kPeople = 20;

const std::vector<std::vector<HXSQLQuery>>& batches() {
    static const auto all = tovan::bench::samplePeopleBatches(kPeople);
    return all;
}

using tovan::bench::freshProcess;

void BM_RecentPeople_Ours(benchmark::State& state) {
    long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshProcess();
        state.ResumeTiming();
        auto& db = HXDBFunctions::sharedDBFunctions();
        for (const auto& batch : batches()) {
            if (!db.executeDMQueries(batch)) state.SkipWithError("write failed");
        }
        auto table = db.readFromTableExecutingQuery(kRecentPeople);
        rows = table ? table->rowCount() : -1;
        benchmark::DoNotOptimize(table);
    }
    if (rows != kPeople) state.SkipWithError("wrong number of rows");
}
BENCHMARK(BM_RecentPeople_Ours)->Unit(benchmark::kMillisecond);

// The same work on one connection that stays open, keyed once with the same kind of key.
void BM_RecentPeople_PlainSQLCipher(benchmark::State& state) {
    long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshProcess();
        HXDBFunctions::sharedDBFunctions().checkAndGetDBFilePath();
        const std::string key = tovan::bench::PlainSQLCipher::wrapperKey();
        const fs::path path = tovan::bench::ratioHome() / "home" / "plain.sqlite";
        state.ResumeTiming();
        tovan::bench::PlainSQLCipher db(path, key);
        for (const auto& batch : batches()) {
            if (!db.execute(batch)) state.SkipWithError("write failed");
        }
        HXDBDataTable table = db.read(kRecentPeople);
        rows = table.rowCount();
        benchmark::DoNotOptimize(table);
    }
    if (rows != kPeople) state.SkipWithError("wrong number of rows");
}
BENCHMARK(BM_RecentPeople_PlainSQLCipher)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tovan::bench::runDatabaseRatio(argc, argv, "database", "BM_RecentPeople_Ours",
                                          "BM_RecentPeople_PlainSQLCipher");
}
