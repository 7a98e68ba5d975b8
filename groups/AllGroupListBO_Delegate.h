#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/Object.h"

namespace tovan {

// What the group list tells the groups tab. Both operations are optional: a tab adopts the
// interfaces it answers.
class AllGroupListBO_Delegate : public virtual plat::ui::Object {};

// The list may have changed; `firstPage` when the answer was a first page (the tab reloads
// and goes back to the top).
class AllGroupListBO_DelegateModifiedData : public virtual AllGroupListBO_Delegate {
public:
    virtual void getGroupListWithModifiedData(bool firstPage) = 0;
};

class AllGroupListBO_DelegateError : public virtual AllGroupListBO_Delegate {
public:
    virtual void webServiceErrorWithWebserviceTagWithErrorMessage(int64_t code, int64_t tag,
                                                                  const std::string& message) = 0;
};

}  // namespace tovan
