#pragma once
#include "platform/ui/Object.h"

namespace tovan {

// Told by a terms page whether the user accepted the terms.
class termsConditionDelegate : public virtual plat::ui::Object {
public:
    virtual void termsAcceptedWithSuccess(bool success) = 0;
};

}  // namespace tovan
