#pragma once
#include <string>

#include "platform/ui/Driver.h"
#include "service/world/OperatorWorld.h"

namespace tovan::test {

// The person fills the BankID page on screen with what only she holds: her national identity
// number and the BankID code the operator sent her last, typed into the page's fields as at the
// console. False when there is no code, no such person or no such field.
inline bool fillBankIdPage(plat::ui::Driver& driver, const service::OperatorWorld& world) {
    const auto sent = world.lastBankIdCode();
    const auto person = sent ? world.person(sent->first) : std::nullopt;
    return person && driver.tap("socialSecurityNumber") && driver.type(person->socialSecurityNumber) &&
           driver.tap("bankIdCode") && driver.type(sent->second);
}

}  // namespace tovan::test
