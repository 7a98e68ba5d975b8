#pragma once

namespace tovan::ProfileStores {

// What the phone keeps for the user outside the profile itself, cleared when the profile is
// deleted and from the settings. Main thread only.

// Whether the watch configuration (favourites, templates, maximum amount) holds any record.
bool watchStoreHoldsAny();
// Removes every record of the watch configuration, leaving an empty store.
void clearWatchStore();
// Deletes the picture disk cache and forgets its index.
void clearPictureCache();

}  // namespace tovan::ProfileStores
