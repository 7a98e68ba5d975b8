/*
 * Holds the settings of one simulated run as plain public fields, together with the per-type
 * functions that fill them. The fields can be changed after creation, but the mock facade copies
 * them into its detector and clients, so changes must be made before that copy to take effect.
 */
#pragma once
#include <cstdint>
#include <memory>

#include "instore/terminal/TKSerializable.h"
#include "instore/terminal/TKTerminal.h"

namespace tovan {

// Everything the simulated terminal mode plays: the terminal to detect, errors (TKError codes,
// 0 for none), the transaction to return and every delay in seconds (0 for a cancellation or
// an unexpected disconnection: never).
class TKMockScenario {
public:
    static std::shared_ptr<TKMockScenario> createScenarioWithType(int64_t type);
    void setAllResponseDelays(double delay);

    std::shared_ptr<TKTerminal> terminalToDetect;
    int64_t detectTerminalError = 0;
    double detectTerminalDelay = 1.0;
    int64_t connectToTerminalError = 0;
    // Counted from the connection request.
    double connectionDelay = 1.0;
    std::shared_ptr<TKTransaction> transactionToReturn;
    // Counted from the connection, not from the request.
    double transactionDelay = 1.0;
    // Counted from the delivery of the transaction.
    double terminalCancelledTransactionDelay = 0;
    // Counted from the connection, like the transaction delay, so the smaller of the two decides
    // which is due first.
    double disconnectionDelay = 0;
    // Used only when disconnectionDelay is above 0.
    int64_t disconnectionReason = 0;
    int64_t reportTransactionTerminalStatus = 1;
    // Counted from the phone's status report; when it runs out, the client disconnects and then
    // delivers the result.
    double reportTransactionDelay = 1.0;

    static std::shared_ptr<TKTerminal> terminalToDetectForScenarioType(int64_t type);
    static int64_t detectTerminalErrorForScenarioType(int64_t) { return 0; }
    static double detectTerminalDelayForScenarioType(int64_t) { return 1.0; }
    static double disconnectionDelayForScenarioType(int64_t type);
    static int64_t disconnectionReasonForScenarioType(int64_t type) { return type == 3 ? 3 : 0; }
    static int64_t connectToTerminalErrorForScenarioType(int64_t) { return 0; }
    static std::shared_ptr<TKTransaction> transactionToReturnForScenarioType(int64_t type);
    static double connectionDelayForScenarioType(int64_t) { return 1.0; }
    static double transactionDelayForScenarioType(int64_t) { return 1.0; }
    static double terminalCancelledTransactionDelayForScenarioType(int64_t type) { return type == 4 ? 5.0 : 0; }
    static int64_t reportTransactionTerminalStatusForScenarioType(int64_t) { return 1; }
    static double reportTransactionDelayForScenarioType(int64_t) { return 1.0; }
};

}  // namespace tovan
