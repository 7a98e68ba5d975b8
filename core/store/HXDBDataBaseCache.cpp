#include "core/store/HXDBDataBaseCache.h"

#include <mutex>

#include "platform/base/ProcessState.h"

namespace tovan {

namespace {

std::unique_ptr<HXDBDataBaseCache>& instanceSlot() {
    static std::unique_ptr<HXDBDataBaseCache> slot;
    return slot;
}

}  // namespace

HXDBDataBaseCache& HXDBDataBaseCache::sharedDBCache() {
    static std::mutex m;
    std::lock_guard lock(m);
    auto& slot = instanceSlot();
    if (!slot) {
        slot.reset(new HXDBDataBaseCache());
        plat::ProcessState::registerReset([] { instanceSlot().reset(); });
    }
    return *slot;
}

void HXDBDataBaseCache::removeDataBasecache() {
    if (latestPaidMerchantList) latestPaidMerchantList->clear();
    if (latestSearchedMerchantList) latestSearchedMerchantList->clear();
    if (latestSearchedUserList) latestSearchedUserList->clear();
}

}  // namespace tovan
