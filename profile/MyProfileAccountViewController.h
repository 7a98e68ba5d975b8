#pragma once
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace tovan {

class CustomerProfile;

// The profile's bank-account screen. Only what the profile screen hands it and what the
// forgotten-PIN screen reads is here until the account change is built.
class MyProfileAccountViewController : public plat::ui::ViewController {
public:
    MyProfileAccountViewController() {
        storyboardIdentifier = "MyProfileAccountViewController";
        setTitle("MyProfileAccountViewController");
    }

    // The registered account as the profile shows it ("1234.56.78903").
    std::string strAccountNumber;
    void setStrAccountNumber(const std::string& number) { strAccountNumber = number; }
    std::shared_ptr<CustomerProfile> objLoginUserDetail;
    void setObjLoginUserDetail(const std::shared_ptr<CustomerProfile>& profile) { objLoginUserDetail = profile; }

    // The new bank account number as typed (clear text), sent once the identity is proved.
    std::string strChangedAccountNumber;
};

}  // namespace tovan
