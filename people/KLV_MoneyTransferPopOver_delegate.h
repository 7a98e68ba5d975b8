#pragma once
#include <cstdint>

#include "platform/ui/Object.h"

namespace tovan {

// The owner of a money pop-over. Both operations are optional: an owner offers one by also
// deriving from its interface below, and the pop-over calls only what is offered.
class KLV_MoneyTransferPopOver_delegate : public virtual plat::ui::Object {};

class KLV_MoneyTransferPopOverTableViewDidselectIndexpath : public virtual KLV_MoneyTransferPopOver_delegate {
public:
    // A row was tapped: its number.
    virtual void tableViewDidselectIndexpath(int64_t row) = 0;
};

class KLV_MoneyTransferPopOverDismissPopover : public virtual KLV_MoneyTransferPopOver_delegate {
public:
    // The area outside the list was tapped: close the pop-over.
    virtual void dismissPopover() = 0;
};

}  // namespace tovan
