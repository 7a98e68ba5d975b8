#pragma once
#include "platform/ui/Object.h"

namespace tovan {

// Told by the BankID page when it ends.
class bankIDValidationDelegate : public virtual plat::ui::Object {
public:
    virtual void bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) = 0;
};

}  // namespace tovan
