/*
 * Splits the client's events into one interface per event. The client holds its listener as the
 * common base and looks up the matching interface when an event occurs. In a successful session
 * the order is connection requested, connected, transaction requested, then whatever the terminal
 * sends and the phone reports, and last the disconnect.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/ui/Object.h"

namespace tovan {

// Declared only: the client's header includes this one, so including it here would be circular.
class TKTerminalClient;
class TKTransaction;
class TKTransactionRequest;

// The listener of a terminal client. Every operation is optional: a delegate adopts the small
// interfaces of the operations it wants, and the client skips the others.
class TKTerminalClientDelegate : public virtual plat::ui::Object {};

// Virtual inheritance, here and below, leaves a delegate that adopts several interfaces with a
// single common base, so it converts to TKTerminalClientDelegate without ambiguity.
class TKClientRequestsTransaction : public virtual TKTerminalClientDelegate {
public:
    virtual void terminalClientDidRequestTransactionWithRequest(TKTerminalClient& client,
                                                                const std::shared_ptr<TKTransactionRequest>& request) = 0;
};
class TKClientReceivesTransaction : public virtual TKTerminalClientDelegate {
public:
    virtual void terminalClientDidReceiveTransaction(TKTerminalClient& client,
                                                     const std::shared_ptr<TKTransaction>& transaction) = 0;
};
class TKClientReceivesCancellation : public virtual TKTerminalClientDelegate {
public:
    // transactionId is handed on as received and may be none.
    virtual void terminalClientDidReceiveCancellationRequestForTransactionId(
        TKTerminalClient& client, const std::optional<std::string>& transactionId) = 0;
};
class TKClientReportsStatus : public virtual TKTerminalClientDelegate {
public:
    // Concerns a status the phone reports, not one that came from the terminal.
    virtual void terminalClientDidReportTransactionStatusForTransaction(
        TKTerminalClient& client, int64_t status, const std::shared_ptr<TKTransaction>& transaction) = 0;
};
class TKClientReceivesResult : public virtual TKTerminalClientDelegate {
public:
    virtual void terminalClientDidReceiveReportTransactionResult(TKTerminalClient& client, int64_t result) = 0;
};
class TKClientRequestsConnection : public virtual TKTerminalClientDelegate {
public:
    // Comes after the link was told to connect, with the status already Connecting.
    virtual void terminalClientDidRequestConnection(TKTerminalClient& client) = 0;
};
class TKClientConnects : public virtual TKTerminalClientDelegate {
public:
    virtual void terminalClientDidConnect(TKTerminalClient& client) = 0;
};
class TKClientFailsToConnect : public virtual TKTerminalClientDelegate {
public:
    virtual void terminalClientDidFailToConnectWithError(TKTerminalClient& client, plat::ErrorPtr error) = 0;
};
class TKClientDisconnects : public virtual TKTerminalClientDelegate {
public:
    // The reason is 0 whenever error is set, so look at error first.
    virtual void terminalClientDidDisconnectWithReasonError(TKTerminalClient& client, int64_t reason,
                                                           plat::ErrorPtr error) = 0;
};

}  // namespace tovan
