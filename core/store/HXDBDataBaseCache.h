#pragma once
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/store/HXDBDataBaseCacheProtocol.h"

namespace tovan {

class P2BMerchantInfo;
class P2pUser;

// The recently paid merchants, the recently searched merchants and the recently picked
// people, in memory for the whole process. Each list is newest first, holds an item once
// (by fetchUniqueId) and keeps at most 20 items after every update. A list is absent until
// first set or updated. Main thread only: database readers and writers hand their results
// to the main thread before they touch these lists.
class HXDBDataBaseCache {
public:
    template <class T>
    using List = std::vector<std::shared_ptr<T>>;
    static constexpr size_t kMaximumItems = 20;

    static HXDBDataBaseCache& sharedDBCache();

    // The updates are templates only so that they are compiled where the merchant or person
    // class is complete (the template argument is never deduced nor given): the cache itself
    // knows those classes by name only.
    template <class Merchant = P2BMerchantInfo>
    void insertOrUpdatePaidMerchantListWithMerchatInfo(const std::shared_ptr<std::type_identity_t<Merchant>>& merchant) {
        updateList(latestPaidMerchantList, merchant, false);
    }
    template <class Merchant = P2BMerchantInfo>
    void insertOrUpdateSearchedMerchantListWithMerchatInfo(const std::shared_ptr<std::type_identity_t<Merchant>>& merchant) {
        updateList(latestSearchedMerchantList, merchant, false);
    }
    template <class Person = P2pUser>
    void insertOrUpdateSearchedUserListWithUserInfo(const std::shared_ptr<std::type_identity_t<Person>>& person) {
        updateList(latestSearchedUserList, person, false);
    }
    template <class Merchant = P2BMerchantInfo>
    void updatePaidMerchantListWithMerchatInfo(const std::shared_ptr<std::type_identity_t<Merchant>>& merchant) {
        updateList(latestPaidMerchantList, merchant, true);
    }

    // Insert mode: the item moves to the front (an earlier entry with its id is removed).
    // Replace mode: the item takes the place of the last entry with its id; without one,
    // nothing changes. Then the list is cut to 20.
    template <class T>
    static void updateListWithObjectReplacingIfExists(List<T>& list, const std::shared_ptr<T>& item, bool replace);

    void removeDataBasecache();

    std::optional<List<P2BMerchantInfo>> latestPaidMerchantList;
    std::optional<List<P2BMerchantInfo>> latestSearchedMerchantList;
    std::optional<List<P2pUser>> latestSearchedUserList;

private:
    HXDBDataBaseCache() = default;
    // Creates the list when absent, then updates it.
    template <class T>
    static void updateList(std::optional<List<T>>& list, const std::shared_ptr<T>& item, bool replace) {
        if (!list) list.emplace();
        updateListWithObjectReplacingIfExists(*list, item, replace);
    }
};

template <class T>
void HXDBDataBaseCache::updateListWithObjectReplacingIfExists(List<T>& list, const std::shared_ptr<T>& item,
                                                             bool replace) {
    static_assert(std::is_base_of_v<HXDBDataBaseCacheProtocol, T>, "cache items name their unique id");
    if (!item) return;
    const std::string key = item->fetchUniqueId();
    auto matches = [&key](const std::shared_ptr<T>& entry) { return entry && entry->fetchUniqueId() == key; };
    if (replace) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (matches(*it)) {
                *it = item;
                break;
            }
        }
    } else {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (matches(*it)) {
                list.erase(it);
                break;
            }
        }
        list.insert(list.begin(), item);
    }
    if (list.size() > kMaximumItems) list.resize(kMaximumItems);
}

}  // namespace tovan
