#pragma once

namespace tovan {

// The application delegate's pending merchant payment is a request handed over by another
// application (merchant transaction type 22). For the layers below the merchant subsystem,
// which know the payment's class by name only.
bool hasPendingInAppPayment();

}  // namespace tovan
