/*
 * Passes in-store calls on to the shared TKFacade, or straight to the tapped event when a
 * transaction begins. The facade is looked up afresh in each call that needs it, and a null one
 * turns that call into a no-op.
 */
#include "instore/TovanTerminalCommunicator.h"

#include "instore/terminal/TKFacade.h"

namespace tovan {

void TovanTerminalCommunicator::initilizeTerminal(std::shared_ptr<const TKVendorInfo> vendorInfo) {
    TKFacade::initWithConfig(TKConfig::configWithVendorInfo(std::move(vendorInfo)));
    // Looked up after initWithConfig, so the flag lands on the instance that is shared once the
    // configuration is in place.
    if (auto facade = TKFacade::sharedInstance()) facade->setEnableBackgroundSession(true);
}

void TovanTerminalCommunicator::startTerminalforgroudSession() {
    auto facade = TKFacade::sharedInstance();
    if (!facade) return;
    const auto& session = facade->currentSession();
    // A missing session is read as status 0. Leaving on either live status keeps a repeated call
    // from starting a second session over a running link.
    const int64_t status = session ? session->connectionStatus() : 0;
    if (status == TKTerminalClient::Connecting || status == TKTerminalClient::Connected) return;
    facade->startForegroundSession();
}

void TovanTerminalCommunicator::initiateTerminalTransactionAndUserId(const TKTerminalTappedEvent& event,
                                                                     const std::string& userId) {
    event.startTransactionWithUserIdClientData(userId);
}

void TovanTerminalCommunicator::releaseHeldTerminal() {
    if (auto facade = TKFacade::sharedInstance()) facade->releaseHeldTerminal();
}

void TovanTerminalCommunicator::endTerminalSession() {
    if (auto facade = TKFacade::sharedInstance()) facade->endForegroundSession();
}

}  // namespace tovan
