#pragma once
#include <memory>
#include <string>

#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

namespace tovan {

// Registers the screens the shell opens whose subsystems are not built yet, each under its
// storyboard identifier, titled with that identifier so the console shows which screen is up.
// An identifier already registered by its own subsystem is left alone.
void registerShellPlaceholderScreens();

// A factory of the screen class under the identifier, unless the identifier is taken already.
template <typename Screen>
void registerScreenUnlessTaken(const std::string& storyboard, const std::string& identifier) {
    if (plat::ui::Storyboard::hasIdentifier(storyboard, identifier)) return;
    plat::ui::Storyboard::registerFactory(storyboard, identifier, [] { return std::make_shared<Screen>(); });
}

// A screen titled with its identifier, registered unless the identifier is taken already.
void registerPlaceholderScreen(const std::string& storyboard, const std::string& identifier);

// A new screen of the storyboard by identifier; the placeholders are registered first when
// the identifier is unknown, so the shell never asks a storyboard for a screen it lacks.
std::shared_ptr<plat::ui::ViewController> instantiateShellScreen(const std::string& storyboard,
                                                                 const std::string& identifier);

// A new screen of the storyboard by identifier when its subsystem has registered it, else
// none; no placeholder is registered.
std::shared_ptr<plat::ui::ViewController> instantiateRegisteredScreen(const std::string& storyboard,
                                                                      const std::string& identifier);

}  // namespace tovan
