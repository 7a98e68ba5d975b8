/*
 * Records one terminal session as a growing list of events and broadcasts each one. The tap
 * creates a client with the session as its delegate, and that client's callbacks then drive the
 * remaining steps. Every step goes through emitEvent, which stores and then posts. The session
 * keeps the current transaction because later callbacks, such as the result, do not carry it.
 * Ending a connected session goes through the client's disconnection first.
 */
#include "instore/terminal/TKSession.h"

#include "instore/terminal/TKBerTlvSerializer.h"
#include "instore/terminal/TKTerminalClient.h"
#include "platform/base/NotificationCenter.h"

namespace tovan {

TKSession::TKSession(std::string identifier, std::shared_ptr<TKConfig> config)
    : identifier_(std::move(identifier)), config_(std::move(config)) {
    // Posted while the constructor is still running, so observers see the session before its
    // creator holds a pointer to it or can set clientFactory.
    emitEvent(std::make_shared<TKTerminalDetectionStartedEvent>());
}

std::shared_ptr<TKSession> TKSession::initWithIdentifierConfig(const std::string& identifier,
                                                               std::shared_ptr<TKConfig> config) {
    return std::make_shared<TKSession>(identifier, std::move(config));
}

std::shared_ptr<TKSessionEvent> TKSession::lastEvent() const {
    return internalEventHistory_.empty() ? nullptr : internalEventHistory_.back();
}

// Looks at the newest event only: once a session-ended event follows a failed connection, this is
// null again, and the failure must be sought in the history.
plat::ErrorPtr TKSession::lastError() const {
    const auto last = lastEvent();
    return last ? last->error : nullptr;
}

int64_t TKSession::connectionStatus() const { return terminalClient_ ? terminalClient_->connectionStatus : 0; }

// Observers run inside post and may call back into the session, so members that an event's
// observers may read must be set before this is called.
void TKSession::emitEvent(std::shared_ptr<TKSessionEvent> event) {
    internalEventHistory_.push_back(event);
    plat::Notification notification{kTKSessionEventNotification, this, nullptr};
    notification.objects[kTKSessionEventKey] = std::move(event);
    plat::NotificationCenter::defaultCenter().post(notification);
}

void TKSession::startSessionWithTerminalTerminalDetectionError(std::shared_ptr<TKTerminal> terminal,
                                                               plat::ErrorPtr terminalDetectionError) {
    // The terminal is kept even when detection failed, but no client is made then.
    terminal_ = terminal;
    if (terminal && !terminalDetectionError)
        terminalClient_ = clientFactory ? clientFactory(terminal, this)
                                        : TKTerminalClient::initWithConfigTerminalSerializerDelegate(
                                              config_, terminal, std::make_shared<TKBerTlvSerializer>(), this);
    emitEvent(std::make_shared<TKTerminalTappedEvent>(terminalClient_, terminalDetectionError));
}

// Can run twice for one session: once on request and again from the disconnection callback.
void TKSession::endSession() {
    terminal_.reset();
    // Cleared before disconnecting, so a result that still arrives afterwards is emitted with a
    // null transaction.
    transaction_.reset();
    if (terminalClient_ && terminalClient_->connectionStatus == TKTerminalClient::Connected) {
        terminalClient_->disconnectFromTerminal();
        // No ended event on this path. The disconnection callback calls endSession again, and the
        // event is emitted then, provided the status is no longer Connected.
        return;
    }
    emitEvent(std::make_shared<TKSessionEndedEvent>());
}

void TKSession::terminalClientDidRequestConnection(TKTerminalClient&) {
    emitEvent(std::make_shared<TKTerminalConnectionRequestedEvent>());
}

void TKSession::terminalClientDidConnect(TKTerminalClient& client) {
    // Takes the terminal from the client, as the session's own pointer may already have been
    // cleared by endSession.
    emitEvent(std::make_shared<TKTerminalConnectedEvent>(client.terminal, nullptr));
}

void TKSession::terminalClientDidRequestTransactionWithRequest(TKTerminalClient&,
                                                               const std::shared_ptr<TKTransactionRequest>&) {
    emitEvent(std::make_shared<TKTransactionRequestedEvent>());
}

void TKSession::terminalClientDidReceiveTransaction(TKTerminalClient& client,
                                                    const std::shared_ptr<TKTransaction>& transaction) {
    transaction_ = transaction;
    // The lock yields null when no shared_ptr owns the client; the event's answer methods then do
    // nothing.
    emitEvent(std::make_shared<TKTransactionReceivedEvent>(transaction, client.weak_from_this().lock()));
}

void TKSession::terminalClientDidReportTransactionStatusForTransaction(
    TKTerminalClient&, int64_t status, const std::shared_ptr<TKTransaction>& transaction) {
    emitEvent(std::make_shared<TKTransactionStatusReportedEvent>(status, transaction));
}

void TKSession::terminalClientDidReceiveReportTransactionResult(TKTerminalClient&, int64_t result) {
    emitEvent(std::make_shared<TKTransactionResultReceivedEvent>(transaction_, result));
}

void TKSession::terminalClientDidReceiveCancellationRequestForTransactionId(
    TKTerminalClient&, const std::optional<std::string>& transactionId) {
    std::shared_ptr<TKTransaction> named;
    // A missing or different id leaves named null, yet the event is still emitted.
    if (transaction_ && transactionId && transaction_->transactionId == transactionId) named = transaction_;
    // Must be read before emitting, which changes the last event. It holds only while the received
    // transaction is the newest event, so a status report in between makes it false.
    const bool canCancel = dynamic_cast<TKTransactionReceivedEvent*>(lastEvent().get()) != nullptr;
    emitEvent(std::make_shared<TKTransactionCancellationRequestEvent>(named, canCancel));
}

void TKSession::terminalClientDidFailToConnectWithError(TKTerminalClient& client, plat::ErrorPtr error) {
    emitEvent(std::make_shared<TKTerminalConnectedEvent>(client.terminal, std::move(error)));
    // Nothing more can come of this tap: the session ends, and whoever waits for a session's end
    // to detect again (the in-store side) does so.
    endSession();
}

void TKSession::terminalClientDidDisconnectWithReasonError(TKTerminalClient& client, int64_t reason,
                                                          plat::ErrorPtr error) {
    // Goes out before endSession, so observers see the disconnection and then the end.
    emitEvent(std::make_shared<TKTerminalDisconnectedEvent>(client.terminal, reason, std::move(error)));
    endSession();
}

}  // namespace tovan
