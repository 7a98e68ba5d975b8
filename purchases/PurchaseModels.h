#pragma once

namespace tovan {

// Registers the models behind the paging loader's purchase lists: purchases (type 1), due and
// archived payments (types 5 and 6) and the merchant search (type 10). Called once at start,
// beside the screen registrations.
void registerPurchaseModels();

}  // namespace tovan
