#pragma once
#include <string>

#include "platform/ui/ViewController.h"

namespace tovan {

// The profile's bank-account screen. Only what the forgotten-PIN screen reads is here until
// the profile screens are built.
class MyProfileAccountViewController : public plat::ui::ViewController {
public:
    MyProfileAccountViewController() { storyboardIdentifier = "MyProfileAccountViewController"; }

    // The new bank account number as typed (clear text), sent once the identity is proved.
    std::string strChangedAccountNumber;
};

}  // namespace tovan
