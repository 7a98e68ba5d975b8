/*
 * Decides which kind of link a new connection gets, using a factory shared by the whole process.
 */
#include "instore/terminal/TKTerminalConnection.h"

#include "instore/terminal/TKBleTerminalConnection.h"
#include "platform/base/ProcessState.h"

namespace tovan {

namespace {

struct FactoryHolder {
    TKTerminalConnection::Factory factory;
};
plat::ProcessLocal<FactoryHolder> factoryHolder;

}  // namespace

std::shared_ptr<TKTerminalConnection> TKTerminalConnection::initWithDelegate(TKTerminalConnectionDelegate* delegate) {
    Factory factory;
    {
        std::lock_guard lock(factoryHolder.mutex());
        // Copied so that the factory runs outside the lock and may itself call setFactory.
        factory = factoryHolder.get().factory;
    }
    if (factory) {
        if (auto link = factory(delegate)) return link;
    }
    // Also reached when the factory returns null.
    return std::make_shared<TKBleTerminalConnection>(delegate);
}

// An empty factory brings back the Bluetooth link for later calls; links already made stay as they
// are.
void TKTerminalConnection::setFactory(Factory factory) {
    std::lock_guard lock(factoryHolder.mutex());
    factoryHolder.get().factory = std::move(factory);
}

}  // namespace tovan
