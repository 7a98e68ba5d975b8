#pragma once
#include <cstdint>

#include "platform/ui/ViewController.h"

namespace tovan {

// Balance and limits. Only what the profile screen hands it is here until the screen is built.
class BalanceViewController : public plat::ui::ViewController {
public:
    BalanceViewController() {
        storyboardIdentifier = "BalanceViewController";
        setTitle("BalanceViewController");
    }

    int64_t selectScreen = 0;  // 1: opened from the profile
    void setSelectScreen(int64_t screen) { selectScreen = screen; }
};

}  // namespace tovan
