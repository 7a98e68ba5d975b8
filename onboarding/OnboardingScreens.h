#pragma once

namespace tovan {

// Registers the screens of registration and login under their storyboard identifiers: the
// PIN screen, and, until their flows are built, the forgotten-PIN screen, the terms pages and
// the settings screen the PIN change returns to. Also makes the home tab bar reachable in
// "TabMenu", where the login takes it from. Called once at start.
void registerOnboardingScreens();

// Lets the lower layers reach the login subsystem's models: the keychain tells the customer
// profile the stored number, and the fingerprint answers are read into TouchId. Called once
// at start, beside the other subsystems' models.
void registerOnboardingModels();

}  // namespace tovan
