#pragma once
#include <memory>

#include "instore/terminal/TKFacade.h"
#include "instore/terminal/TKMockScenario.h"
#include "instore/terminal/TKMockTerminalDetector.h"

namespace tovan {

// The facade in the simulated mode: its detector and clients play the scenario instead of
// using the radio.
class TKFacadeMock : public TKFacade {
public:
    // A ready facade of the configuration, playing scenario type 0 until told otherwise.
    static std::shared_ptr<TKFacadeMock> initWithConfig(std::shared_ptr<TKConfig> config);
    explicit TKFacadeMock(std::shared_ptr<TKConfig> config);

    void setScenario(std::shared_ptr<TKMockScenario> scenario);
    const std::shared_ptr<TKMockScenario>& scenario() const { return scenario_; }
    TKMockTerminalDetector* terminalDetector() const;

    std::unique_ptr<TKTerminalTapDetector> createTerminalTapDetectorWithDelegate(TKTerminalTapDetectorDelegate* delegate) override;
    std::shared_ptr<TKTerminalClient> createTerminalClientWithTerminalDelegate(std::shared_ptr<TKTerminal> terminal,
                                                                             TKTerminalClientDelegate* delegate) override;

private:
    std::shared_ptr<TKMockScenario> scenario_;
};

}  // namespace tovan
