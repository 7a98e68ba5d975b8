// Opening the encrypted database and remembering, then reading back, 20 recent people the
// way the person cache does (one transaction per person, then the joined read), through our
// wrapper and through SQLCipher alone with the same raw key and the same statements.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "bench/support/CapturingReporter.h"
#include "core/store/HXDBFunctions.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/security/Keychain.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/RecentPeople.h"

namespace {

namespace fs = std::filesystem;
using tovan::HXDBDataTable;
using tovan::HXDBFunctions;
using tovan::HXSQLQuery;

using tovan::test::kRecentPeople;

constexpr int kPeople = 20;

// One picked person (half of them with a picture).
tovan::P2pUser person(int i) {
    tovan::P2pUser p;
    p.strProfileId = std::to_string(1000 + i);
    p.profileStatus = "100";
    p.strUserName = "Person " + std::to_string(i);
    p.strMobileNumber = std::to_string(40000000 + i);
    p.strRegisterInP2P = "Y";
    if (i % 2 == 0) {
        p.profilePhotoId = std::to_string(500 + i);
        p.ProfilePhotoUpdatedTime = "2017-03-01T10:00:00";
    }
    return p;
}

const std::vector<std::vector<HXSQLQuery>>& batches() {
    static const auto all = [] {
        std::vector<std::vector<HXSQLQuery>> b;
        for (int i = 1; i <= kPeople; ++i) b.push_back(tovan::test::rememberPerson(person(i)));
        return b;
    }();
    return all;
}

fs::path gHome;

void freshProcess() {
    std::error_code ec;
    fs::remove_all(gHome / "home", ec);
    plat::ProcessState::resetAll();
}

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

bool step(sqlite3* db, const HXSQLQuery& query) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, query.query.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return false;
    int index = 1;
    for (const auto& value : query.parameters) {
        sqlite3_bind_text(stmt, index++, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
    }
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
}

// The same work on one connection that stays open, keyed once with the same kind of key.
void BM_RecentPeople_PlainSQLCipher(benchmark::State& state) {
    long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshProcess();
        // The same key as the wrapper draws: 32 random bytes in the x'<hex>' form.
        HXDBFunctions::sharedDBFunctions().checkAndGetDBFilePath();
        const std::string key = "x'" + plat::KeychainStore::shared().account("Local_DB_KEY") + "'";
        const fs::path path = gHome / "home" / "plain.sqlite";
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_key(db, key.data(), static_cast<int>(key.size()));
        for (const char* statement : HXDBFunctions::schemaStatements()) sqlite3_exec(db, statement, nullptr, nullptr, nullptr);
        for (const auto& batch : batches()) {
            sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
            bool ok = true;
            for (const auto& query : batch) ok = ok && step(db, query);
            sqlite3_exec(db, ok ? "COMMIT TRANSACTION" : "ROLLBACK", nullptr, nullptr, nullptr);
            if (!ok) state.SkipWithError("write failed");
        }
        HXDBDataTable table;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, kRecentPeople, -1, &stmt, nullptr);
        long row = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                if (text) table.setStringForRowAndForColumnName(text, row, sqlite3_column_name(stmt, c));
            }
            ++row;
        }
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
        rows = table.rowCount();
        benchmark::DoNotOptimize(table);
    }
    if (rows != kPeople) state.SkipWithError("wrong number of rows");
}
BENCHMARK(BM_RecentPeople_PlainSQLCipher)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Unless told otherwise: five rounds of each, interleaved, so that both sides meet the same
    // moments of a busy disk.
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
    argv = args.data();
    argc = count;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gHome = tovan::test::makeTempFolder("tovan-bench");
    if (gHome.empty()) return 1;
    tovan::test::placeProcessStateIn(gHome);
    plat::RunLoop::main().bindToCurrentThread();

    tovan::bench::CapturingReporter reporter{"median"};
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    plat::ProcessState::resetAll();
    std::error_code ec;
    fs::remove_all(gHome, ec);

    if (const auto ratio = reporter.ratio("BM_RecentPeople_Ours", "BM_RecentPeople_PlainSQLCipher")) {
        std::printf("database ratio: %.2f\n", *ratio);
    }
    return 0;
}
