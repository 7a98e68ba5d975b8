/*
 * Builds scenarios from a type number by asking one function per field, so a type is defined by
 * the few functions that treat it differently. Types 1, 3, 4 and 5 each change something; any
 * other number gives the same plain run as type 0.
 */
#include "instore/terminal/TKMockScenario.h"

#include <algorithm>

namespace tovan {

std::shared_ptr<TKTerminal> TKMockScenario::terminalToDetectForScenarioType(int64_t type) {
    return TKTerminal::initWithInternalIdentifierMerchantIdSupportsMultiplePaymentProviders(1, "merchant1", type == 1);
}

// Counted from the moment of connection and derived from the transaction delay of 1.0 s: type 3
// gives max(1.0, 1.0 - 2.0) = 1.0, type 5 gives 1.0 + 5.0 = 6.0, and the rest give 0, meaning no
// disconnection.
double TKMockScenario::disconnectionDelayForScenarioType(int64_t type) {
    const double transaction = transactionDelayForScenarioType(type);
    if (type == 3) return std::max(1.0, transaction - 2.0);
    if (type == 5) return transaction + 5.0;
    return 0;
}

std::shared_ptr<TKTransaction> TKMockScenario::transactionToReturnForScenarioType(int64_t) {
    return std::make_shared<TKTransaction>("1234", 1, "merchant1", "4321", 9900, "NOK");
}

std::shared_ptr<TKMockScenario> TKMockScenario::createScenarioWithType(int64_t type) {
    auto scenario = std::make_shared<TKMockScenario>();
    scenario->terminalToDetect = terminalToDetectForScenarioType(type);
    scenario->detectTerminalError = detectTerminalErrorForScenarioType(type);
    scenario->detectTerminalDelay = detectTerminalDelayForScenarioType(type);
    scenario->disconnectionDelay = disconnectionDelayForScenarioType(type);
    scenario->disconnectionReason = disconnectionReasonForScenarioType(type);
    scenario->connectToTerminalError = connectToTerminalErrorForScenarioType(type);
    scenario->transactionToReturn = transactionToReturnForScenarioType(type);
    scenario->connectionDelay = connectionDelayForScenarioType(type);
    scenario->transactionDelay = transactionDelayForScenarioType(type);
    scenario->terminalCancelledTransactionDelay = terminalCancelledTransactionDelayForScenarioType(type);
    scenario->reportTransactionTerminalStatus = reportTransactionTerminalStatusForScenarioType(type);
    scenario->reportTransactionDelay = reportTransactionDelayForScenarioType(type);
    return scenario;
}

// Leaves the cancellation and disconnection delays alone: there 0 means never, so a common value
// would switch those events on in scenarios without them.
void TKMockScenario::setAllResponseDelays(double delay) {
    detectTerminalDelay = connectionDelay = transactionDelay = reportTransactionDelay = delay;
}

}  // namespace tovan
