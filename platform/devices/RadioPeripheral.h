#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Types.h"

namespace plat::devices {

class Peripheral;

// A device on the in-process radio (the far side of a central's Peripheral): it advertises a
// service with manufacturer data at a fixed interval and a signal strength the driver sets,
// serves one GATT service, takes writes and sends notifications. Every step a central takes
// can be made to fail. Main thread only; all deliveries go through the main loop in virtual
// time.
class RadioPeripheral {
public:
    struct Failures {
        ErrorPtr connect;                // the connection attempt fails with this
        ErrorPtr serviceDiscovery;
        ErrorPtr characteristicDiscovery;
        ErrorPtr subscription;           // every switch-on of notifications fails
        ErrorPtr write;                  // every write is answered with this error
        bool neverConfirmWrites = false; // writes arrive but are never confirmed
        std::set<std::string> missingCharacteristics;  // not served although asked for
        bool missingService = false;     // the service discovery finds no service
    };

    RadioPeripheral(std::string identifier, std::string serviceUUID, std::vector<std::string> characteristicUUIDs);
    ~RadioPeripheral();
    RadioPeripheral(const RadioPeripheral&) = delete;
    RadioPeripheral& operator=(const RadioPeripheral&) = delete;

    const std::string& identifier() const { return identifier_; }
    const std::string& serviceUUID() const { return serviceUUID_; }

    // Advertising: every interval seconds, to every scanning central whose filter names the
    // service. The signal strength is what the phone hears: none (absent) is reported as such.
    void startAdvertising(double intervalSeconds);
    void stopAdvertising();
    bool isAdvertising() const { return timer_ != nullptr; }
    Bytes manufacturerData;
    std::optional<int> rssi = -75;

    Failures failures;

    // The central that is connected, as the device sees it.
    bool isConnected() const { return connected_ != nullptr; }
    bool isSubscribed(const std::string& uuid) const { return subscribed_.count(uuid) > 0; }
    // Sends a value on a characteristic to the connected central when it subscribed to it.
    void notify(const std::string& characteristicUUID, const Bytes& value);
    // Ends the connection from the device's side, with an error or cleanly.
    void disconnect(ErrorPtr error = nullptr);

    std::function<void()> onConnect;
    std::function<void()> onDisconnect;
    // A write arrived (before it is confirmed).
    std::function<void(const std::string& characteristicUUID, const Bytes& value)> onWrite;

    std::weak_ptr<void> lifeToken() const { return life_; }

private:
    friend class CentralManager;
    friend class Peripheral;
    friend struct RadioAccess;
    void advertise();
    void dropConnection();

    std::string identifier_;
    std::string serviceUUID_;
    std::vector<std::string> characteristicUUIDs_;
    std::shared_ptr<Timer> timer_;
    Peripheral* connected_ = nullptr;
    std::weak_ptr<void> connectedLife_;
    std::set<std::string> subscribed_;
    std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

}  // namespace plat::devices
