#pragma once
#include <cstdint>
#include <memory>

#include "instore/InStoreBaseAdapter.h"
#include "platform/base/NotificationCenter.h"

namespace tovan {

class TKSessionEvent;
class TKTerminalTappedEvent;
class TKTerminalConnectedEvent;
class TKTransactionReceivedEvent;
class TKTransactionResultReceivedEvent;
class TKTransactionCancellationRequestEvent;
class TKTerminalDisconnectedEvent;

// The adapter of the terminal link: turns session events into the in-store payment and the
// coordinator's callbacks, and carries approve, cancel and failure to the merchant service and
// the terminal. End reasons: terminal results 2, 3, 4, 5, 6 give 3, 9, 4, 0, 7 (others 9);
// disconnection reasons 0, 1, 2, 3 give 9, 0, 4, 6; a cancellation request 4 before the phone
// answered, 1 after. Main thread only.
class TerminalAdapter : public InStoreBaseAdapter {
public:
    // Makes the shared terminal facade (background sessions on) and listens to its sessions.
    explicit TerminalAdapter(InStoreSDKProtocol* delegate);
    ~TerminalAdapter() override;

    void startActiveScan() override;
    void endActiveScan() override;
    void releaseHeldTerminal() override;
    void approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
        bool authenticationRequired, bool authenticationStatus, AdapterCompletion completion) override;
    void updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(uint64_t reason, bool backendUpdate,
                                                                                 AdapterCompletion completion) override;
    void updateTransactionForWithCompletionHandler(uint64_t reason, AdapterCompletion completion);
    void initiateTransaction() override;

    static uint64_t endReasonForTerminalResult(int64_t result);
    // None for a reason outside 0 to 3.
    static std::optional<uint64_t> endReasonForDisconnectionReason(int64_t reason);

private:
    void handleSessionEvent(const plat::Notification& notification);
    void handleTerminalTappedWithEvent(const TKTerminalTappedEvent& event);
    void validateMerchantforInstoreWithTerminalevent(const TKTerminalTappedEvent& event);
    void handleTerminalConnectedWithEvent(const TKTerminalConnectedEvent& event);
    void handleTransactionReceivedWithEvent(const TKTransactionReceivedEvent& event);
    // terminalAmount: the terminal's amount as the payment holds it until the service's
    // details replace it.
    void fetchtransactionRequestDetail(const std::string& transactionId, const std::string& terminalAmount);
    void transactionResultReceivedEventWithEvent(const TKTransactionResultReceivedEvent& event);
    void handleTransactionCancellationEvent(const TKTransactionCancellationRequestEvent& event);
    void handleDisconnectionEvent(const TKTerminalDisconnectedEvent& event);
    void tellDisconnected(uint64_t reason);
    // The facade's current session's last event as a received transaction, while it is one.
    static std::shared_ptr<TKTransactionReceivedEvent> pendingReceivedEvent();
    // The same, only while the terminal still waits for the phone's answer to this transaction.
    static std::shared_ptr<TKTransactionReceivedEvent> receivedEventWaitingFor(const std::string& transactionId);
};

}  // namespace tovan
