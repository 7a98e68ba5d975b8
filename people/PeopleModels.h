#pragma once

namespace tovan {

// Registers what lower layers make of the people subsystem: the models behind the paging
// loader's people list (type 7) and conversation (type 9). Called once at start, beside the
// screen registrations.
void registerPeopleModels();

}  // namespace tovan
