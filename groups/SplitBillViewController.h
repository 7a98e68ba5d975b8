#pragma once
#include <cstdint>

#include "ui/StandInScreen.h"

namespace tovan {

// The group editor. Only what the tab screens use is here until the group screens are built;
// until then it stands in with a way back.
class SplitBillViewController : public StandInScreen {
public:
    SplitBillViewController() : StandInScreen("SplitBillViewController") {}

    int64_t parentScreen = 0;       // 1: opened from a tab screen
    int64_t groupScreenStatus = 0;  // 1: a new group
    void setParentScreen(int64_t screen) { parentScreen = screen; }
    void setGroupScreenStatus(int64_t status) { groupScreenStatus = status; }
};

}  // namespace tovan
