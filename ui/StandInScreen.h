#pragma once
#include <string>

#include "platform/ui/ViewController.h"

namespace tovan {

// A screen shown in place of one that is not built yet. It always leaves a way back: pushed,
// it has the navigation bar's back button; as the first screen of a navigation presented over
// another, it gets a Cancel button that closes it.
class StandInScreen : public plat::ui::ViewController {
public:
    StandInScreen() = default;
    explicit StandInScreen(const std::string& title) { setTitle(title); }
    void viewWillAppear(bool animated) override;
};

}  // namespace tovan
