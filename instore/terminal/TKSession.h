#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "instore/terminal/TKConfig.h"
#include "instore/terminal/TKSessionEvent.h"
#include "instore/terminal/TKTerminal.h"
#include "instore/terminal/TKTerminalClientDelegate.h"

namespace tovan {

class TKTerminalClient;

// Posted for every event of a session, synchronously on the main thread, with the session as
// object and the event (std::shared_ptr<TKSessionEvent>) under "TKSessionEventKey" in the
// notification's objects. The history holds the event before it is posted.
inline constexpr const char* kTKSessionEventNotification = "TKSessionEventNotification";
inline constexpr const char* kTKSessionEventKey = "TKSessionEventKey";

// One run of terminal detection, from its start through the tap, the connection and the
// transaction to the disconnection. Turns every callback of its terminal client into an event,
// keeps the events in order and broadcasts each. A failed connection ends the session, as the
// link's going down does. Main thread only.
class TKSession : public TKClientRequestsTransaction,
                  public TKClientReceivesTransaction,
                  public TKClientReceivesCancellation,
                  public TKClientReportsStatus,
                  public TKClientReceivesResult,
                  public TKClientRequestsConnection,
                  public TKClientConnects,
                  public TKClientFailsToConnect,
                  public TKClientDisconnects {
public:
    // Emits the detection-started event at once.
    TKSession(std::string identifier, std::shared_ptr<TKConfig> config);
    static std::shared_ptr<TKSession> initWithIdentifierConfig(const std::string& identifier,
                                                               std::shared_ptr<TKConfig> config);

    // Makes the session's terminal client; the facade's factory when set, else a client over
    // the process's terminal link.
    using ClientFactory =
        std::function<std::shared_ptr<TKTerminalClient>(std::shared_ptr<TKTerminal>, TKTerminalClientDelegate*)>;
    ClientFactory clientFactory;

    void startSessionWithTerminalTerminalDetectionError(std::shared_ptr<TKTerminal> terminal,
                                                        plat::ErrorPtr terminalDetectionError);
    void endSession();

    const std::string& identifier() const { return identifier_; }
    const std::shared_ptr<TKTerminal>& terminal() const { return terminal_; }
    const std::shared_ptr<TKTransaction>& transaction() const { return transaction_; }
    const std::vector<std::shared_ptr<TKSessionEvent>>& eventHistory() const { return internalEventHistory_; }
    std::shared_ptr<TKSessionEvent> lastEvent() const;
    plat::ErrorPtr lastError() const;
    int64_t connectionStatus() const;
    const std::shared_ptr<TKTerminalClient>& terminalClient() const { return terminalClient_; }
    const std::shared_ptr<TKConfig>& config() const { return config_; }

    void terminalClientDidRequestTransactionWithRequest(TKTerminalClient& client,
                                                        const std::shared_ptr<TKTransactionRequest>& request) override;
    void terminalClientDidReceiveTransaction(TKTerminalClient& client,
                                             const std::shared_ptr<TKTransaction>& transaction) override;
    void terminalClientDidReceiveCancellationRequestForTransactionId(
        TKTerminalClient& client, const std::optional<std::string>& transactionId) override;
    void terminalClientDidReportTransactionStatusForTransaction(
        TKTerminalClient& client, int64_t status, const std::shared_ptr<TKTransaction>& transaction) override;
    void terminalClientDidReceiveReportTransactionResult(TKTerminalClient& client, int64_t result) override;
    void terminalClientDidRequestConnection(TKTerminalClient& client) override;
    void terminalClientDidConnect(TKTerminalClient& client) override;
    void terminalClientDidFailToConnectWithError(TKTerminalClient& client, plat::ErrorPtr error) override;
    void terminalClientDidDisconnectWithReasonError(TKTerminalClient& client, int64_t reason,
                                                   plat::ErrorPtr error) override;

private:
    void emitEvent(std::shared_ptr<TKSessionEvent> event);

    std::string identifier_;
    std::shared_ptr<TKConfig> config_;
    std::shared_ptr<TKTerminal> terminal_;
    std::shared_ptr<TKTransaction> transaction_;
    std::shared_ptr<TKTerminalClient> terminalClient_;
    std::vector<std::shared_ptr<TKSessionEvent>> internalEventHistory_;
};

}  // namespace tovan
