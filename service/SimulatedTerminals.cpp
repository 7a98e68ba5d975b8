/*
 * Keeps a list of terminal engines that only grows; both lookups walk it in the order of adding,
 * so of two with the same name or connection id the earlier is found.
 */
#include "service/SimulatedTerminals.h"

#include "platform/base/ProcessState.h"
#include "platform/base/Settings.h"

namespace tovan::service {

namespace {
plat::ProcessLocal<SimulatedTerminals> terminals;
}

SimulatedTerminals& SimulatedTerminals::shared() { return terminals.instance(); }

SimulatedTerminals::SimulatedTerminals() {
    // The setting is read once, as the list is constructed, not at each lookup.
    add({"Tovan Kaffebar", "K201", 0x0201, 0x0003, -59, plat::Settings::string("terminalAppId")});
}

TerminalEngine& SimulatedTerminals::add(TerminalEngine::Config config) {
    terminals_.push_back(std::make_unique<TerminalEngine>(std::move(config)));
    // Each engine has its own heap allocation, so this reference stays valid when a later add
    // makes the vector move its pointers.
    return *terminals_.back();
}

TerminalEngine* SimulatedTerminals::find(const std::string& name) {
    for (auto& terminal : terminals_)
        if (plat::equalsIgnoringAsciiCase(terminal->config().name, name)) return terminal.get();
    return nullptr;
}

TerminalEngine* SimulatedTerminals::findByConnectionId(uint16_t connectionId) {
    for (auto& terminal : terminals_)
        if (terminal->config().connectionId == connectionId) return terminal.get();
    return nullptr;
}

std::vector<std::string> SimulatedTerminals::names() const {
    std::vector<std::string> out;
    for (const auto& terminal : terminals_) out.push_back(terminal->config().name);
    return out;
}

}  // namespace tovan::service
