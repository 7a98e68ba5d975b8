#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tovan::service {

// The counts of numbers that memory does not hold, on disk: a SQLite file the service makes for
// itself in the temporary folder when it first needs one (private to the user, mode 0600) and
// unlinks from the folder as soon as it is open and keyed, so that the file lives as long as this
// process holds it open and no longer, however the process ends. It is encrypted by SQLCipher
// under a random key drawn for it that only this process holds, so the file read without it
// shows nothing. Counts need not outlive the process, so nothing is synced, no journal is kept
// and the key is never kept anywhere. Each number's counts are one row with when they stop
// binding and when part of them stops binding before the rest, indexed by number and by those
// times, so that a number is found, the spent ones are deleted and the rows due to shrink are
// found without a scan. What the counts say is the caller's (Proofs): here they are bytes.
// Not thread-safe: the operator world's lock guards it.
class ProofStore {
public:
    // A store in a fresh file; none when the file cannot be made or opened.
    static std::unique_ptr<ProofStore> open();
    ~ProofStore();
    ProofStore(const ProofStore&) = delete;
    ProofStore& operator=(const ProofStore&) = delete;

    // Keeps the number's counts (in place of any kept already); false when the file refused them.
    // `trimsAt`, when before `bindsUntil`: when part of them stops binding before the rest, so
    // that they are to be written again smaller then (dueForTrim); 0 when never.
    bool put(const std::string& number, double bindsUntil, double trimsAt, const plat::Bytes& counts);
    // At most `most` of the numbers whose counts are due to be written again smaller by `now`,
    // those due first first, through the index (no scan however many are due); each is handed
    // out once, the rest stay due for the next call. One handed out that is not written again
    // (its rewrite failed) is due again kRetrySeconds later, until its counts stop binding.
    std::vector<std::string> dueForTrim(double now, size_t most);
    static constexpr double kRetrySeconds = 60;
    // How many are due by `now` (for tests: it counts through the index).
    size_t dueCount(double now) const;
    std::optional<plat::Bytes> get(const std::string& number) const;
    void remove(const std::string& number);
    // Deletes the numbers whose counts stop binding by `now`, through the index.
    void dropSpent(double now);
    size_t size() const { return rows_; }
    // What the rows take on disk: the file's pages in use (the pages rows that shrank or went
    // left free are used again before the file grows); and what SQLite holds of it in memory
    // (its page cache, bounded by kCacheBytes, and its statements).
    uint64_t bytesInUse() const;
    size_t memoryBytes() const;
    static constexpr size_t kCacheBytes = size_t{2} << 20;
private:
    ProofStore() = default;
    sqlite3* db_ = nullptr;
    std::string named_;  // its name in the folder until it is unlinked
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* dropSpent_ = nullptr;
    sqlite3_stmt* earliestOf_ = nullptr;
    sqlite3_stmt* dueForTrim_ = nullptr;
    sqlite3_stmt* trimmed_ = nullptr;
    sqlite3_stmt* dueCount_ = nullptr;
    sqlite3_stmt* earliestTrimOf_ = nullptr;
    size_t rows_ = 0;
    // When the first kept counts stop binding: nothing to delete before then.
    double earliest_ = 0;
    // When the first kept counts are due to be trimmed: none is before then.
    double earliestTrim_ = std::numeric_limits<double>::infinity();
};

}  // namespace tovan::service
