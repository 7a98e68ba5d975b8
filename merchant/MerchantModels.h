#pragma once

namespace tovan {

// Registers what lower layers make of the merchant subsystem: the merchant data handler of
// the data-handler factory and the model behind the paging loader's sale-unit history
// (type 2). Called once at start, beside the screen registrations.
void registerMerchantModels();

}  // namespace tovan
