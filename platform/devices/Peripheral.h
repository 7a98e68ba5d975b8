#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Types.h"
#include "platform/ui/Object.h"

namespace plat::devices {

class CentralManager;
class Peripheral;
class RadioPeripheral;

// The platform's numbers.
enum class PeripheralState { Disconnected = 0, Connecting = 1, Connected = 2, Disconnecting = 3 };
enum class WriteType { WithResponse = 0, WithoutResponse = 1 };

inline constexpr const char* kBluetoothErrorDomain = "CBErrorDomain";

struct Characteristic {
    std::string uuid;        // upper-case UUID text
    std::string serviceUUID;
    Bytes value;             // the last value received
    bool isNotifying = false;
};

struct Service {
    std::string uuid;
    std::vector<Characteristic> characteristics;  // after their discovery
};

// All optional; called on the main thread, always at a later turn than the call that asked.
class PeripheralDelegate : public virtual ui::Object {
public:
    virtual void peripheralDidDiscoverServices(Peripheral& peripheral, ErrorPtr error) {}
    virtual void peripheralDidDiscoverCharacteristicsForService(Peripheral& peripheral, const Service& service,
                                                                ErrorPtr error) {}
    virtual void peripheralDidUpdateNotificationStateForCharacteristic(Peripheral& peripheral,
                                                                       const Characteristic& characteristic,
                                                                       ErrorPtr error) {}
    virtual void peripheralDidUpdateValueForCharacteristic(Peripheral& peripheral, const Characteristic& characteristic,
                                                           ErrorPtr error) {}
    virtual void peripheralDidWriteValueForCharacteristic(Peripheral& peripheral, const Characteristic& characteristic,
                                                          ErrorPtr error) {}
};

// A remote device as one central sees it. Made by the central when it first hears the device;
// the same object stands for the device in every later report to that central.
class Peripheral : public ui::Object, public std::enable_shared_from_this<Peripheral> {
public:
    Peripheral(std::string identifier, CentralManager* central);

    const std::string& identifier() const { return identifier_; }
    // The connection to a device is the phone's, not one central's: a device connected through
    // another central reads as connected here too.
    PeripheralState state() const;
    const std::vector<Service>& services() const { return services_; }
    ui::Weak<PeripheralDelegate> delegate;

    // Discovery, subscription and writes work only while connected; otherwise they are
    // answered with an error (CBErrorDomain 10, not connected).
    void discoverServices(const std::vector<std::string>& uuids);
    void discoverCharacteristicsForService(const std::vector<std::string>& uuids, const Service& service);
    void setNotifyValueForCharacteristic(bool enabled, const Characteristic& characteristic);
    void writeValueForCharacteristicType(const Bytes& value, const Characteristic& characteristic, WriteType type);

private:
    friend class CentralManager;
    friend class RadioPeripheral;
    friend struct RadioAccess;
    Characteristic* find(const std::string& uuid);
    std::string identifier_;
    ui::Weak<CentralManager> central_;
    PeripheralState state_ = PeripheralState::Disconnected;
    std::vector<Service> services_;
    RadioPeripheral* device_ = nullptr;  // while connecting or connected
    std::weak_ptr<void> deviceLife_;
};

}  // namespace plat::devices
