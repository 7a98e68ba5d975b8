#pragma once
#include <string>

#include "platform/ui/Object.h"

namespace tovan {

// Told the outcome of the card issuer's 3-D Secure page: YES verified (with the transaction
// text of the redirect, empty when it had none), NO cancelled (merchant payments only).
class d3SecurevalidationDelegate : public virtual plat::ui::Object {
public:
    virtual void d3SecureValidationSucceedWithTransactionID(bool succeeded, const std::string& transactionId) = 0;
};

}  // namespace tovan
