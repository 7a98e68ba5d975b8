#pragma once

namespace tovan {

// Registers the person-to-person payment screens under their storyboard identifiers, and a
// titled placeholder for each later screen this flow opens that is not registered yet.
void registerP2PScreens();

}  // namespace tovan
