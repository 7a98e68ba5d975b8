// Opening the encrypted database and remembering, then reading back, 20 recent people the
// way the person cache does (one transaction per person, then the joined read), through our
// wrapper and through SQLCipher alone with the same raw key and the same statements.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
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

namespace {

namespace fs = std::filesystem;
using tovan::HXDBDataTable;
using tovan::HXDBFunctions;
using tovan::HXSQLQuery;

constexpr int kPeople = 20;

constexpr const char* kRecentPeople =
    "SELECT * from Latest_Selected_User_Table INNER JOIN User_Table ON "
    "Latest_Selected_User_Table.user_id=User_Table.pk_user_id LEFT OUTER JOIN Image_Table ON "
    "User_Table.image_table_id = Image_table.pk_image_id order by Latest_Selected_User_Table.update_timestamp DESC, "
    "Latest_Selected_User_Table.pk_latest_user_id DESC;";

// The batch that remembers one picked person (half of them with a picture).
std::vector<HXSQLQuery> rememberPerson(int i) {
    const std::string profileId = std::to_string(1000 + i);
    const std::string name = "Person " + std::to_string(i);
    const std::string number = std::to_string(40000000 + i);
    const std::string photo = std::to_string(500 + i);
    const std::string photoDate = "2017-03-01T10:00:00";
    std::vector<HXSQLQuery> batch;
    if (i % 2 == 0) {
        batch.emplace_back(
            "INSERT or REPLACE INTO Image_Table (pk_image_id,image_id,image_update_date) VALUES (coalesce ((SELECT "
            "pk_image_id FROM Image_Table WHERE image_id = ?1),(SELECT max(pk_image_id) from Image_Table )+1),?1,?2)",
            HXSQLQuery::Parameters{photo, photoDate});
        batch.emplace_back(
            "INSERT or REPLACE INTO User_Table (pk_user_id,profile_status, profile_id, full_name, mobile_number, "
            "p2p_registration_status, image_table_id) VALUES (coalesce ((SELECT pk_user_id FROM User_Table WHERE "
            "mobile_number = ?4),(SELECT max(pk_user_id) from User_Table )+1),?2, ?1, ?3, ?4, ?5, (SELECT "
            "pk_image_id FROM  Image_Table WHERE  image_id=?6 AND image_update_date=?7))",
            HXSQLQuery::Parameters{profileId, "100", name, number, "Y", photo, photoDate});
    } else {
        batch.emplace_back(
            "INSERT or REPLACE INTO User_Table (pk_user_id,profile_status, profile_id, full_name, mobile_number, "
            "p2p_registration_status) VALUES (coalesce ((SELECT pk_user_id FROM User_Table WHERE mobile_number = "
            "?4),(SELECT max(pk_user_id) from User_Table )+1),?2, ?1, ?3, ?4,?5)",
            HXSQLQuery::Parameters{profileId, "100", name, number, "Y"});
    }
    batch.emplace_back(
        "INSERT or REPLACE INTO Latest_Selected_User_Table (pk_latest_user_id,user_id, update_timestamp) VALUES "
        "(coalesce ((SELECT pk_latest_user_id FROM Latest_Selected_User_Table  WHERE user_id = (SELECT pk_user_id "
        "from User_Table WHERE mobile_number=?1)),(SELECT max(pk_latest_user_id) from Latest_Selected_User_Table "
        ")+1),(SELECT pk_user_id from User_Table WHERE mobile_number=?1), CURRENT_TIMESTAMP)",
        HXSQLQuery::Parameters{number});
    batch.emplace_back(
        "DELETE FROM Latest_Selected_User_Table WHERE pk_latest_user_id NOT IN (SELECT pk_latest_user_id FROM "
        "Latest_Selected_User_Table ORDER BY update_timestamp DESC, pk_latest_user_id DESC LIMIT 20)");
    batch.emplace_back("DELETE FROM User_Table WHERE pk_user_id NOT IN (SELECT user_id FROM Latest_Selected_User_Table)");
    batch.emplace_back(
        "DELETE FROM Image_Table WHERE pk_image_id NOT IN (SELECT image_table_id FROM User_Table UNION SELECT "
        "image_table_id FROM Merchant_Table)");
    return batch;
}

const std::vector<std::vector<HXSQLQuery>>& batches() {
    static const auto all = [] {
        std::vector<std::vector<HXSQLQuery>> b;
        for (int i = 1; i <= kPeople; ++i) b.push_back(rememberPerson(i));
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
    std::string pattern = (fs::temp_directory_path() / "tovan-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    gHome = pattern;
    setenv("TOVAN_HOME", (gHome / "home").c_str(), 1);
    setenv("TOVAN_KEYCHAIN", (gHome / "state" / "keychain").c_str(), 1);
    setenv("TOVAN_SETTINGS", (gHome / "home" / "settings.json").c_str(), 1);
    plat::RunLoop::main().bindToCurrentThread();

    tovan::bench::CapturingReporter reporter{"median"};
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    plat::ProcessState::resetAll();
    std::error_code ec;
    fs::remove_all(gHome, ec);

    const auto ours = reporter.times.find("BM_RecentPeople_Ours");
    const auto plain = reporter.times.find("BM_RecentPeople_PlainSQLCipher");
    if (ours != reporter.times.end() && plain != reporter.times.end() && plain->second > 0) {
        std::printf("database ratio: %.2f\n", ours->second / plain->second);
    }
    return 0;
}
