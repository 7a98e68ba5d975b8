// The counts of numbers past what memory holds go to the service's own store on disk and come
// back when counted again: each number is in one place, held by when its counts end, and nothing
// a stranger answered is forgotten while it binds.
#include <set>
#include <string>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovan::service

