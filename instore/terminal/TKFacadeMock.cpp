/*
 * Plays a TKMockScenario through the facade's two factory methods, so its sessions run on a mock
 * detector and mock clients. The detection fields go to the detector, both when it is built and
 * again when the scenario changes. A client gets its fields once, at creation, so a new scenario
 * reaches only the clients created after it.
 */
#include "instore/terminal/TKFacadeMock.h"

#include "instore/terminal/TKBerTlvSerializer.h"
#include "instore/terminal/TKMockTerminalClient.h"

namespace tovan {

TKFacadeMock::TKFacadeMock(std::shared_ptr<TKConfig> config)
    : TKFacade(std::move(config)), scenario_(TKMockScenario::createScenarioWithType(0)) {}

std::shared_ptr<TKFacadeMock> TKFacadeMock::initWithConfig(std::shared_ptr<TKConfig> config) {
    auto facade = std::make_shared<TKFacadeMock>(std::move(config));
    // Virtual calls made while the base constructor runs would not reach the overrides here, and
    // scenario_ would not exist yet, so the detector is built once the object is complete.
    facade->setUp();
    return facade;
}

// The scenario must not be null, since its fields are read without a check here and in both
// factories.
void TKFacadeMock::setScenario(std::shared_ptr<TKMockScenario> scenario) {
    scenario_ = std::move(scenario);
    // Null until setUp has built a detector; the factory then reads the scenario stored above, so
    // a scenario set early is not lost.
    if (auto* detector = terminalDetector()) {
        detector->terminalToDetect = scenario_->terminalToDetect;
        detector->detectTerminalDelay = scenario_->detectTerminalDelay;
        detector->detectTerminalError = scenario_->detectTerminalError;
    }
}

TKMockTerminalDetector* TKFacadeMock::terminalDetector() const {
    return dynamic_cast<TKMockTerminalDetector*>(terminalTapDetector());
}

std::unique_ptr<TKTerminalTapDetector> TKFacadeMock::createTerminalTapDetectorWithDelegate(
    TKTerminalTapDetectorDelegate* delegate) {
    auto detector = std::make_unique<TKMockTerminalDetector>(delegate);
    detector->terminalToDetect = scenario_->terminalToDetect;
    detector->detectTerminalDelay = scenario_->detectTerminalDelay;
    detector->detectTerminalError = scenario_->detectTerminalError;
    return detector;
}

std::shared_ptr<TKTerminalClient> TKFacadeMock::createTerminalClientWithTerminalDelegate(
    std::shared_ptr<TKTerminal> terminal, TKTerminalClientDelegate* delegate) {
    auto client = std::make_shared<TKMockTerminalClient>(config_, std::move(terminal),
                                                         std::make_shared<TKBerTlvSerializer>(), delegate);
    client->connectToTerminalError = scenario_->connectToTerminalError;
    client->connectionDelay = scenario_->connectionDelay;
    client->transactionToReturn = scenario_->transactionToReturn;
    client->transactionDelay = scenario_->transactionDelay;
    client->terminalCancelledTransactionDelay = scenario_->terminalCancelledTransactionDelay;
    client->disconnectionDelay = scenario_->disconnectionDelay;
    client->disconnectionReason = scenario_->disconnectionReason;
    client->reportTransactionTerminalStatus = scenario_->reportTransactionTerminalStatus;
    client->reportTransactionDelay = scenario_->reportTransactionDelay;
    return client;
}

}  // namespace tovan
