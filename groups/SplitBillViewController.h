#pragma once
#include <cstdint>

#include "platform/ui/ViewController.h"

namespace tovan {

// The group editor. Only what the tab screens use is here until the group screens are built.
class SplitBillViewController : public plat::ui::ViewController {
public:
    SplitBillViewController() { setTitle("SplitBillViewController"); }

    int64_t parentScreen = 0;       // 1: opened from a tab screen
    int64_t groupScreenStatus = 0;  // 1: a new group
    void setParentScreen(int64_t screen) { parentScreen = screen; }
    void setGroupScreenStatus(int64_t status) { groupScreenStatus = status; }
};

}  // namespace tovan
