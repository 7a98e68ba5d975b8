#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "instore/terminal/TKChunk.h"
#include "instore/terminal/TKMessageAssembler.h"
#include "instore/terminal/TKTerminalConnection.h"
#include "platform/base/RunLoop.h"
#include "platform/devices/CentralManager.h"

namespace tovan {

// The terminal's GATT layout.
namespace tkgatt {
inline constexpr const char* kService = "7D230001-091A-3523-8029-86772E832E24";
inline constexpr const char* kStatus = "7D230002-091A-3523-8029-86772E832E24";       // notify, dropped
inline constexpr const char* kHeaderOut = "7D230003-091A-3523-8029-86772E832E24";    // write: header chunks
inline constexpr const char* kDataOut = "7D230004-091A-3523-8029-86772E832E24";      // write: data chunks
inline constexpr const char* kHeaderIn = "7D230005-091A-3523-8029-86772E832E24";     // notify: header chunks
inline constexpr const char* kDataIn = "7D230006-091A-3523-8029-86772E832E24";       // notify: data chunks
}  // namespace tkgatt

// The Bluetooth LE link to one terminal: scans for the terminal service, connects to the
// device advertising the awaited connection id, discovers the five characteristics, subscribes
// to the three notifying ones and then carries messages as chunks, one write at a time.
// Failures before the link is ready are reported once with failedToConnectWithError (TKError
// 2 when Bluetooth cannot be used, 3 when a connection step failed, also a characteristic
// discovery error, a terminal lacking its service or a characteristic, and a terminal not
// found, connected and subscribed within kConnectTimeout seconds); afterwards
// disconnectedWithError. A failed link lets go of the radio: it stops scanning and ends a
// pending or open connection, so a terminal met later never connects without a new tap.
class TKBleTerminalConnection : public TKTerminalConnection,
                                public plat::devices::CentralManagerDelegate,
                                public plat::devices::PeripheralDelegate {
public:
    static constexpr const char* kRestoreIdentifier = "restoreId_Connection";
    // A tapped terminal is within reach: finding it, connecting, discovering and subscribing
    // take a second or two, so a link not ready by then has lost its terminal.
    static constexpr double kConnectTimeout = 10.0;

    explicit TKBleTerminalConnection(TKTerminalConnectionDelegate* delegate);
    ~TKBleTerminalConnection() override;

    void connect(uint64_t bleConnectionId) override;
    void disconnect() override;
    void sendMessage(const TKMessage& message) override;

    uint64_t bleConnectionId = 0;
    std::shared_ptr<plat::devices::CentralManager> centralManager;
    std::shared_ptr<plat::devices::Peripheral> peripheral;
    std::map<std::string, plat::devices::Characteristic> characteristics;
    int32_t pendingNotificationStateUpdated = 0;
    bool hasConnected = false;
    std::deque<TKChunk> chunks;
    TKMessageAssembler messageAssembler;

    void centralManagerDidUpdateState(plat::devices::CentralManager& central) override;
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
        plat::devices::CentralManager& central, const std::shared_ptr<plat::devices::Peripheral>& peripheral,
        const plat::devices::AdvertisementData& advertisementData, std::optional<int> rssi) override;
    void centralManagerDidConnectPeripheral(plat::devices::CentralManager& central,
                                            const std::shared_ptr<plat::devices::Peripheral>& peripheral) override;
    void centralManagerDidFailToConnectPeripheralError(plat::devices::CentralManager& central,
                                                       const std::shared_ptr<plat::devices::Peripheral>& peripheral,
                                                       plat::ErrorPtr error) override;
    void centralManagerDidDisconnectPeripheralError(plat::devices::CentralManager& central,
                                                    const std::shared_ptr<plat::devices::Peripheral>& peripheral,
                                                    plat::ErrorPtr error) override;
    void peripheralDidDiscoverServices(plat::devices::Peripheral& peripheral, plat::ErrorPtr error) override;
    void peripheralDidDiscoverCharacteristicsForService(plat::devices::Peripheral& peripheral,
                                                        const plat::devices::Service& service,
                                                        plat::ErrorPtr error) override;
    void peripheralDidUpdateNotificationStateForCharacteristic(plat::devices::Peripheral& peripheral,
                                                               const plat::devices::Characteristic& characteristic,
                                                               plat::ErrorPtr error) override;
    void peripheralDidUpdateValueForCharacteristic(plat::devices::Peripheral& peripheral,
                                                   const plat::devices::Characteristic& characteristic,
                                                   plat::ErrorPtr error) override;
    void peripheralDidWriteValueForCharacteristic(plat::devices::Peripheral& peripheral,
                                                  const plat::devices::Characteristic& characteristic,
                                                  plat::ErrorPtr error) override;

private:
    void initCentralManager();
    void mapCharacteristics(const plat::devices::Service& service);
    void registerNotifications();
    void connectComplete();
    void sendNextChunk();
    void handleMessageChunk(const TKChunk& chunk);
    void failToConnect(int64_t code, plat::ErrorPtr underlying);
    void connectTimedOut();
    void stopConnectTimer();
    bool failed_ = false;
    std::shared_ptr<plat::Timer> connectTimer_;
};

}  // namespace tovan
