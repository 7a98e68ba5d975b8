// The recent-items cache: storing, then reading back, the 20 recently picked people and the
// 20 recently paid merchants, one transaction per item as the app writes them, through the
// models and our database wrapper, and the same statements on SQLCipher alone.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/DatabaseRatio.h"
#include "bench/support/PlainSQLCipher.h"
#include "bench/support/SamplePeople.h"
#include "core/store/HXDBFunctions.h"
#include "merchant/P2BMerchantInfo.h"
#include "tests/support/RecentMerchants.h"

namespace {

namespace fs = std::filesystem;
using tovan::HXDBDataTable;
using tovan::HXDBFunctions;
using tovan::HXSQLQuery;
using tovan::P2BMerchantInfo;

// Sets the amount of data on both sides and also the row count that checkRows expects, so changing
// it keeps them in step.
constexpr int kItems = 20;

// One paid merchant, half of them with a logo.
std::shared_ptr<P2BMerchantInfo> merchant(int i) {
    // Each index gives its own ids and names. For 1 to 20 the sale unit ids run from 2001 to 2020,
    // and the ten even indexes get logo ids 702 to 720.
    auto m = std::make_shared<P2BMerchantInfo>();
    m->saleUnitId = std::to_string(2000 + i);
    m->serialNumber = "SN" + std::to_string(i);
    m->saleUnitName = "Merchant " + std::to_string(i);
    m->companyName = "Merchant " + std::to_string(i) + " AS";
    m->merchantType = 1;
    if (i % 2 == 0) {
        m->merchantImage.logoId = 700 + i;
        m->merchantImage.updatedOn = "2017-03-01 10:00:00.000";
        m->merchantImage.updateLogoUrlPath();
    }
    return m;
}

using tovan::bench::freshProcess;

// Turns a wrong count into a benchmark error, so a side that stored or read too little does not
// pass as a fast one. The counts are those of the last iteration, since each one overwrites them.
void checkRows(benchmark::State& state, long people, long merchants) {
    if (people != kItems || merchants != kItems) state.SkipWithError("wrong number of rows");
}

void BM_RecentCache_Models(benchmark::State& state) {
    long peopleRows = 0, merchantRows = 0;
    for (auto _ : state) {
        // Resetting the state and building the model objects stay outside the timing, which
        // resumes just before the first database access.
        state.PauseTiming();
        freshProcess();
        std::vector<std::shared_ptr<tovan::P2pUser>> people;
        std::vector<std::shared_ptr<P2BMerchantInfo>> merchants;
        for (int i = 1; i <= kItems; ++i) {
            people.push_back(std::make_shared<tovan::P2pUser>(tovan::bench::samplePerson(i)));
            merchants.push_back(merchant(i));
        }
        state.ResumeTiming();
        // Fetched after timing resumes, so any work done by this call is measured, just as the
        // other benchmark measures opening its connection.
        auto& db = HXDBFunctions::sharedDBFunctions();
        for (const auto& p : people) {
            // The outcome arrives through the handler, which marks the whole benchmark as failed
            // if a single person is not stored.
            tovan::P2pUser::insertUserIntoLocalDBWithCompletionHandler(p, [&state](bool ok) {
                if (!ok) state.SkipWithError("person not stored");
            });
        }
        for (const auto& m : merchants) {
            // The operation type 1 must equal the one given to queriesForMerchantOperationType in
            // the other benchmark, or the two sides would not be storing the same thing.
            m->insertSelectedMerchantToDatabaseForMerchantOperationTypeWithCompletionHandler(1, [&state](bool ok) {
                if (!ok) state.SkipWithError("merchant not stored");
            });
        }
        // The people are read with the person cache's own query; its read-back also starts
        // loading every picture, which is not database work.
        auto peopleTable = db.readFromTableExecutingQuery(tovan::P2pUser::kRecentPeopleQuery);
        auto merchantTable = db.readFromTableExecutingQuery(tovan::test::kRecentPaidMerchants);
        // Merchants are turned back into model objects within the timing. A missing table gives an
        // empty list, so its count of 0 fails checkRows.
        auto readBack = merchantTable ? P2BMerchantInfo::getMerchantListFromTable(*merchantTable)
                                      : std::vector<std::shared_ptr<P2BMerchantInfo>>{};
        // A missing people table is recorded as -1, which can never equal kItems.
        peopleRows = peopleTable ? peopleTable->rowCount() : -1;
        merchantRows = static_cast<long>(readBack.size());
        benchmark::DoNotOptimize(peopleTable);
        benchmark::DoNotOptimize(readBack);
    }
    checkRows(state, peopleRows, merchantRows);
}
BENCHMARK(BM_RecentCache_Models)->Unit(benchmark::kMillisecond);

// The same statements on one connection that stays open, keyed once with the same kind of key.
void BM_RecentCache_PlainSQLCipher(benchmark::State& state) {
    // The statements for people and merchants are prepared once before the loop, so this side is
    // timed on running them, not on building them.
    const auto people = tovan::bench::samplePeopleBatches(kItems);
    std::vector<std::vector<HXSQLQuery>> merchants;
    for (int i = 1; i <= kItems; ++i) merchants.push_back(merchant(i)->queriesForMerchantOperationType(1));
    long peopleRows = 0, merchantRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshProcess();
        // The returned path is not used here. The call comes after the reset and before the key is
        // fetched, all while the timer is paused.
        HXDBFunctions::sharedDBFunctions().checkAndGetDBFilePath();
        const std::string key = tovan::bench::PlainSQLCipher::wrapperKey();
        // The plain side writes to a database file of its own name.
        const fs::path path = tovan::bench::ratioHome() / "home" / "plain.sqlite";
        state.ResumeTiming();
        // Opening with the key is timed. The object lives for one iteration, so a single
        // connection serves all its writes and both reads and is gone before the next reset.
        tovan::bench::PlainSQLCipher db(path, key);
        for (const auto& batch : people) {
            // Each call passes one batch, and the merchants have one batch per item, so the 20 of
            // them take 20 calls.
            if (!db.execute(batch)) state.SkipWithError("person not stored");
        }
        for (const auto& batch : merchants) {
            if (!db.execute(batch)) state.SkipWithError("merchant not stored");
        }
        // The rows stay as plain tables here, while the other benchmark also converts the
        // merchants into objects, so that conversion counts towards the models' time.
        HXDBDataTable peopleTable = db.read(tovan::test::kRecentPeople);
        HXDBDataTable merchantTable = db.read(tovan::test::kRecentPaidMerchants);
        peopleRows = peopleTable.rowCount();
        merchantRows = merchantTable.rowCount();
        benchmark::DoNotOptimize(peopleTable);
        benchmark::DoNotOptimize(merchantTable);
    }
    checkRows(state, peopleRows, merchantRows);
}
BENCHMARK(BM_RecentCache_PlainSQLCipher)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Both names must match the registered functions above, with the models first and plain
    // SQLCipher second. The returned value becomes the exit code.
    return tovan::bench::runDatabaseRatio(argc, argv, "cache", "BM_RecentCache_Models",
                                          "BM_RecentCache_PlainSQLCipher");
}
