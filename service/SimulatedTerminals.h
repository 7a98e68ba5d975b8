#pragma once
#include <memory>
#include <string>
#include <vector>

#include "service/TerminalEngine.h"

namespace tovan::service {

// The card terminals of the demo world, by name. Tovan Kaffebar's terminal (merchant id
// "K201", connection id 0x0201, providers 3, txPower -59) is there from the start; every
// terminal expects the application id of the setting "terminalAppId". Main thread only.
class SimulatedTerminals {
public:
    static SimulatedTerminals& shared();

    SimulatedTerminals();
    // By name, ignoring the case of ASCII letters; nullptr when there is none.
    TerminalEngine* find(const std::string& name);
    TerminalEngine* findByConnectionId(uint16_t connectionId);
    TerminalEngine& add(TerminalEngine::Config config);
    std::vector<std::string> names() const;

private:
    std::vector<std::unique_ptr<TerminalEngine>> terminals_;
};

}  // namespace tovan::service
