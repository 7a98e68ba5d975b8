#pragma once
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

namespace tovan::test {

// Every test starts as a fresh process would: empty process state, the manual clock, the
// main loop bound to the test's thread, key-echo texts, and a data directory, keychain store
// and settings file of its own in a temporary folder that is removed afterwards.
class TovanTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The permission bits of a file or folder.
    static unsigned fileMode(const std::filesystem::path& path);
    // The copies of a damaged file that were moved aside beside it ("<name>.damaged-<stamp>").
    static std::vector<std::filesystem::path> damagedCopiesOf(const std::filesystem::path& file);

    std::filesystem::path tempDir;
};

}  // namespace tovan::test
