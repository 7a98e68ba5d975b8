// The counts of numbers past what memory holds go to the service's own store on disk and come
// back when counted again: each number is in one place, held by when its counts end, and nothing
// a stranger answered is forgotten while it binds.
#include <sqlcipher/sqlite3.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/world/ProofStore.h"
#include "service/world/Proofs.h"

namespace tovan::service {
namespace {

std::string storedNumber(int i) { return "4" + std::to_string(1000000 + i); }

TEST(ProofStoreTest, CountsPastMemoryGoToTheStoreAndBindAsEver) {
    Proofs proofs;
    proofs.numbersInMemory = 4;
    std::set<std::string> persons;
    proofs.isPerson = [&](const std::string& number) { return persons.count(number) != 0; };
    const ProofAsker stranger{ProofAsker::Kind::OtherPhone, "phone:a-strangers"};
    constexpr double kFreeze = 120;
    constexpr int kNumbers = 20;
    double now = 1000;
    for (int i = 0; i < kNumbers; ++i) {
        ASSERT_EQ(proofs.mayIssueCode(storedNumber(i), stranger, now, "10.0.0." + std::to_string(i)),
                  Proofs::CodeVerdict::Sent)
            << "memory full is no reason to wait: " << i;
        EXPECT_FALSE(proofs.countWrong(storedNumber(i), stranger, now, kFreeze));
        EXPECT_FALSE(proofs.countWrong(storedNumber(i), stranger, now, kFreeze));
        ASSERT_EQ(proofs.checkConsistent(), "") << i;
        EXPECT_LE(proofs.held(), proofs.numbersInMemory);
        now += 60;
    }
    EXPECT_EQ(proofs.stored(), size_t{kNumbers} - proofs.numbersInMemory);
    EXPECT_EQ(proofs.numbers(), size_t{kNumbers});
    EXPECT_GT(proofs.storedBytes(), 0u);
    EXPECT_FALSE(proofs.frozen(storedNumber(0), stranger, now)) << "read where it is, from the store";

    // Each number's third wrong answer freezes its strangers, wherever its counts were kept.
    for (int i = 0; i < kNumbers; ++i) {
        EXPECT_TRUE(proofs.countWrong(storedNumber(i), stranger, now, kFreeze)) << i;
        EXPECT_TRUE(proofs.frozen(storedNumber(i), stranger, now)) << i;
        ASSERT_EQ(proofs.checkConsistent(), "") << i;
    }
    EXPECT_EQ(proofs.numbers(), size_t{kNumbers});

    // A person's counts are hers, outside the numbers held; once her profile is deleted, her
    // number is held like any other, within the memory's numbers.
    const std::string hers = "91234567";
    persons.insert(hers);
    const ProofAsker herPhone{ProofAsker::Kind::RegisteredPhone, ""};
    EXPECT_FALSE(proofs.countWrong(hers, herPhone, now, kFreeze));
    EXPECT_FALSE(proofs.countWrong(hers, herPhone, now, kFreeze));
    EXPECT_EQ(proofs.held(), proofs.numbersInMemory);
    persons.clear();
    proofs.touch(hers, now, Proofs::kCodeWindowSeconds);
    EXPECT_EQ(proofs.checkConsistent(), "");
    EXPECT_EQ(proofs.held(), proofs.numbersInMemory);
    EXPECT_EQ(proofs.numbers(), size_t{kNumbers} + 1);
    EXPECT_TRUE(proofs.countWrong(hers, herPhone, now, kFreeze)) << "her phone's third wrong, counted still";

    // Once nothing of them binds, they go: from memory and from the store.
    now += Proofs::kLongestFreezeSeconds + Proofs::kQuietSeconds + Proofs::kDaySeconds;
    proofs.touch(storedNumber(0), now, Proofs::kCodeWindowSeconds);
    EXPECT_EQ(proofs.checkConsistent(), "");
    EXPECT_EQ(proofs.numbers(), 0u);
    EXPECT_FALSE(proofs.countWrong(storedNumber(1), stranger, now, kFreeze)) << "not counted any more";
}

// A temporary folder of the test's own, made the store's $TMPDIR while it lives.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovan-store-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
        if (const char* was = std::getenv("TMPDIR")) previous = was;
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~TempFolder() {
        if (previous) ::setenv("TMPDIR", previous->c_str(), 1);
        else ::unsetenv("TMPDIR");
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    bool empty() const { return std::filesystem::is_empty(path); }
    // The bytes of the store's file, read through the descriptor this process holds it by: it
    // has no name in the folder.
    std::string storeFile() const {
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
            if (error || target.rfind(path + "/tovan-service-counts-", 0) != 0) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
        return {};
    }
    std::string path;

private:
    std::optional<std::string> previous;
};

// The store's file is encrypted under a key drawn for it alone: read without it, or with any
// other key, it is no database, and nothing of what it holds shows in its bytes; the store
// itself reads back what it wrote. Its name leaves the folder as soon as it is open: nothing is
// left behind, however the process ends.
TEST(ProofStoreTest, TheFileIsUnreadableWithoutItsKeyAndHasNoName) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    auto store = ProofStore::open();
    ASSERT_TRUE(store);
    EXPECT_TRUE(folder.empty()) << "a process killed now leaves nothing in the folder";
    const plat::Bytes counts = plat::toBytes("counts-of-the-stored-number");
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(store->put(storedNumber(i), 1000 + i, 0, counts));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(store->get(storedNumber(i)), counts) << i;
    EXPECT_TRUE(folder.empty());

    const std::string file = folder.storeFile();
    ASSERT_FALSE(file.empty());
    for (const std::string& clear : {std::string("SQLite format 3"), storedNumber(7), std::string("counts-of-the")})
        EXPECT_EQ(file.find(clear), std::string::npos) << clear;

    // A copy of its bytes, opened with no key or another one.
    const std::string copy = folder.path + "/copy";
    std::ofstream(copy, std::ios::binary) << file;
    const std::string otherKey = "PRAGMA key = \"x'" + std::string(64, 'a') + "'\";";
    for (const std::string& keying : {std::string(), otherKey}) {
        SCOPED_TRACE(keying.empty() ? "no key" : keying);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        if (!keying.empty()) {
            EXPECT_EQ(sqlite3_exec(db, keying.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM counts;", nullptr, nullptr, nullptr), SQLITE_NOTADB);
        sqlite3_close(db);
    }
    std::filesystem::remove(copy);
    EXPECT_EQ(store->get(storedNumber(39)), counts) << "still read by its own key";
    store.reset();
    EXPECT_TRUE(folder.empty());
}

// The rows due to be written again smaller are handed out a bounded number at a time, those due
// first first whatever order they were written in, each once (and written again, as the caller
// does, with nothing left to trim); those not yet due wait.
TEST(ProofStoreTest, RowsDueToShrinkAreHandedOutABoundedBatchAtATimeDueFirstFirst) {
    TempFolder folder;
    auto store = ProofStore::open();
    ASSERT_TRUE(store);
    constexpr int kDue = 150, kLater = 10;
    const plat::Bytes counts = plat::toBytes("counts");
    // Written last due first, so that the order they come out in is the index's, not the file's.
    for (int i = kDue - 1; i >= 0; --i) ASSERT_TRUE(store->put(storedNumber(i), 1e9, 1000 + i, counts));
    for (int i = 0; i < kLater; ++i) ASSERT_TRUE(store->put(storedNumber(kDue + i), 1e9, 5000 + i, counts));
    ASSERT_TRUE(store->put(storedNumber(kDue + kLater), 1e9, 0, counts)) << "one that never shrinks";
    const double now = 2000;
    EXPECT_EQ(store->dueCount(now), size_t{kDue});

    std::vector<std::string> handedOut;
    for (size_t batch : {64, 64, 64, 64}) {
        const auto due = store->dueForTrim(now, batch);
        EXPECT_EQ(due.size(), std::min<size_t>(batch, kDue - handedOut.size()));
        handedOut.insert(handedOut.end(), due.begin(), due.end());
        EXPECT_EQ(store->dueCount(now), kDue - handedOut.size()) << "the rest stay due";
        for (const std::string& number : due) ASSERT_TRUE(store->put(number, 1e9, 0, counts));
    }
    ASSERT_EQ(handedOut.size(), size_t{kDue});
    for (int i = 0; i < kDue; ++i) EXPECT_EQ(handedOut[size_t(i)], storedNumber(i)) << "due first first, each once";
    EXPECT_TRUE(store->dueForTrim(now, 64).empty());
    EXPECT_EQ(store->size(), size_t{kDue + kLater + 1}) << "handing out deletes nothing";
    EXPECT_EQ(store->get(storedNumber(3)), counts);

    EXPECT_EQ(store->dueForTrim(6000, 4).size(), 4u) << "the later ones, once their time comes";
    EXPECT_EQ(store->dueCount(6000), size_t{kLater - 4});
    EXPECT_TRUE(store->dueForTrim(6000, 0).empty());
    EXPECT_EQ(store->dueCount(6000), size_t{kLater - 4});
}

// A row handed out whose rewrite failed (nothing was written in its place) is due again a while
// later, not left at its full size until it stops binding; written again, it is due when its new
// time says; one whose counts stop binding first is dropped instead.
TEST(ProofStoreTest, ARowWhoseRewriteFailedIsDueAgainLater) {
    TempFolder folder;
    auto store = ProofStore::open();
    ASSERT_TRUE(store);
    const plat::Bytes counts = plat::toBytes("counts");
    const double retry = ProofStore::kRetrySeconds;
    ASSERT_TRUE(store->put(storedNumber(1), 1e9, 1000, counts));
    ASSERT_TRUE(store->put(storedNumber(2), 1000 + retry / 2, 1000, counts));

    EXPECT_EQ(store->dueForTrim(1000, 64).size(), 2u);
    EXPECT_EQ(store->dueCount(1000 + retry - 1), 0u) << "handed out, not due again at once";
    EXPECT_EQ(store->dueForTrim(1000 + retry - 1, 64), std::vector<std::string>{});

    store->dropSpent(1000 + retry);
    EXPECT_FALSE(store->get(storedNumber(2))) << "nothing of it binds: dropped, not tried again";
    EXPECT_EQ(store->dueForTrim(1000 + retry, 64), std::vector<std::string>{storedNumber(1)}) << "tried again";
    ASSERT_TRUE(store->put(storedNumber(1), 1e9, 5000, counts)) << "this time its rewrite holds";
    EXPECT_EQ(store->dueCount(4999), 0u);
    EXPECT_EQ(store->dueForTrim(5000, 64), std::vector<std::string>{storedNumber(1)}) << "due at its new time";
}

// A day's rows come due together; one request writes again at most its bound of them, the
// requests after it the rest. A row not yet written again binds as it did, and counts none of
// its sends past their day: an address that took its 10 codes of the day is sent one again.
TEST(ProofStoreTest, ADaysRowsShrinkABoundedNumberARequest) {
    TempFolder folder;
    constexpr int kNumbers = 150;
    constexpr double kStart = 1000, kHour = Proofs::kCodeWindowSeconds, kFreeze = 120;
    const ProofAsker stranger{ProofAsker::Kind::OtherPhone, "phone:a-strangers"};
    Proofs proofs;
    proofs.numbersInMemory = 0;
    auto address = [](int k) { return "2001:db8:" + std::to_string(k) + "::1"; };
    // One address a number, its 5 codes of the hour in two hours: its 10 of the day.
    for (int hour = 0; hour < 2; ++hour) {
        for (int k = 0; k < kNumbers; ++k) {
            for (size_t code = 0; code < Proofs::kCodesPerHour; ++code)
                ASSERT_EQ(proofs.mayIssueCode(storedNumber(k), stranger, kStart + hour * kHour + k, address(k)),
                          Proofs::CodeVerdict::Sent)
                    << k << " " << hour << " " << code;
        }
    }
    for (int k = 0; k < kNumbers; ++k) {
        const double now = kStart + 3 * kHour + k;
        EXPECT_EQ(proofs.mayIssueCode(storedNumber(k), stranger, now, address(k)), Proofs::CodeVerdict::Capped);
        for (int wrong = 0; wrong < Proofs::kWrongInARow; ++wrong) proofs.countWrong(storedNumber(k), stranger, now, kFreeze);
    }
    ASSERT_EQ(proofs.stored(), size_t{kNumbers});
    ASSERT_EQ(proofs.checkConsistent(), "");
    const uint64_t ofTheDay = proofs.storedBytes();

    // A request past their day, for a number the store does not hold.
    const double nextDay = kStart + kHour + Proofs::kDaySeconds + kNumbers;
    const std::string elsewhere = "49999999";
    EXPECT_EQ(proofs.storedToTrim(nextDay), size_t{kNumbers});
    proofs.touch(elsewhere, nextDay, kHour);
    EXPECT_EQ(proofs.storedToTrim(nextDay), kNumbers - Proofs::kRowsTrimmedPerRequest) << "one request, its bound";
    EXPECT_EQ(proofs.stored(), size_t{kNumbers});

    // The last to come due is not written again by the next request either; its day's sends
    // count for nothing all the same.
    const int last = kNumbers - 1;
    proofs.touch(storedNumber(last), nextDay, kHour);
    EXPECT_EQ(proofs.storedToTrim(nextDay), kNumbers - 2 * Proofs::kRowsTrimmedPerRequest);
    EXPECT_EQ(proofs.mayIssueCode(storedNumber(last), stranger, nextDay, address(last)), Proofs::CodeVerdict::Sent);
    EXPECT_EQ(proofs.storedToTrim(nextDay), kNumbers - 2 * Proofs::kRowsTrimmedPerRequest - 1)
        << "the row it asked for, written again as it went back";

    // The requests that follow write the rest again, a bound at a time, and nothing of what binds
    // is lost: every number's strangers' count freezes them again at their next wrong answer.
    size_t requests = 2;
    for (double now = nextDay; proofs.storedToTrim(now) > 0; now += 1) {
        const size_t before = proofs.storedToTrim(now);
        proofs.touch(elsewhere, now, kHour);
        EXPECT_EQ(proofs.storedToTrim(now), before - std::min(before, Proofs::kRowsTrimmedPerRequest));
        ASSERT_LE(++requests, size_t{10});
    }
    EXPECT_EQ(proofs.stored(), size_t{kNumbers});
    EXPECT_LT(proofs.storedBytes(), ofTheDay);
    EXPECT_EQ(proofs.checkConsistent(), "");
    const double later = nextDay + Proofs::kDaySeconds;
    for (int k = 0; k < kNumbers; ++k) EXPECT_TRUE(proofs.countWrong(storedNumber(k), stranger, later, kFreeze)) << k;
}

// A number whose strangers took the 20 codes of its day from 12 addresses, then answered wrong
// three times (their count binds for its quiet days), costs what docs/service.md says in memory; and
// once their day is over its row in the store is no larger than that of a number they asked one
// code for (the flood's), on the same terms.
TEST(ProofStoreTest, StrangersCodesFromManyAddressesStayWithinTheFigures) {
    TempFolder folder;
    constexpr int kNumbers = 256;
    constexpr double kStart = 1000, kFreeze = 120;
    constexpr double kEvening = kStart + 23 * Proofs::kCodeWindowSeconds;
    const ProofAsker stranger{ProofAsker::Kind::OtherPhone, "phone:a-strangers"};
    // Each number asked from each of its addresses in turn, round after round, hour after hour,
    // until its strangers have the codes or the day is over; the codes each number got, and from
    // how many addresses.
    auto flood = [&](Proofs& proofs, int addresses, size_t codes) {
        std::vector<std::set<int>> from(kNumbers);
        std::vector<size_t> sent(kNumbers);
        for (int hour = 0; hour < 24; ++hour) {
            const double now = kStart + hour * Proofs::kCodeWindowSeconds;
            for (int k = 0; k < kNumbers; ++k) {
                for (bool more = true; more && sent[k] < codes;) {
                    more = false;
                    for (int a = 0; a < addresses && sent[k] < codes; ++a) {
                        const std::string address = "2001:db8:" + std::to_string(k) + "::" + std::to_string(a + 1);
                        if (proofs.mayIssueCode(storedNumber(k), stranger, now, address) != Proofs::CodeVerdict::Sent)
                            continue;
                        ++sent[k];
                        from[k].insert(a);
                        more = true;
                    }
                }
            }
        }
        for (int k = 0; k < kNumbers; ++k) {
            EXPECT_EQ(sent[k], codes) << k;
            EXPECT_EQ(from[k].size(), size_t(addresses)) << k;
            for (int wrong = 0; wrong < Proofs::kWrongInARow; ++wrong)
                proofs.countWrong(storedNumber(k), stranger, kEvening, kFreeze);
            EXPECT_TRUE(proofs.frozen(storedNumber(k), stranger, kEvening)) << k;
        }
    };
    Proofs many, one;
    flood(many, 12, Proofs::kStrangersCodesBoundPerDay);
    flood(one, 1, 1);
    // The hour's places for new numbers included.
    EXPECT_LE(many.bytes() / kNumbers, 1287u) << "docs/service.md's figure for a number its strangers took from many addresses";
    EXPECT_LE(one.bytes() / kNumbers, 800u) << "docs/service.md's figure for a number as a code leaves it";

    // Memory full: every number goes to the store within its day, and its day's codes with it.
    auto spill = [&](Proofs& proofs, double now) {
        proofs.numbersInMemory = 0;
        proofs.touch(storedNumber(0), now, Proofs::kCodeWindowSeconds);
        EXPECT_EQ(proofs.stored(), size_t{kNumbers});
        EXPECT_EQ(proofs.checkConsistent(), "");
        return proofs.storedBytes();
    };
    const uint64_t manyOfTheDay = spill(many, kEvening), oneOfTheDay = spill(one, kEvening);
    EXPECT_GT(manyOfTheDay, oneOfTheDay) << "within the day the codes and addresses are kept";
    EXPECT_LE(manyOfTheDay / kNumbers, 1250u) << "docs/service.md's figure for a number stored within its day";
    // Once the day is over, each row is written again without them: no larger than the flood's.
    const double nextDay = kStart + Proofs::kDaySeconds + Proofs::kCodeWindowSeconds;
    for (Proofs* proofs : {&many, &one}) {
        // A bounded number a request: the requests that follow write the rest.
        for (int request = 0; request < 8 && proofs->storedToTrim(nextDay) > 0; ++request)
            proofs->touch(storedNumber(0), nextDay, Proofs::kCodeWindowSeconds);
        EXPECT_EQ(proofs->storedToTrim(nextDay), 0u);
        EXPECT_EQ(proofs->stored(), size_t{kNumbers}) << "their count binds still";
        EXPECT_EQ(proofs->checkConsistent(), "");
    }
    // The rows are alike; the pages the shrinking rows left free, a few, are filled by rows to come.
    EXPECT_LE(many.storedBytes(), one.storedBytes() + 4 * 4096);
    EXPECT_LE(one.storedBytes() / kNumbers, 160u) << "docs/service.md's figure, encryption included";
    EXPECT_LE(many.storedBytes() / kNumbers, 170u);
    EXPECT_TRUE(many.countWrong(storedNumber(7), stranger, nextDay, kFreeze)) << "a wrong one freezes them again";
}

// A right code brings the number's counts back from the store: the phone it proves is recorded
// before the number is placed again, so memory, full, cannot let the number go as spent first
// (its codes of the day over, nothing else binding once the strangers' count starts again).
TEST(ProofStoreTest, AProvedPhoneIsRecordedBeforeMemoryLetsANumberGo) {
    Proofs proofs;
    proofs.numbersInMemory = 1;
    const ProofAsker newPhone{ProofAsker::Kind::OtherPhone, "phone:her-new-one"};
    const double start = 1000;
    ASSERT_EQ(proofs.mayIssueCode(storedNumber(0), newPhone, start, "10.0.0.1"), Proofs::CodeVerdict::Sent);
    ASSERT_EQ(proofs.mayIssueCode(storedNumber(1), newPhone, start + 60, "10.0.0.2"), Proofs::CodeVerdict::Sent);
    ASSERT_EQ(proofs.stored(), 1u) << "the first, ending sooner, went to the store";

    const double now = start + Proofs::kDaySeconds + 30;
    proofs.countRightCode(storedNumber(0), newPhone, now);
    EXPECT_TRUE(proofs.provedPhone(storedNumber(0), newPhone.phone, now));
    EXPECT_TRUE(proofs.provedPhone(storedNumber(0), newPhone.phone, now + Proofs::kDaySeconds - 1));
    EXPECT_EQ(proofs.checkConsistent(), "");
    EXPECT_EQ(proofs.numbers(), 2u) << "the other number went to the store, not away";
}

}  // namespace
}  // namespace tovan::service

