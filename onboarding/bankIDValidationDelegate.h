#pragma once
#include "platform/ui/Object.h"

namespace tovan {

// Told by the BankID page when it ends: (YES, NO) identified and confirmed by the service,
// (NO, NO) the page reported a failure, (NO, YES) the user cancelled.
class bankIDValidationDelegate : public virtual plat::ui::Object {
public:
    virtual void bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) = 0;
};

// Optional: told YES once the page has gone after a reported outcome.
class BankIdValidatedIsSucessfull {
public:
    virtual void bankIdValidatedIsSucessfull(bool success) = 0;
};

// Optional: told when the page was left through its second cancel operation.
class NavigateToTransactionHistory {
public:
    virtual void navigateToTransactionHistory() = 0;
};

}  // namespace tovan
