#include "instore/terminal/TKTerminalConnection.h"

#include "instore/terminal/TKError.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"

namespace tovan {

namespace {

// Stands in when the process has no way to reach a terminal: reports that Bluetooth cannot be
// used, as a link on a phone without a usable radio would.
class UnavailableConnection : public TKTerminalConnection {
public:
    using TKTerminalConnection::TKTerminalConnection;
    void connect(uint64_t) override {
        plat::ui::Weak<UnavailableConnection> self(this);
        plat::dispatchMainAsync([self] {
            if (!self || !self->delegate) return;
            self->delegate->failedToConnectWithError(
                TKError::terminalErrorWithCodeUnderlyingError(TKError::kBluetoothUnavailable, nullptr));
        });
    }
    void disconnect() override {}
    void sendMessage(const TKMessage&) override {}
};

struct FactoryHolder {
    TKTerminalConnection::Factory factory;
};
plat::ProcessLocal<FactoryHolder> factoryHolder;

}  // namespace

std::shared_ptr<TKTerminalConnection> TKTerminalConnection::initWithDelegate(TKTerminalConnectionDelegate* delegate) {
    Factory factory;
    {
        std::lock_guard lock(factoryHolder.mutex());
        factory = factoryHolder.get().factory;
    }
    if (factory) {
        if (auto link = factory(delegate)) return link;
    }
    return std::make_shared<UnavailableConnection>(delegate);
}

void TKTerminalConnection::setFactory(Factory factory) {
    std::lock_guard lock(factoryHolder.mutex());
    factoryHolder.get().factory = std::move(factory);
}

}  // namespace tovan
