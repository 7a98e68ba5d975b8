// The counts of numbers past what memory holds go to the service's own store on disk and come
// back when counted again: each number is in one place, held by when its counts end, and nothing
// a stranger answered is forgotten while it binds.
#include <sqlcipher/sqlite3.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "service/ProofStore.h"
#include "service/Proofs.h"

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

// The store's file is encrypted under a key drawn for it alone: read without it, or with any
// other key, it is no database, and nothing of what it holds shows in its bytes; the store
// itself reads back what it wrote.
TEST(ProofStoreTest, TheFileIsUnreadableWithoutItsKey) {
    auto store = ProofStore::open();
    ASSERT_TRUE(store);
    const plat::Bytes counts = plat::toBytes("counts-of-the-stored-number");
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(store->put(storedNumber(i), 1000 + i, counts));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(store->get(storedNumber(i)), counts) << i;

    std::ifstream in(store->path(), std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(file.empty());
    for (const std::string& clear : {std::string("SQLite format 3"), storedNumber(7), std::string("counts-of-the")})
        EXPECT_EQ(file.find(clear), std::string::npos) << clear;

    const std::string otherKey = "PRAGMA key = \"x'" + std::string(64, 'a') + "'\";";
    for (const std::string& keying : {std::string(), otherKey}) {
        SCOPED_TRACE(keying.empty() ? "no key" : keying);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(store->path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        if (!keying.empty()) {
            EXPECT_EQ(sqlite3_exec(db, keying.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM counts;", nullptr, nullptr, nullptr), SQLITE_NOTADB);
        sqlite3_close(db);
    }
    EXPECT_EQ(store->get(storedNumber(39)), counts) << "still read by its own key";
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

