/*
 * Declares a terminal client whose connect, report and disconnect entry points are overridden, so
 * a session can be played through with chosen values. Public fields hold the outcomes and delays,
 * while the private emulate methods take the reason, transaction or delay of a step as arguments.
 */
#pragma once
#include <memory>

#include "instore/terminal/TKTerminalClient.h"

namespace tovan {

// The simulated mode's client: plays connection, transaction, cancellation, unexpected
// disconnection and result on main-loop timers; nothing reaches a terminal.
class TKMockTerminalClient : public TKTerminalClient {
public:
    using TKTerminalClient::TKTerminalClient;

    void connectWithTransactionRequest(std::shared_ptr<TKTransactionRequest> request) override;
    void reportTransactionStatusForTransaction(int64_t status, const std::shared_ptr<TKTransaction>& transaction) override;
    void disconnectWithReason(int64_t reason) override;

    int64_t connectToTerminalError = 0;
    // The delays are separate fields and start at 0, so a caller sets just those it wants to
    // stretch.
    double connectionDelay = 0;
    // Null until a caller sets it; the pointer is shared, so a later change to that object is seen
    // here too.
    std::shared_ptr<TKTransaction> transactionToReturn;
    double transactionDelay = 0;
    double terminalCancelledTransactionDelay = 0;
    double disconnectionDelay = 0;
    int64_t disconnectionReason = 0;
    int64_t reportTransactionTerminalStatus = 0;
    double reportTransactionDelay = 0;

private:
    void emulateUnexpectedDisconnectionWithReasonWithDelay(int64_t reason, double delay);
    void emulatedDisconnectWithReason(int64_t reason);
    void emulateCancelledTransactionAfterDelay(const std::shared_ptr<TKTransaction>& transaction, double delay);
    void emulateCancelledTransaction(const std::shared_ptr<TKTransaction>& transaction);
};

}  // namespace tovan
