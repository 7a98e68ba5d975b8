/*
 * Checks and clears user data kept outside the profile: watch records through CoredataConstant,
 * pictures through the file system and LazypicCacheIndex.
 */
#include "profile/ProfileStores.h"

#include <filesystem>
#include <system_error>

#include "core/store/CoredataConstant.h"
#include "ui/LazypicCacheIndex.h"

namespace tovan::ProfileStores {

bool watchStoreHoldsAny() {
    auto context = CoredataConstant::sharedDBManager().managedObjectContext();
    // Without a context the answer is the same as for an empty store.
    if (!context) return false;
    for (const char* entity : {"MessageTemplate", "FavoriteContact", "Maximumprice"}) {
        auto objects = CoredataConstant::retriveMessageTemplateWithmanagedObjectContextRetivevalue(entity, context);
        if (objects && !objects->empty()) return true;
    }
    return false;
}

void clearWatchStore() { CoredataConstant::sharedDBManager().clearAlltheData(); }

void clearPictureCache() {
    // With an error code a failed delete does not throw, so the index is reset either way.
    std::error_code ec;
    std::filesystem::remove_all(LazypicCacheIndex::imageCachePath(), ec);
    LazypicCacheIndex::shared().intilizeLruChache();
}

}  // namespace tovan::ProfileStores
