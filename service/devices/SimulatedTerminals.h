#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/RadioPeripheral.h"
#include "service/devices/TerminalEngine.h"

namespace tovan::service {

// The card terminals of the demo world, by name. Tovan Kaffebar's terminal (merchant id
// "K201", connection id 0x0201, providers 3, txPower -59) is there from the start; every
// terminal expects the application id of the setting "terminalAppId". Each terminal opens its
// transactions in the merchant world of the running service, answers an accepted payment with
// result 1 only when that world has it paid, and ends there what ends unpaid at the counter
// (service/routes/MerchantRoutes.h); with no service running in this process it numbers its
// transactions itself and answers no acceptance as paid. Main thread only.
class SimulatedTerminals {
public:
    static SimulatedTerminals& shared();

    SimulatedTerminals();
    // By name, ignoring the case of ASCII letters; nullptr when there is none.
    TerminalEngine* find(const std::string& name);
    TerminalEngine* findByConnectionId(uint16_t connectionId);
    TerminalEngine& add(TerminalEngine::Config config);
    std::vector<std::string> names() const;

    // --- on the radio. A placed terminal advertises its manufacturer data every 0.1 s with the
    // terminal service, serves the terminal's GATT layout and puts the phone inside the
    // terminals' beacon region. Near is held against the phone (-45 dBm), far is across the
    // shop (-75 dBm).
    static constexpr int kNearRssi = -45;
    static constexpr int kFarRssi = -75;
    static constexpr double kAdvertisingInterval = 0.1;
    static constexpr const char* kBeaconUUID = "3F1C8A52-6B0D-4E27-9A41-7C25D08E6B13";
    static constexpr const char* kService = "7D230001-091A-3523-8029-86772E832E24";

    // False when the terminal is unknown.
    bool place(const std::string& name, bool near);
    bool move(const std::string& name, bool near);
    bool remove(const std::string& name);
    // The placed terminal's device on the radio; nullptr when not placed.
    plat::devices::RadioPeripheral* device(const std::string& name);

private:
    void updateBeaconRegion();
    std::vector<std::unique_ptr<TerminalEngine>> terminals_;
    struct Placed {
        TerminalEngine* engine;
        std::unique_ptr<plat::devices::RadioPeripheral> device;
    };
    std::vector<Placed> placed_;
};

}  // namespace tovan::service
