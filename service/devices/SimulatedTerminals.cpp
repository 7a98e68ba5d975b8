/*
 * Keeps the simulated card terminals and puts them on the simulated radio. add creates an engine
 * and ties its transactions to the merchant routes; place gives that engine a radio device whose
 * callbacks carry connections and written chunks to the engine, and the engine's chunks back as
 * notifications. Engines are owned by terminals_ and outlive their radio devices, which come and
 * go with place and remove. The phone's beacon region follows whether anything is placed.
 */
#include "service/devices/SimulatedTerminals.h"

#include <cstdio>

#include "platform/base/ProcessState.h"
#include "platform/devices/LocationManager.h"
#include "platform/base/Settings.h"
#include "service/routes/MerchantRoutes.h"

namespace tovan::service {

namespace {
plat::ProcessLocal<SimulatedTerminals> terminals;
}

SimulatedTerminals& SimulatedTerminals::shared() { return terminals.instance(); }

SimulatedTerminals::SimulatedTerminals() {
    add({"Tovan Kaffebar", "K201", 0x0201, 0x0003, -59, plat::Settings::string("terminalAppId")});
}

TerminalEngine& SimulatedTerminals::add(TerminalEngine::Config config) {
    // The engine is held by pointer, so the reference returned here and the pointers kept in
    // placed_ stay good when the list grows.
    auto engine = std::make_unique<TerminalEngine>(std::move(config));
    // The terminal reaches the operator of the running service: it opens its transactions
    // there and ends there, unless it is paid, what ends unpaid at the counter.
    engine->openTransaction = [](const TerminalEngine::Opening& opening) {
        return openInstoreTransaction(
            {opening.merchantId, opening.terminal, opening.userId, static_cast<int64_t>(opening.amountInOere), ""});
    };
    // What ends unpaid at the counter ends the operator's payment too, unless the operator paid it.
    engine->endUnlessPaid = [name = engine->config().name](const std::string& transactionId, const std::string& word) {
        return endInstoreTransactionUnlessPaid(transactionId, name, word);
    };
    terminals_.push_back(std::move(engine));
    return *terminals_.back();
}

TerminalEngine* SimulatedTerminals::find(const std::string& name) {
    // With two terminals of the same name, the first one added is found.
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

namespace {

// The terminal's GATT characteristics: 0002 status (notify), 0003 and 0004 the phone's header
// and data chunks (write), 0005 and 0006 the terminal's header and data chunks (notify).
std::string characteristic(int number) {
    // The text is 36 characters and its terminating zero; number 2 gives the block 7D230002 at the
    // front.
    char text[40];
    std::snprintf(text, sizeof text, "7D23%04X-091A-3523-8029-86772E832E24", number);
    return text;
}

}  // namespace

// An unknown name gives a null engine, which matches no entry because place stores only engines it
// has found.
plat::devices::RadioPeripheral* SimulatedTerminals::device(const std::string& name) {
    auto* engine = find(name);
    for (auto& placed : placed_)
        if (placed.engine == engine) return placed.device.get();
    return nullptr;
}

bool SimulatedTerminals::place(const std::string& name, bool near) {
    auto* engine = find(name);
    if (!engine) return false;
    // A terminal already placed keeps its device and any connection; only its signal strength
    // changes.
    if (device(name)) return move(name, near);
    char identifier[40];
    // The connection id makes the identifier distinct: 0x0201 ends it in 000000000201.
    std::snprintf(identifier, sizeof identifier, "6E400000-0000-4000-8000-00000000%04X", engine->config().connectionId);
    auto radio = std::make_unique<plat::devices::RadioPeripheral>(
        identifier, kService,
        std::vector<std::string>{characteristic(2), characteristic(3), characteristic(4), characteristic(5), characteristic(6)});
    radio->manufacturerData = engine->manufacturerData();
    radio->rssi = near ? kNearRssi : kFarRssi;
    // The callbacks keep this plain pointer because `radio` itself is moved into placed_ below;
    // the device object does not move with it.
    plat::devices::RadioPeripheral* device = radio.get();
    radio->onConnect = [engine, device] {
        engine->phoneConnected(
            [device](bool header, const plat::Bytes& chunk) { device->notify(characteristic(header ? 5 : 6), chunk); },
            [device] { device->disconnect(); });
    };
    radio->onDisconnect = [engine] { engine->phoneDisconnected(); };
    radio->onWrite = [engine](const std::string& uuid, const plat::Bytes& value) {
        // Writes to any other characteristic are ignored.
        if (uuid == characteristic(3)) engine->receiveChunk(true, value);
        else if (uuid == characteristic(4)) engine->receiveChunk(false, value);
    };
    // Advertising starts only after the data, signal strength and callbacks are set, so a phone
    // that connects at once finds them in place.
    radio->startAdvertising(kAdvertisingInterval);
    placed_.push_back({engine, std::move(radio)});
    updateBeaconRegion();
    return true;
}

bool SimulatedTerminals::move(const std::string& name, bool near) {
    auto* radio = device(name);
    if (!radio) return false;
    radio->rssi = near ? kNearRssi : kFarRssi;
    return true;
}

bool SimulatedTerminals::remove(const std::string& name) {
    auto* engine = find(name);
    for (auto it = placed_.begin(); it != placed_.end(); ++it) {
        if (it->engine != engine) continue;
        placed_.erase(it);
        // The engine's sinks hold a pointer to the device just destroyed. phoneDisconnected clears
        // them, and also settles a transaction the phone had not answered.
        if (engine->phonePresent()) engine->phoneDisconnected();
        updateBeaconRegion();
        return true;
    }
    return false;
}

void SimulatedTerminals::updateBeaconRegion() {
    // The region is left only when the last placed terminal is removed.
    plat::devices::LocationManager::setInsideBeaconRegion(kBeaconUUID, !placed_.empty());
}

}  // namespace tovan::service
