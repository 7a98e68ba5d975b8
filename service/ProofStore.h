#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tovan::service {

// The counts of numbers that memory does not hold, on disk: a SQLite file the service makes for
// itself in the temporary folder when it first needs one (private to the user, mode 0600) and
// removes when it closes, encrypted by SQLCipher under a random key drawn for it that only this
// process holds, so the file read without it shows nothing. Counts need not outlive the
// process, so nothing is synced, no journal is kept and the key is never kept anywhere. Each number's counts are one row with when they stop binding, indexed by
// number and by that time, so that a number is found, and the spent ones are deleted, without
// a scan. What the counts say is the caller's (Proofs): here they are bytes.
// Not thread-safe: the operator world's lock guards it.
class ProofStore {
public:
    // A store in a fresh file; none when the file cannot be made or opened.
    static std::unique_ptr<ProofStore> open();
    ~ProofStore();
    ProofStore(const ProofStore&) = delete;
    ProofStore& operator=(const ProofStore&) = delete;

    // Keeps the number's counts (in place of any kept already); false when the file refused them.
    bool put(const std::string& number, double bindsUntil, const plat::Bytes& counts);
    std::optional<plat::Bytes> get(const std::string& number) const;
    void remove(const std::string& number);
    // Deletes the numbers whose counts stop binding by `now`, through the index.
    void dropSpent(double now);
    size_t size() const { return rows_; }
    // About what the file takes on disk, and what SQLite holds of it in memory (its page cache,
    // bounded by kCacheBytes, and its statements).
    uint64_t fileBytes() const;
    size_t memoryBytes() const;
    static constexpr size_t kCacheBytes = size_t{2} << 20;
    // Where its file is.
    const std::string& path() const { return path_; }

private:
    ProofStore() = default;
    sqlite3* db_ = nullptr;
    std::string path_;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* dropSpent_ = nullptr;
    sqlite3_stmt* earliestOf_ = nullptr;
    size_t rows_ = 0;
    // When the first kept counts stop binding: nothing to delete before then.
    double earliest_ = 0;
};

}  // namespace tovan::service
