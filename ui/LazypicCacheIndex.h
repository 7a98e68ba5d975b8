#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/LruCacheBO.h"

namespace tovan {

// The index of the picture disk cache: the cached files with their dates and sizes, and the
// running total of the folder's size. The coordinator (AppDelegateExtension's arrCacheFile,
// fileSize, intilizeLruChache, getAllFilesizeFromCache and imageCachePath) keeps it; it
// stands here, with the same meaning, until the coordinator holds it, and the coordinator's
// operations then forward to it. Main thread only.
class LazypicCacheIndex {
public:
    // The cache's budget in bytes (5 MiB): no PNG above it is written, and a write that
    // brings the total to it evicts the oldest files first.
    static constexpr uint64_t kCacheBudget = 0x500000;

    static LazypicCacheIndex& shared();

    std::vector<std::shared_ptr<LruCacheBO>> arrCacheFile;  // in the order entries were added
    uint64_t fileSize = 0;

    // A new empty index, then getAllFilesizeFromCache; called once at launch.
    void intilizeLruChache();
    // Rebuilds index and total from the folder: every item's size counts towards the total,
    // only "*.png" items get an entry. A missing folder gives an empty index and 0.
    void getAllFilesizeFromCache();
    // Counts a file about to be written under `path` with `size` bytes: an older entry of the
    // same file leaves the index first, so a rewritten file is counted once; when the total
    // reaches the budget, old files are evicted.
    void record(const std::string& path, uint64_t size);
    // Deletes files, oldest first, until the total is below the budget.
    void evictToBudget();
    // "<caches>/spiltbill".
    static std::filesystem::path imageCachePath();

    // The cache file of a picture pseudo-URL: its text with every "/" replaced by "_",
    // then ".png", inside the cache folder. None when that name could not be a plain file
    // of the folder (a NUL byte, or a name too long for the file system), so no
    // server-given id can name a file elsewhere.
    static std::optional<std::filesystem::path> cacheFileForURL(const std::string& pseudoURL);

private:
    LazypicCacheIndex() = default;
};

}  // namespace tovan
