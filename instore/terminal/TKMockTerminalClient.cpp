/*
 * Acts out a terminal connection with delayed main-loop blocks, each step scheduling the next:
 * request, connection, transaction, then perhaps a cancellation. An unexpected disconnection runs
 * beside this chain from the moment of connection. Reporting a transaction's status starts the
 * closing steps, a disconnection followed by the result. Observers learn of each step through
 * notify.
 */
#include "instore/terminal/TKMockTerminalClient.h"

#include "instore/terminal/TKError.h"
#include "platform/base/RunLoop.h"

namespace tovan {

void TKMockTerminalClient::connectWithTransactionRequest(std::shared_ptr<TKTransactionRequest> request) {
    transactionRequest = std::move(request);
    connectionStatus = Connecting;
    // The pending blocks hold the client weakly, so a client released in the middle of a run is
    // not kept alive and its remaining steps lapse.
    std::weak_ptr<TKTerminalClient> weak = weak_from_this();
    plat::dispatchMainAfter(connectionDelay, [weak] {
        auto self = std::static_pointer_cast<TKMockTerminalClient>(weak.lock());
        if (!self) return;
        // A connection error ends the run here: neither a transaction nor a disconnection gets
        // scheduled.
        if (self->connectToTerminalError != 0) {
            auto error = TKError::terminalErrorWithCodeUnderlyingError(self->connectToTerminalError, nullptr);
            self->notify<TKClientFailsToConnect>([&](auto& d) { d.terminalClientDidFailToConnectWithError(*self, error); });
            return;
        }
        self->connectionStatus = Connected;
        self->notify<TKClientConnects>([&](auto& d) { d.terminalClientDidConnect(*self); });
        // With scenario type 5 the connection comes 1 s after the request, the transaction at 2 s
        // and this disconnection at 7 s.
        if (self->disconnectionDelay > 0)
            self->emulateUnexpectedDisconnectionWithReasonWithDelay(self->disconnectionReason, self->disconnectionDelay);
        plat::dispatchMainAfter(self->transactionDelay, [weak] {
            auto client = std::static_pointer_cast<TKMockTerminalClient>(weak.lock());
            // The link may have gone down during the delay, by the phone or by the emulated
            // disconnection; a transaction must not arrive after that.
            if (!client || client->connectionStatus == Disconnected) return;
            auto transaction = client->transactionToReturn;
            client->notify<TKClientReceivesTransaction>(
                [&](auto& d) { d.terminalClientDidReceiveTransaction(*client, transaction); });
            if (client->terminalCancelledTransactionDelay > 0)
                client->emulateCancelledTransactionAfterDelay(transaction, client->terminalCancelledTransactionDelay);
        });
    });
    // Sent before this method returns, while the outcome comes from the delayed block above.
    notify<TKClientRequestsConnection>([&](auto& d) { d.terminalClientDidRequestConnection(*this); });
}

void TKMockTerminalClient::reportTransactionStatusForTransaction(int64_t status,
                                                                 const std::shared_ptr<TKTransaction>& transaction) {
    notify<TKClientReportsStatus>(
        [&](auto& d) { d.terminalClientDidReportTransactionStatusForTransaction(*this, status, transaction); });
    std::weak_ptr<TKTerminalClient> weak = weak_from_this();
    plat::dispatchMainAfter(reportTransactionDelay, [weak] {
        auto self = std::static_pointer_cast<TKMockTerminalClient>(weak.lock());
        if (!self) return;
        // Observers hear of the disconnection before the result. The strong reference in self
        // keeps the client alive between the two, even if an observer lets go of it on the first.
        self->disconnectWithReason(kDisconnectedByPhone);
        const int64_t result = self->reportTransactionTerminalStatus;
        self->notify<TKClientReceivesResult>([&](auto& d) { d.terminalClientDidReceiveReportTransactionResult(*self, result); });
    });
}

void TKMockTerminalClient::disconnectWithReason(int64_t reason) { emulatedDisconnectWithReason(reason); }

void TKMockTerminalClient::emulatedDisconnectWithReason(int64_t reason) {
    // An observer may drop the last reference to the client while being notified; this one keeps
    // it alive until the method returns.
    auto keep = weak_from_this().lock();
    // Status and reason are set before the notification, so an observer that reads them from the
    // client sees the new state.
    connectionStatus = Disconnected;
    disconnectionReason = reason;
    notify<TKClientDisconnects>([&](auto& d) { d.terminalClientDidDisconnectWithReasonError(*this, reason, nullptr); });
}

void TKMockTerminalClient::emulateUnexpectedDisconnectionWithReasonWithDelay(int64_t reason, double delay) {
    std::weak_ptr<TKTerminalClient> weak = weak_from_this();
    plat::dispatchMainAfter(delay, [weak, reason] {
        auto self = std::static_pointer_cast<TKMockTerminalClient>(weak.lock());
        // Skipped when the link is already down, so this timer does not report a second
        // disconnection.
        if (self && self->connectionStatus != Disconnected) self->disconnectWithReason(reason);
    });
}

void TKMockTerminalClient::emulateCancelledTransactionAfterDelay(const std::shared_ptr<TKTransaction>& transaction,
                                                                 double delay) {
    std::weak_ptr<TKTerminalClient> weak = weak_from_this();
    // The block holds its own reference to the transaction, whose id is read only after the delay.
    plat::dispatchMainAfter(delay, [weak, transaction] {
        auto self = std::static_pointer_cast<TKMockTerminalClient>(weak.lock());
        if (self) self->emulateCancelledTransaction(transaction);
    });
}

void TKMockTerminalClient::emulateCancelledTransaction(const std::shared_ptr<TKTransaction>& transaction) {
    // Without a transaction the cancellation still goes out, carrying no id.
    const std::optional<std::string> id = transaction ? transaction->transactionId : std::nullopt;
    notify<TKClientReceivesCancellation>(
        [&](auto& d) { d.terminalClientDidReceiveCancellationRequestForTransactionId(*this, id); });
}

}  // namespace tovan
