#pragma once

namespace tovan {

// Registers the profile's screens under their storyboard identifiers. Identifiers already
// taken are left alone.
void registerProfileScreens();

}  // namespace tovan
