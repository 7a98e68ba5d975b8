#include "ui/LazypicCacheIndex.h"

#include <algorithm>
#include <system_error>

#include "platform/base/Files.h"
#include "platform/base/ProcessState.h"

namespace tovan {

namespace {

constexpr const char* kCacheFolderName = "spiltbill";
constexpr size_t kMaxFileNameBytes = 255;

}  // namespace

LazypicCacheIndex& LazypicCacheIndex::shared() {
    static std::unique_ptr<LazypicCacheIndex> instance;
    if (!instance) {
        instance.reset(new LazypicCacheIndex());
        plat::ProcessState::registerReset([] { instance.reset(); });
    }
    return *instance;
}

void LazypicCacheIndex::intilizeLruChache() {
    arrCacheFile.clear();
    getAllFilesizeFromCache();
}

void LazypicCacheIndex::getAllFilesizeFromCache() {
    arrCacheFile.clear();
    fileSize = 0;
    std::error_code ec;
    const auto folder = imageCachePath();
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return;
    for (const auto& item : it) {
        std::error_code itemError;
        const auto status = item.symlink_status(itemError);
        if (itemError) continue;
        uint64_t size = 0;
        if (std::filesystem::is_regular_file(status)) {
            size = item.file_size(itemError);
            if (itemError) size = 0;
        }
        fileSize += size;
        const std::string name = item.path().filename().string();
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
            auto entry = std::make_shared<LruCacheBO>();
            entry->strFilename = (folder / name).string();
            entry->dateCreated = item.last_write_time(itemError);
            entry->fileSizeofFile = size;
            arrCacheFile.push_back(std::move(entry));
        }
    }
}

void LazypicCacheIndex::record(const std::string& path, uint64_t size) {
    for (auto it = arrCacheFile.begin(); it != arrCacheFile.end();) {
        if ((*it)->strFilename == path) {
            fileSize -= std::min(fileSize, (*it)->fileSizeofFile);
            it = arrCacheFile.erase(it);
        } else {
            ++it;
        }
    }
    fileSize += size;
    if (fileSize >= kCacheBudget) evictToBudget();
}

void LazypicCacheIndex::evictToBudget() {
    std::vector<std::shared_ptr<LruCacheBO>> byDate = arrCacheFile;
    std::stable_sort(byDate.begin(), byDate.end(),
                     [](const auto& a, const auto& b) { return a->dateCreated < b->dateCreated; });
    for (const auto& entry : byDate) {
        if (fileSize < kCacheBudget) break;
        std::error_code ec;
        if (!std::filesystem::remove(entry->strFilename, ec) || ec) continue;
        auto it = std::find(arrCacheFile.begin(), arrCacheFile.end(), entry);
        if (it != arrCacheFile.end()) arrCacheFile.erase(it);
        fileSize -= std::min(fileSize, entry->fileSizeofFile);
    }
}

std::filesystem::path LazypicCacheIndex::imageCachePath() {
    return plat::files::cachesDirectory() / kCacheFolderName;
}

std::optional<std::filesystem::path> LazypicCacheIndex::cacheFileForURL(const std::string& pseudoURL) {
    std::string name = pseudoURL;
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    name += ".png";
    // With every "/" gone the name is one component and cannot be "." or ".."; a NUL would
    // cut the name short at the system call, and an over-long name cannot be created.
    if (name.find('\0') != std::string::npos || name.size() > kMaxFileNameBytes) return std::nullopt;
    return imageCachePath() / name;
}

}  // namespace tovan
