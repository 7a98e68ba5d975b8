#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "instore/terminal/TKMessage.h"
#include "platform/base/Error.h"
#include "platform/ui/Object.h"

namespace tovan {

// What a link to one terminal reports, on the main thread.
class TKTerminalConnectionDelegate : public virtual plat::ui::Object {
public:
    // The link is ready for messages.
    virtual void didConnect() = 0;
    // The link never became ready; a TKError.
    virtual void failedToConnectWithError(plat::ErrorPtr error) = 0;
    // The link is gone or can no longer write: a TKError, the platform's write error, or none
    // when the phone asked for the disconnect or the terminal ended the link cleanly.
    virtual void disconnectedWithError(plat::ErrorPtr error) = 0;
    // One complete message arrived.
    virtual void didReceiveMessage(const TKMessage& message) = 0;
};

// The link to one terminal, from finding it to the disconnect; one object per connection
// attempt. Messages go out whole, in the order they were given, as chunks. The process makes
// its links through a factory, so the radio link, or an in-memory one in tests and on the
// console, can stand behind the client.
class TKTerminalConnection : public virtual plat::ui::Object {
public:
    using Factory = std::function<std::shared_ptr<TKTerminalConnection>(TKTerminalConnectionDelegate* delegate)>;

    // A new link of the process's kind reporting to delegate: the Bluetooth LE link unless a
    // factory was set.
    static std::shared_ptr<TKTerminalConnection> initWithDelegate(TKTerminalConnectionDelegate* delegate);
    static void setFactory(Factory factory);

    explicit TKTerminalConnection(TKTerminalConnectionDelegate* delegate) : delegate(delegate) {}
    ~TKTerminalConnection() override = default;

    // Finds the terminal advertising this connection id and connects to it.
    virtual void connect(uint64_t bleConnectionId) = 0;
    // Ends a connected link; while still finding or connecting it does nothing.
    virtual void disconnect() = 0;
    virtual void sendMessage(const TKMessage& message) = 0;

    plat::ui::Weak<TKTerminalConnectionDelegate> delegate;
};

}  // namespace tovan
