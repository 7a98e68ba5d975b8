#pragma once

namespace tovan {

// The groups tab, the group screen and the group editor in the main storyboard (each unless
// taken already).
void registerGroupScreens();

}  // namespace tovan
