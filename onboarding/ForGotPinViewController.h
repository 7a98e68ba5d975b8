#pragma once
#include <cstdint>

#include "shell/BaseViewViewController.h"

namespace tovan {

// The forgotten-PIN screen. Only what the PIN screen sets is here until that flow is built.
class ForGotPinViewController : public BaseViewViewController {
public:
    ForGotPinViewController() { setTitle("ForGotPinViewController"); }

    int64_t ForgotScreen = 0;  // 1 re-activate a locked profile, 2 forgotten PIN
    void setForgotScreen(int64_t mode) { ForgotScreen = mode; }
};

}  // namespace tovan
