#pragma once

namespace tovan {

// Registers the person-to-person payment screens under their storyboard identifiers, and a
// titled placeholder for each later screen this flow opens that is not registered yet.
void registerP2PScreens();

// Lets the lower layers make the person-to-person data handler (the factory and the paging
// request). Called once at start, beside the other subsystems' models.
void registerP2PModels();

}  // namespace tovan
