#include "platform/devices/CentralManager.h"

#include <algorithm>
#include <vector>

#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/devices/RadioPeripheral.h"

namespace plat::devices {

namespace {

struct RadioState {
    ManagerState state = ManagerState::PoweredOn;
    std::vector<CentralManager*> centrals;
    std::vector<RadioPeripheral*> devices;
};

ProcessLocal<RadioState> gRadio;

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// The radio's shared registry, for the three classes of this stand-in (main thread).
struct RadioAccess {
    static std::vector<ui::Weak<CentralManager>> centrals() {
        std::lock_guard lock(gRadio.mutex());
        std::vector<ui::Weak<CentralManager>> out;
        for (auto* central : gRadio.get().centrals) out.emplace_back(central);
        return out;
    }
    static RadioPeripheral* device(const std::string& identifier) {
        std::lock_guard lock(gRadio.mutex());
        for (auto* device : gRadio.get().devices)
            if (device->identifier() == identifier) return device;
        return nullptr;
    }
    static void addDevice(RadioPeripheral* device) {
        std::lock_guard lock(gRadio.mutex());
        gRadio.get().devices.push_back(device);
    }
    static void removeDevice(RadioPeripheral* device) {
        std::lock_guard lock(gRadio.mutex());
        auto& list = gRadio.get().devices;
        list.erase(std::remove(list.begin(), list.end(), device), list.end());
    }
    static bool poweredOn() {
        std::lock_guard lock(gRadio.mutex());
        return gRadio.get().state == ManagerState::PoweredOn;
    }
};

CentralManager::CentralManager(ui::Weak<CentralManagerDelegate> delegate, bool showPowerAlert,
                               std::string restoreIdentifier)
    : delegate(delegate), showPowerAlert_(showPowerAlert), restoreIdentifier_(std::move(restoreIdentifier)) {
    ManagerState current;
    {
        std::lock_guard lock(gRadio.mutex());
        gRadio.get().centrals.push_back(this);
        current = gRadio.get().state;
    }
    ui::Weak<CentralManager> self(this);
    RunLoop::main().post([self, current] {
        if (auto* central = self.get()) central->deliver(current);
    });
}

CentralManager::~CentralManager() {
    {
        std::lock_guard lock(gRadio.mutex());
        auto& list = gRadio.get().centrals;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // The devices this central held are free again.
    for (auto& [id, peripheral] : peripherals_) {
        if (peripheral->device_ && !peripheral->deviceLife_.expired() && peripheral->device_->connected_ == peripheral.get())
            peripheral->device_->dropConnection();
        peripheral->device_ = nullptr;
        peripheral->state_ = PeripheralState::Disconnected;
    }
}

void CentralManager::deliver(ManagerState state) {
    state_ = state;
    if (state != ManagerState::PoweredOn) {
        scanning_ = false;
        for (auto& [id, peripheral] : peripherals_) {
            if (peripheral->device_ && !peripheral->deviceLife_.expired() &&
                peripheral->device_->connected_ == peripheral.get())
                peripheral->device_->dropConnection();
            peripheral->device_ = nullptr;
            peripheral->state_ = PeripheralState::Disconnected;
        }
    }
    if (auto* d = delegate.get()) d->centralManagerDidUpdateState(*this);
}

void CentralManager::setRadioState(ManagerState state) {
    std::vector<ui::Weak<CentralManager>> targets;
    {
        std::lock_guard lock(gRadio.mutex());
        auto& r = gRadio.get();
        if (r.state == state) return;
        r.state = state;
        for (auto* central : r.centrals) targets.emplace_back(central);
    }
    for (auto& target : targets)
        RunLoop::main().post([target, state] {
            if (auto* central = target.get()) central->deliver(state);
        });
}

ManagerState CentralManager::radioState() {
    std::lock_guard lock(gRadio.mutex());
    return gRadio.get().state;
}

std::shared_ptr<Peripheral> CentralManager::peripheralFor(const std::string& identifier) {
    auto& slot = peripherals_[identifier];
    if (!slot) slot = std::make_shared<Peripheral>(identifier, this);
    return slot;
}

void CentralManager::scanForPeripheralsWithServicesOptions(const std::vector<std::string>& services,
                                                           bool allowDuplicates) {
    if (state_ != ManagerState::PoweredOn) return;
    scanning_ = true;
    allowDuplicates_ = allowDuplicates;
    scanServices_ = services;
    reported_.clear();
}

void CentralManager::stopScan() { scanning_ = false; }

void CentralManager::connectPeripheral(const std::shared_ptr<Peripheral>& peripheral) {
    if (!peripheral || state_ != ManagerState::PoweredOn) return;
    if (peripheral->state_ == PeripheralState::Connected || peripheral->state_ == PeripheralState::Connecting) return;
    peripheral->state_ = PeripheralState::Connecting;
    ui::Weak<CentralManager> self(this);
    RunLoop::main().post([self, peripheral] {
        auto* central = self.get();
        if (!central || peripheral->state_ != PeripheralState::Connecting) return;
        auto* device = RadioAccess::device(peripheral->identifier());
        // Out of reach or held by another central: the attempt waits, as the platform's does.
        if (!device || device->isConnected()) return;
        if (device->failures.connect) {
            peripheral->state_ = PeripheralState::Disconnected;
            if (auto* d = central->delegate.get())
                d->centralManagerDidFailToConnectPeripheralError(*central, peripheral, device->failures.connect);
            return;
        }
        peripheral->state_ = PeripheralState::Connected;
        peripheral->device_ = device;
        peripheral->deviceLife_ = device->lifeToken();
        peripheral->services_.clear();
        device->connected_ = peripheral.get();
        device->connectedLife_ = peripheral->lifeToken();
        device->subscribed_.clear();
        if (device->onConnect) device->onConnect();
        if (auto* d = central->delegate.get()) d->centralManagerDidConnectPeripheral(*central, peripheral);
    });
}

void CentralManager::cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral) {
    if (!peripheral) return;
    if (peripheral->state_ != PeripheralState::Connected && peripheral->state_ != PeripheralState::Connecting) return;
    if (peripheral->state_ == PeripheralState::Connected) peripheral->state_ = PeripheralState::Disconnecting;
    else peripheral->state_ = PeripheralState::Disconnected;
    ui::Weak<CentralManager> self(this);
    RunLoop::main().post([self, peripheral] {
        if (peripheral->device_ && !peripheral->deviceLife_.expired() &&
            peripheral->device_->connected_ == peripheral.get())
            peripheral->device_->dropConnection();
        peripheral->device_ = nullptr;
        peripheral->state_ = PeripheralState::Disconnected;
        auto* central = self.get();
        if (!central) return;
        if (auto* d = central->delegate.get()) d->centralManagerDidDisconnectPeripheralError(*central, peripheral, nullptr);
    });
}

// --- the device side

RadioPeripheral::RadioPeripheral(std::string identifier, std::string serviceUUID,
                                 std::vector<std::string> characteristicUUIDs)
    : identifier_(std::move(identifier)),
      serviceUUID_(std::move(serviceUUID)),
      characteristicUUIDs_(std::move(characteristicUUIDs)) {
    RadioAccess::addDevice(this);
}

RadioPeripheral::~RadioPeripheral() {
    stopAdvertising();
    RadioAccess::removeDevice(this);
    // The central learns of a device gone out of reach as a connection that timed out.
    if (connected_ && !connectedLife_.expired()) {
        auto peripheral = connected_->weak_from_this().lock();
        connected_->device_ = nullptr;
        connected_ = nullptr;
        if (peripheral) {
            RunLoop::main().post([peripheral] {
                if (peripheral->state_ == PeripheralState::Disconnected) return;
                peripheral->state_ = PeripheralState::Disconnected;
                auto* central = peripheral->central_.get();
                if (central && central->delegate)
                    central->delegate->centralManagerDidDisconnectPeripheralError(
                        *central, peripheral, makeError(kBluetoothErrorDomain, 6, "The connection has timed out unexpectedly."));
            });
        }
    }
}

void RadioPeripheral::startAdvertising(double intervalSeconds) {
    stopAdvertising();
    std::weak_ptr<void> life = life_;
    timer_ = Timer::scheduled(intervalSeconds, true, [this, life](Timer&) {
        if (!life.expired()) advertise();
    });
}

void RadioPeripheral::stopAdvertising() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void RadioPeripheral::advertise() {
    if (!RadioAccess::poweredOn()) return;
    for (auto& target : RadioAccess::centrals()) {
        auto* central = target.get();
        if (!central || !central->scanning_ || central->state_ != ManagerState::PoweredOn) continue;
        if (!central->scanServices_.empty() && !contains(central->scanServices_, serviceUUID_)) continue;
        if (!central->allowDuplicates_) {
            if (contains(central->reported_, identifier_)) continue;
            central->reported_.push_back(identifier_);
        }
        auto peripheral = central->peripheralFor(identifier_);
        AdvertisementData data;
        data.manufacturerData = manufacturerData;
        data.serviceUUIDs = {serviceUUID_};
        if (auto* d = central->delegate.get())
            d->centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(*central, peripheral, data, rssi);
    }
}

void RadioPeripheral::dropConnection() {
    connected_ = nullptr;
    connectedLife_.reset();
    subscribed_.clear();
    if (onDisconnect) onDisconnect();
}

void RadioPeripheral::notify(const std::string& characteristicUUID, const Bytes& value) {
    if (!connected_ || connectedLife_.expired() || !subscribed_.count(characteristicUUID)) return;
    auto peripheral = connected_->weak_from_this().lock();
    if (!peripheral) return;
    std::weak_ptr<void> life = life_;
    RunLoop::main().post([peripheral, characteristicUUID, value, this, life] {
        if (life.expired() || peripheral->device_ != this || peripheral->state_ != PeripheralState::Connected) return;
        Characteristic* characteristic = peripheral->find(characteristicUUID);
        if (!characteristic) return;
        characteristic->value = value;
        const Characteristic copy = *characteristic;
        if (auto* d = peripheral->delegate.get()) d->peripheralDidUpdateValueForCharacteristic(*peripheral, copy, nullptr);
    });
}

void RadioPeripheral::disconnect(ErrorPtr error) {
    if (!connected_ || connectedLife_.expired()) return;
    auto peripheral = connected_->weak_from_this().lock();
    if (!peripheral) return;
    std::weak_ptr<void> life = life_;
    RunLoop::main().post([peripheral, error, this, life] {
        if (life.expired() || peripheral->device_ != this) return;
        dropConnection();
        peripheral->device_ = nullptr;
        peripheral->state_ = PeripheralState::Disconnected;
        auto* central = peripheral->central_.get();
        if (central && central->delegate)
            central->delegate->centralManagerDidDisconnectPeripheralError(*central, peripheral, error);
    });
}

// --- the central's handle

Peripheral::Peripheral(std::string identifier, CentralManager* central)
    : identifier_(std::move(identifier)), central_(central) {}

PeripheralState Peripheral::state() const {
    if (state_ == PeripheralState::Disconnected) {
        if (auto* device = RadioAccess::device(identifier_); device && device->isConnected()) return PeripheralState::Connected;
    }
    return state_;
}

Characteristic* Peripheral::find(const std::string& uuid) {
    for (auto& service : services_)
        for (auto& characteristic : service.characteristics)
            if (characteristic.uuid == uuid) return &characteristic;
    return nullptr;
}

namespace {

ErrorPtr notConnected() { return makeError(kBluetoothErrorDomain, 10, "The device is not connected."); }

}  // namespace

void Peripheral::discoverServices(const std::vector<std::string>& uuids) {
    auto self = shared_from_this();
    RunLoop::main().post([self, uuids] {
        auto* d = self->delegate.get();
        if (self->state_ != PeripheralState::Connected || !self->device_ || self->deviceLife_.expired()) {
            if (d) d->peripheralDidDiscoverServices(*self, notConnected());
            return;
        }
        RadioPeripheral* device = self->device_;
        if (device->failures.serviceDiscovery) {
            if (d) d->peripheralDidDiscoverServices(*self, device->failures.serviceDiscovery);
            return;
        }
        self->services_.clear();
        if (!device->failures.missingService && (uuids.empty() || contains(uuids, device->serviceUUID_)))
            self->services_.push_back(Service{device->serviceUUID_, {}});
        if (d) d->peripheralDidDiscoverServices(*self, nullptr);
    });
}

void Peripheral::discoverCharacteristicsForService(const std::vector<std::string>& uuids, const Service& service) {
    auto self = shared_from_this();
    const std::string serviceUUID = service.uuid;
    RunLoop::main().post([self, uuids, serviceUUID] {
        auto* d = self->delegate.get();
        Service* held = nullptr;
        for (auto& s : self->services_)
            if (s.uuid == serviceUUID) held = &s;
        if (self->state_ != PeripheralState::Connected || !self->device_ || self->deviceLife_.expired() || !held) {
            if (d) d->peripheralDidDiscoverCharacteristicsForService(*self, Service{serviceUUID, {}}, notConnected());
            return;
        }
        RadioPeripheral* device = self->device_;
        if (device->failures.characteristicDiscovery) {
            if (d) d->peripheralDidDiscoverCharacteristicsForService(*self, *held, device->failures.characteristicDiscovery);
            return;
        }
        held->characteristics.clear();
        for (const auto& uuid : device->characteristicUUIDs_) {
            if (!uuids.empty() && !contains(uuids, uuid)) continue;
            if (device->failures.missingCharacteristics.count(uuid)) continue;
            held->characteristics.push_back(Characteristic{uuid, serviceUUID, {}, false});
        }
        const Service copy = *held;
        if (d) d->peripheralDidDiscoverCharacteristicsForService(*self, copy, nullptr);
    });
}

void Peripheral::setNotifyValueForCharacteristic(bool enabled, const Characteristic& characteristic) {
    auto self = shared_from_this();
    const std::string uuid = characteristic.uuid;
    RunLoop::main().post([self, enabled, uuid] {
        auto* d = self->delegate.get();
        Characteristic* held = self->find(uuid);
        const Characteristic report = held ? *held : Characteristic{uuid, {}, {}, false};
        if (self->state_ != PeripheralState::Connected || !self->device_ || self->deviceLife_.expired()) {
            if (d) d->peripheralDidUpdateNotificationStateForCharacteristic(*self, report, notConnected());
            return;
        }
        RadioPeripheral* device = self->device_;
        ErrorPtr error = device->failures.subscription;
        if (!held && !error) error = makeError("CBATTErrorDomain", 10, "The attribute could not be found.");
        if (error) {
            if (d) d->peripheralDidUpdateNotificationStateForCharacteristic(*self, report, error);
            return;
        }
        if (enabled) device->subscribed_.insert(uuid);
        else device->subscribed_.erase(uuid);
        held->isNotifying = enabled;
        const Characteristic copy = *held;
        if (d) d->peripheralDidUpdateNotificationStateForCharacteristic(*self, copy, nullptr);
    });
}

void Peripheral::writeValueForCharacteristicType(const Bytes& value, const Characteristic& characteristic,
                                                 WriteType type) {
    auto self = shared_from_this();
    const std::string uuid = characteristic.uuid;
    RunLoop::main().post([self, value, uuid, type] {
        auto* d = self->delegate.get();
        Characteristic* held = self->find(uuid);
        const Characteristic report = held ? *held : Characteristic{uuid, {}, {}, false};
        if (self->state_ != PeripheralState::Connected || !self->device_ || self->deviceLife_.expired()) {
            if (d && type == WriteType::WithResponse) d->peripheralDidWriteValueForCharacteristic(*self, report, notConnected());
            return;
        }
        RadioPeripheral* device = self->device_;
        if (!device->failures.write && held && device->onWrite) device->onWrite(uuid, value);
        if (type != WriteType::WithResponse || device->failures.neverConfirmWrites) return;
        ErrorPtr error = device->failures.write;
        if (!held && !error) error = makeError("CBATTErrorDomain", 10, "The attribute could not be found.");
        if (auto* now = self->delegate.get()) now->peripheralDidWriteValueForCharacteristic(*self, report, error);
    });
}

}  // namespace plat::devices
