/*
 * Defines the events a terminal session emits, one class per kind of step. Observers receive them
 * as the base type and tell them apart by dynamic cast or class name. Their data members are
 * const, because one shared object serves both the history and the observers. Two kinds also act:
 * the tapped event starts the transaction request, and the received event answers the transaction,
 * both through the client they hold.
 */
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/base/Error.h"

namespace tovan {

class TKTerminal;
// Declared only, as the shared pointers here need no complete type; the code that calls into the
// client sits in the .cpp.
class TKTerminalClient;
class TKTransaction;
class TKSerializable;

// One step of a terminal session, broadcast with "TKSessionEventNotification". An event that
// carries an error reports a failed step.
class TKSessionEvent {
public:
    TKSessionEvent() : TKSessionEvent(nullptr) {}
    explicit TKSessionEvent(plat::ErrorPtr error);
    // Makes the type polymorphic, which the session's dynamic_cast on its last event relies on.
    virtual ~TKSessionEvent() = default;

    // Each subclass must override this, or description would print the base name for it.
    virtual const char* className() const { return "TKSessionEvent"; }
    // "<class> -> (<creation date>)", and "\nFailed with error: <text>" when there is an error.
    std::string description() const;

    // Taken from the device clock when the event is constructed, just before it is posted.
    const std::chrono::system_clock::time_point creationDate;
    // Null for a step that succeeded.
    const plat::ErrorPtr error;
};

class TKTerminalDetectionStartedEvent : public TKSessionEvent {
public:
    using TKSessionEvent::TKSessionEvent;
    const char* className() const override { return "TKTerminalDetectionStartedEvent"; }
};

// Stands for both outcomes of detection; when the client is null, starting a transaction has no
// effect.
class TKTerminalTappedEvent : public TKSessionEvent {
public:
    TKTerminalTappedEvent(std::shared_ptr<TKTerminalClient> terminalClient, plat::ErrorPtr error);
    const char* className() const override { return "TKTerminalTappedEvent"; }
    // Builds the transaction request (the user id, the client data) and connects the client.
    void startTransactionWithUserIdClientData(const std::string& userId,
                                              const std::map<std::string, std::string>& clientData = {}) const;

    // Must stay declared ahead of terminalClient: the constructor reads it from the pointer that
    // it then moves into that member.
    const std::shared_ptr<TKTerminal> terminal;
    const std::shared_ptr<TKTerminalClient> terminalClient;
};

class TKTerminalConnectionRequestedEvent : public TKSessionEvent {
public:
    using TKSessionEvent::TKSessionEvent;
    const char* className() const override { return "TKTerminalConnectionRequestedEvent"; }
};

// Emitted for success and failure alike, so an observer has to look at error before treating the
// terminal as connected.
class TKTerminalConnectedEvent : public TKSessionEvent {
public:
    TKTerminalConnectedEvent(std::shared_ptr<TKTerminal> terminal, plat::ErrorPtr error)
        : TKSessionEvent(std::move(error)), terminal(std::move(terminal)) {}
    const char* className() const override { return "TKTerminalConnectedEvent"; }
    const std::shared_ptr<TKTerminal> terminal;
};

class TKTransactionRequestedEvent : public TKSessionEvent {
public:
    using TKSessionEvent::TKSessionEvent;
    const char* className() const override { return "TKTransactionRequestedEvent"; }
};

// Carries what is needed to answer the terminal. While this is the session's newest event, a
// cancellation request is marked as one that can still be honoured.
class TKTransactionReceivedEvent : public TKSessionEvent {
public:
    // These numbers go out unchanged as the status of the report to the terminal, so they are
    // fixed by the protocol and must not be renumbered.
    static constexpr int64_t kAccept = 1;
    static constexpr int64_t kTimeout = 2;
    static constexpr int64_t kCancel = 5;
    static constexpr int64_t kDecline = 7;

    TKTransactionReceivedEvent(std::shared_ptr<TKTransaction> transaction, std::shared_ptr<TKTerminalClient> terminalClient)
        : transaction(std::move(transaction)), terminalClient(std::move(terminalClient)) {}
    const char* className() const override { return "TKTransactionReceivedEvent"; }

    // The four answers differ only in the code they pass to report. The event stores nothing about
    // an answer given; the status-reported event tells of it.
    void acceptTransaction() const { report(kAccept); }
    void timeoutTransaction() const { report(kTimeout); }
    void cancelTransaction() const { report(kCancel); }
    void declineTransaction() const { report(kDecline); }

    const std::shared_ptr<TKTransaction> transaction;
    // Holding the event also keeps the client alive, and the session's history holds the event.
    const std::shared_ptr<TKTerminalClient> terminalClient;

private:
    void report(int64_t status) const;
};

// Emitted from the client's callback about the report, not from the answer method itself.
class TKTransactionStatusReportedEvent : public TKSessionEvent {
public:
    TKTransactionStatusReportedEvent(int64_t status, std::shared_ptr<TKTransaction> transaction)
        : status(status), transaction(std::move(transaction)) {}
    const char* className() const override { return "TKTransactionStatusReportedEvent"; }
    const int64_t status;
    const std::shared_ptr<TKTransaction> transaction;
};

class TKTransactionResultReceivedEvent : public TKSessionEvent {
public:
    TKTransactionResultReceivedEvent(std::shared_ptr<TKTransaction> transaction, int64_t result)
        : transaction(std::move(transaction)), result(result) {}
    const char* className() const override { return "TKTransactionResultReceivedEvent"; }
    // The transaction the session held when the result came; null if it had none or was already
    // ending.
    const std::shared_ptr<TKTransaction> transaction;
    const int64_t result;
};

// Reports the terminal's wish only; emitting it neither answers nor clears the transaction.
class TKTransactionCancellationRequestEvent : public TKSessionEvent {
public:
    TKTransactionCancellationRequestEvent(std::shared_ptr<TKTransaction> transaction, bool canCancelTransaction)
        : transaction(std::move(transaction)), canCancelTransaction(canCancelTransaction) {}
    const char* className() const override { return "TKTransactionCancellationRequestEvent"; }
    // Null when the request gave no id or one that is not the session's current transaction.
    const std::shared_ptr<TKTransaction> transaction;
    // The phone had not yet answered the transaction when the terminal asked.
    const bool canCancelTransaction;
};

// The error is null if the client gave none, so the reason is kept beside it. The session calls
// endSession right after emitting this.
class TKTerminalDisconnectedEvent : public TKSessionEvent {
public:
    TKTerminalDisconnectedEvent(std::shared_ptr<TKTerminal> terminal, int64_t disconnectionReason, plat::ErrorPtr error)
        : TKSessionEvent(std::move(error)), terminal(std::move(terminal)), disconnectionReason(disconnectionReason) {}
    const char* className() const override { return "TKTerminalDisconnectedEvent"; }
    const std::shared_ptr<TKTerminal> terminal;
    const int64_t disconnectionReason;
};

// Emitted by endSession when there is no connected client; a connected one is disconnected first.
class TKSessionEndedEvent : public TKSessionEvent {
public:
    using TKSessionEvent::TKSessionEvent;
    const char* className() const override { return "TKSessionEndedEvent"; }
};

}  // namespace tovan
