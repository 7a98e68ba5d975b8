#pragma once
#include <cstdint>

#include "platform/ui/ViewController.h"

namespace tovan {

// The PIN screen. Only what the launch sequence uses is here until the login flow is built.
class PasscodeNewViewController : public plat::ui::ViewController {
public:
    PasscodeNewViewController() { setTitle("PasscodeNewViewController"); }

    int64_t selectScreen = 0;  // 2: PIN login
    void setSelectScreen(int64_t screen) { selectScreen = screen; }
    // Starts the fingerprint login when it may; nothing to start until the login flow exists.
    void callTouchID() {}
};

}  // namespace tovan
