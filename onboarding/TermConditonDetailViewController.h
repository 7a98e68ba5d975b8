#pragma once
#include <cstdint>
#include <string>

#include "onboarding/termsConditionDelegate.h"
#include "platform/ui/Object.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

// The terms page. Only what the PIN screen sets is here until the terms flow is built; the
// delegate is told the outcome.
class TermConditonDetailViewController : public BaseViewViewController {
public:
    TermConditonDetailViewController() { setTitle("TermConditonDetailViewController"); }

    plat::ui::Weak<termsConditionDelegate> delegate;
    std::string strMessage;        // the page address
    int64_t detailScreenType = 0;  // 2: terms changed at login
    void setStrMessage(const std::string& address) { strMessage = address; }
    void setDetailScreenType(int64_t type) { detailScreenType = type; }
};

}  // namespace tovan
