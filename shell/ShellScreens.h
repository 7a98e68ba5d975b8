#pragma once
#include <memory>

namespace plat::ui {
class ViewController;
class Window;
}  // namespace plat::ui

namespace tovan {

class InActivityLogout;

// Registers the shell's screens in "MainStoryboard" under their identifiers: the
// introduction, splash, service-down and root tab bar screens. Called once at start.
void registerShellScreens();

// Lets the lower layers make and reach the models and handlers of the later subsystems (the
// paging loader's list models, the merchant and people data handlers, the fingerprint answer,
// the profile's stored number): each subsystem registers its own.
// Called once at start; calling it again changes nothing.
void registerSubsystemModels();

// The process as the program starts it: every screen registered, `application` shared with the
// application delegate as its delegate, and a key window showing `launchScreen` in a navigation
// controller. Returns the window, which the delegate holds too.
std::shared_ptr<plat::ui::Window> installApplication(std::shared_ptr<InActivityLogout> application,
                                                     std::shared_ptr<plat::ui::ViewController> launchScreen);

}  // namespace tovan
