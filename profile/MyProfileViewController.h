#pragma once
#include <memory>

#include "platform/ui/ViewController.h"
#include "profile/profileViewController_delegate.h"

namespace tovan {

// The profile screen. Only what the tab screens use is here until the profile screens are
// built.
class MyProfileViewController : public plat::ui::ViewController {
public:
    MyProfileViewController() { setTitle("MyProfileVC"); }

    // The tab screen that opened the profile; told about logout and deletion.
    std::weak_ptr<profileViewController_delegate> callBackMyprofile;
    void setCallBackMyprofile(const std::shared_ptr<profileViewController_delegate>& screen) { callBackMyprofile = screen; }
};

}  // namespace tovan
