#pragma once
#include <cstdint>

#include "platform/ui/Object.h"

namespace tovan {

// The purchases tab's container as its two children (due payments, purchases) see it: they
// talk to each other only through it.
class P2BTabUIHandler : public virtual plat::ui::Object {
public:
    // YES sends the menu strip behind the lists; with sync the container records the state.
    virtual void updateUIForFullScreenWithSyncRequiredStatus(bool fullScreen, bool sync) = 0;
    // 0 due payments, 1 purchases; other values do nothing.
    virtual void updateUIForSelectedTab(int64_t tab) = 0;
    virtual void updateChildControllerTabAppearanceInitiatedFromTab(int64_t tab) = 0;
    virtual bool isOpenedInFullScreen() = 0;
    virtual int64_t currentlyActiveTab() = 0;
};

}  // namespace tovan
