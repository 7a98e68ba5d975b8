/*
 * Declares a session object that a caller drives and a delegate listens to. The usual course is to
 * build a request with transactionRequestWithUserIdClientData, pass it to
 * connectWithTransactionRequest, report statuses as the payment proceeds and end with
 * disconnectFromTerminal. Link events arrive through the overridden callbacks and leave through
 * notify, while the public status and reason fields carry state from one callback to the next.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "instore/terminal/TKConfig.h"
#include "instore/terminal/TKSerializable.h"
#include "instore/terminal/TKTerminal.h"
#include "instore/terminal/TKTerminalClientDelegate.h"
#include "instore/terminal/TKTerminalConnection.h"

namespace tovan {

// Speaks the terminal protocol with one terminal at the level of message objects: opens the
// link, sends the transaction request first, hands received objects to its delegate, answers
// loopback requests itself and sends the phone's status reports. Main thread only.
class TKTerminalClient : public TKTerminalConnectionDelegate, public std::enable_shared_from_this<TKTerminalClient> {
public:
    // connectWithTransactionRequest sets Connecting, and the link's callbacks set Connected or
    // Disconnected. The class never goes back to Idle; a further connect starts over at
    // Connecting.
    enum ConnectionStatus : int64_t { Idle = 0, Connecting = 1, Connected = 2, Disconnected = 3 };
    // The reason stored when the phone ends a connected link.
    static constexpr int64_t kDisconnectedByPhone = 2;

    TKTerminalClient(std::shared_ptr<TKConfig> config, std::shared_ptr<TKTerminal> terminal,
                     std::shared_ptr<TKSerializer> serializer, TKTerminalClientDelegate* delegate);
    // Gives the client a shared owner, which the callbacks need in order to hold it alive while
    // the delegate runs.
    static std::shared_ptr<TKTerminalClient> initWithConfigTerminalSerializerDelegate(
        std::shared_ptr<TKConfig> config, std::shared_ptr<TKTerminal> terminal, std::shared_ptr<TKSerializer> serializer,
        TKTerminalClientDelegate* delegate);
    ~TKTerminalClient() override;

    std::shared_ptr<TKTransactionRequest> transactionRequestWithUserIdClientData(const std::string& userId,
                                                                                const TKDictionary& clientData) const;
    virtual void connectWithTransactionRequest(std::shared_ptr<TKTransactionRequest> request);
    virtual void reportTransactionStatusForTransaction(int64_t status, const std::shared_ptr<TKTransaction>& transaction);
    void disconnectFromTerminal();
    // Does not look at the status, unlike disconnectFromTerminal; it needs only an existing link.
    virtual void disconnectWithReason(int64_t reason);
    void sendMessageWithSerializable(const TKSerializable& object);

    const std::shared_ptr<TKConfig> config;
    const std::shared_ptr<TKTerminal> terminal;
    // Not owned: someone else must keep the delegate alive, and once it is gone notify calls
    // nobody.
    plat::ui::Weak<TKTerminalClientDelegate> delegate;
    // Without it nothing is sent and received messages are dropped.
    std::shared_ptr<TKSerializer> serializer;
    std::shared_ptr<TKTransactionRequest> transactionRequest;
    std::shared_ptr<TKTerminalConnection> terminalConnection;
    int64_t connectionStatus = Idle;
    // 0 until disconnectWithReason stores another value.
    int64_t disconnectionReason = 0;

    // From the link.
    void didConnect() override;
    void failedToConnectWithError(plat::ErrorPtr error) override;
    void disconnectedWithError(plat::ErrorPtr error) override;
    void didReceiveMessage(const TKMessage& message) override;

protected:
    // Calls the delegate at once if it implements Interface. The body stands below in this header
    // because code that instantiates a template must see it.
    template <class Interface, class Call>
    void notify(Call&& call);

private:
    void didReceiveTransaction(const std::shared_ptr<TKTransaction>& transaction);
    void didReceiveTerminalTransactionResult(const TKTransactionTerminalResultResponse& response);
    void didReceiveCancelTransactionRequest(const TKCancelTransactionRequest& request);
    void didReceiveLoopbackRequest(const TKLoopbackRequest& request);
    // A loopback answer needs no action, so it ends here and the delegate is not told.
    void didReceiveLoopbackResponse(const TKLoopbackResponse&) {}
};

template <class Interface, class Call>
void TKTerminalClient::notify(Call&& call) {
    if (auto* listener = delegate.as<Interface>()) call(*listener);
}

}  // namespace tovan
