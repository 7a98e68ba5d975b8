#pragma once

namespace tovan {

// What a BankID page is opened for. The service records the person's approval for that step
// alone: a page opened for a limit raise proves nothing to the account change.
enum class BankIdStep { Reactivation, ForgottenPin, AccountChange, LimitRaise, StepUp };

// The step as the page-address request names it ("bankIdStep").
inline const char* bankIdStepName(BankIdStep step) {
    switch (step) {
        case BankIdStep::Reactivation: return "reactivation";
        case BankIdStep::ForgottenPin: return "forgottenPin";
        case BankIdStep::AccountChange: return "accountChange";
        case BankIdStep::LimitRaise: return "limitRaise";
        case BankIdStep::StepUp: return "stepUp";
    }
    return "stepUp";
}

}  // namespace tovan
