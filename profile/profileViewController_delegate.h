#pragma once
#include <string>

#include "platform/ui/Object.h"

namespace tovan {

// The screen that opened the profile: told when the profile picture changed and when the
// user logged out ("Logout") or deleted the profile ("Delete").
class profileViewController_delegate : public virtual plat::ui::Object {
public:
    virtual void updateProfileImage() {}
    virtual void logoutDeleteApplication(const std::string& kind) {}
};

}  // namespace tovan
