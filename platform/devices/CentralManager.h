#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Types.h"
#include "platform/devices/Peripheral.h"
#include "platform/ui/Object.h"

namespace plat::devices {

class CentralManager;

// The platform's numbers for the Bluetooth radio's state as a central sees it.
enum class ManagerState { Unknown = 0, Resetting = 1, Unsupported = 2, Unauthorized = 3, PoweredOff = 4, PoweredOn = 5 };

// What an advertisement carried.
struct AdvertisementData {
    std::optional<Bytes> manufacturerData;
    std::vector<std::string> serviceUUIDs;
};

// The state update is required; the rest are optional.
class CentralManagerDelegate : public virtual ui::Object {
public:
    virtual void centralManagerDidUpdateState(CentralManager& central) = 0;
    // rssi: the signal strength in dBm; none when the radio could not tell (the platform's 127
    // is passed on as it is).
    virtual void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(CentralManager& central,
                                                                          const std::shared_ptr<Peripheral>& peripheral,
                                                                          const AdvertisementData& advertisementData,
                                                                          std::optional<int> rssi) {}
    virtual void centralManagerDidConnectPeripheral(CentralManager& central,
                                                    const std::shared_ptr<Peripheral>& peripheral) {}
    virtual void centralManagerDidFailToConnectPeripheralError(CentralManager& central,
                                                               const std::shared_ptr<Peripheral>& peripheral,
                                                               ErrorPtr error) {}
    virtual void centralManagerDidDisconnectPeripheralError(CentralManager& central,
                                                            const std::shared_ptr<Peripheral>& peripheral,
                                                            ErrorPtr error) {}
};

// A Bluetooth LE central on the in-process radio. Its callbacks run on the main thread (the only
// queue this stand-in offers), always at a later turn of the main loop than what caused them. A
// new central reports Unknown until its first state update; afterwards every change of the radio
// (setRadioState, from the driver or a test) reaches every living central's delegate, in the
// order the changes were made. A central destroyed before its update is due is not called.
// Switching the radio off stops every scan and drops every connection (reported through the
// state update only, as the platform does); switching it on does not resume a scan.
class CentralManager : public ui::Object {
public:
    explicit CentralManager(ui::Weak<CentralManagerDelegate> delegate, bool showPowerAlert = true,
                            std::string restoreIdentifier = {});
    ~CentralManager() override;
    CentralManager(const CentralManager&) = delete;
    CentralManager& operator=(const CentralManager&) = delete;

    ui::Weak<CentralManagerDelegate> delegate;  // main thread
    ManagerState state() const { return state_; }
    bool showPowerAlert() const { return showPowerAlert_; }
    const std::string& restoreIdentifier() const { return restoreIdentifier_; }

    // Scans for devices advertising one of the services (all when the list is empty). Without
    // duplicates each device is reported once per scan. Ignored unless powered on.
    void scanForPeripheralsWithServicesOptions(const std::vector<std::string>& services, bool allowDuplicates = false);
    void stopScan();
    bool isScanning() const { return scanning_; }
    void connectPeripheral(const std::shared_ptr<Peripheral>& peripheral);
    // Connected or connecting: ends it, reported through the disconnect callback without error.
    void cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral);

    // --- the driver and tests (any thread). The radio is powered on unless set.
    static void setRadioState(ManagerState state);
    static ManagerState radioState();

private:
    friend class RadioPeripheral;
    friend class Peripheral;
    friend struct RadioAccess;
    void deliver(ManagerState state);
    std::shared_ptr<Peripheral> peripheralFor(const std::string& identifier);
    ManagerState state_ = ManagerState::Unknown;
    bool showPowerAlert_;
    std::string restoreIdentifier_;
    bool scanning_ = false;
    bool allowDuplicates_ = false;
    std::vector<std::string> scanServices_;
    std::vector<std::string> reported_;  // devices reported in this scan
    std::map<std::string, std::shared_ptr<Peripheral>> peripherals_;
};

}  // namespace plat::devices
