/*
 * Drives a Bluetooth LE link as a chain of callbacks, each step starting the next: power on, scan,
 * match the connection id, connect, discover the service and its characteristics, subscribe,
 * report ready. From then on outgoing messages drain from a chunk queue as writes are confirmed,
 * and incoming chunks pass through the assembler to the delegate. The held peripheral doubles as
 * the mark of a live link: connection callbacks for a different one are ignored, and it is cleared
 * before a failure or loss is reported. The failed_ and hasConnected flags decide which kind of
 * report the delegate gets.
 */
#include "instore/terminal/TKBleTerminalConnection.h"

#include "instore/terminal/TKError.h"
#include "instore/terminal/TKMessageChunker.h"
#include "instore/terminal/TKTerminalAdvertisementDataParser.h"

namespace tovan {

using namespace plat::devices;

namespace {
// Serves both as the discovery request and as the list checked afterwards, so an entry added here
// also becomes a requirement for connecting.
const std::vector<std::string> kCharacteristics = {tkgatt::kStatus, tkgatt::kHeaderOut, tkgatt::kDataOut,
                                                   tkgatt::kHeaderIn, tkgatt::kDataIn};
// Switched on in this order.
const std::vector<std::string> kNotifying = {tkgatt::kStatus, tkgatt::kHeaderIn, tkgatt::kDataIn};
}  // namespace

TKBleTerminalConnection::TKBleTerminalConnection(TKTerminalConnectionDelegate* delegate)
    : TKTerminalConnection(delegate) {}

// Cancels whatever the peripheral's state, so an attempt still in progress is ended too;
// disconnect() acts only on an established connection.
TKBleTerminalConnection::~TKBleTerminalConnection() {
    stopConnectTimer();
    if (centralManager && peripheral) centralManager->cancelPeripheralConnection(peripheral);
}

// The id is stored before the central manager exists, because discovery compares every
// advertisement with it. The old timer is stopped first, so a repeated call gets a full timeout of
// its own.
void TKBleTerminalConnection::connect(uint64_t connectionId) {
    bleConnectionId = connectionId;
    initCentralManager();
    stopConnectTimer();
    plat::ui::Weak<TKBleTerminalConnection> self(this);
    // The timer holds only a weak reference, so a link dropped by its owner is not called back
    // when the timeout fires.
    connectTimer_ = plat::Timer::scheduled(kConnectTimeout, false, [self](plat::Timer&) {
        if (self) self->connectTimedOut();
    });
}

void TKBleTerminalConnection::stopConnectTimer() {
    if (connectTimer_) connectTimer_->invalidate();
    connectTimer_.reset();
}

void TKBleTerminalConnection::connectTimedOut() {
    connectTimer_.reset();
    // A peripheral is held only once an advertisement has matched, so its absence means the scan
    // itself found nothing.
    const std::string step = peripheral ? "The terminal did not finish connecting" : "No terminal was found";
    failToConnect(TKError::kConnectFailed,
                  plat::makeError(kBluetoothErrorDomain, 6,
                                  step + " within " + std::to_string(static_cast<int>(kConnectTimeout)) + " seconds."));
}

// Scanning does not start here but in centralManagerDidUpdateState, once the manager reports that
// it is powered on.
void TKBleTerminalConnection::initCentralManager() {
    centralManager = std::make_shared<CentralManager>(this, true, kRestoreIdentifier);
}

// The peripheral stays held, so the resulting disconnect callback still matches it and tells the
// delegate that the link is down.
void TKBleTerminalConnection::disconnect() {
    if (peripheral && centralManager && peripheral->state() == PeripheralState::Connected)
        centralManager->cancelPeripheralConnection(peripheral);
}

void TKBleTerminalConnection::sendMessage(const TKMessage& message) {
    const bool wasEmpty = chunks.empty();
    // Chunks join at the back of the queue, so messages leave in the order they were handed over
    // and their chunks do not mix.
    for (auto& chunk : TKMessageChunker().chunkMessage(message)) chunks.push_back(std::move(chunk));
    if (wasEmpty) sendNextChunk();
}

// The peripheral and the characteristic are looked up before anything is taken off the queue, so a
// chunk that cannot be written yet is not lost.
void TKBleTerminalConnection::sendNextChunk() {
    if (chunks.empty() || !peripheral) return;
    const std::string uuid = chunks.front().type == TKChunk::kHeader ? tkgatt::kHeaderOut : tkgatt::kDataOut;
    const auto found = characteristics.find(uuid);
    if (found == characteristics.end()) return;
    // Moved out before pop_front, which destroys the queue's own element.
    const TKChunk chunk = std::move(chunks.front());
    chunks.pop_front();
    // The next chunk depends on this write type: its confirmation arrives in
    // peripheralDidWriteValueForCharacteristic, which calls sendNextChunk again. Without a
    // response the queue would stall after one chunk.
    peripheral->writeValueForCharacteristicType(chunk.data, found->second, WriteType::WithResponse);
}

void TKBleTerminalConnection::failToConnect(int64_t code, plat::ErrorPtr underlying) {
    // Reported once; the owner drops the link.
    if (failed_ || hasConnected) return;
    // Set before the radio is stopped, so callbacks that still come in see a failed link and do
    // not carry on with connecting.
    failed_ = true;
    stopConnectTimer();
    if (centralManager) {
        centralManager->stopScan();
        // Its disconnect report finds no peripheral held and is not passed on.
        if (peripheral) centralManager->cancelPeripheralConnection(peripheral);
    }
    peripheral.reset();
    // Comes last because the owner may destroy this object during the call; no member may be used
    // after it.
    if (delegate) delegate->failedToConnectWithError(TKError::terminalErrorWithCodeUnderlyingError(code, std::move(underlying)));
}

void TKBleTerminalConnection::centralManagerDidUpdateState(CentralManager& central) {
    if (failed_) return;
    switch (central.state()) {
        // Scanning waits for this state and asks only for the terminal service, so other devices
        // nearby are not reported.
        case ManagerState::PoweredOn:
            central.scanForPeripheralsWithServicesOptions({tkgatt::kService});
            break;
        case ManagerState::Unsupported:
        case ManagerState::Unauthorized:
        case ManagerState::PoweredOff:
            // The same loss of Bluetooth is a failed connect before the link is ready and a
            // disconnect afterwards. In the second case the peripheral is cleared first, so a
            // later disconnect callback no longer matches and is not reported again.
            if (!hasConnected) {
                failToConnect(TKError::kBluetoothUnavailable, nullptr);
            } else if (delegate) {
                peripheral.reset();
                delegate->disconnectedWithError(
                    TKError::terminalErrorWithCodeUnderlyingError(TKError::kBluetoothUnavailable, nullptr));
            }
            break;
        // Other states change nothing. While the link is still being set up, the connect timer
        // limits how long it can wait for power.
        default:
            break;
    }
}

void TKBleTerminalConnection::centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
    CentralManager& central, const std::shared_ptr<Peripheral>& found, const AdvertisementData& advertisementData,
    std::optional<int>) {
    // The first match is kept. Advertisements already on their way when the scan stops must not
    // replace it.
    if (peripheral || failed_) return;
    const auto advertised = TKTerminalAdvertisementDataParser::parseData(
        advertisementData.manufacturerData ? &*advertisementData.manufacturerData : nullptr);
    // Several terminals may be in range, and all of them offer the same service. Only the
    // advertised id tells the awaited one apart; an advertisement that does not parse is passed
    // over while the scan goes on.
    if (!advertised || advertised->bleConnectionId != bleConnectionId) return;
    central.stopScan();
    // Held and given its delegate before connecting, since the connect callbacks compare against
    // this pointer and the later steps arrive through the delegate.
    peripheral = found;
    peripheral->delegate = this;
    central.connectPeripheral(peripheral);
}

void TKBleTerminalConnection::centralManagerDidConnectPeripheral(CentralManager&, const std::shared_ptr<Peripheral>& p) {
    if (p != peripheral) return;
    peripheral->discoverServices({tkgatt::kService});
}

void TKBleTerminalConnection::centralManagerDidFailToConnectPeripheralError(CentralManager&,
                                                                           const std::shared_ptr<Peripheral>& p,
                                                                           plat::ErrorPtr error) {
    if (p != peripheral) return;
    failToConnect(TKError::kConnectFailed, std::move(error));
}

void TKBleTerminalConnection::centralManagerDidDisconnectPeripheralError(CentralManager&,
                                                                        const std::shared_ptr<Peripheral>& p,
                                                                        plat::ErrorPtr error) {
    if (p != peripheral) return;
    // Cleared first, so that a late write confirmation for this peripheral is ignored.
    peripheral.reset();
    auto keep = centralManager;  // the delegate may drop this link while being told
    centralManager.reset();
    if (!delegate) return;
    // A disconnect without an error is passed on as null, which lets the owner tell an orderly end
    // from a lost link (kLinkLost with the cause inside).
    delegate->disconnectedWithError(
        error ? TKError::terminalErrorWithCodeUnderlyingError(TKError::kLinkLost, std::move(error)) : nullptr);
}

void TKBleTerminalConnection::peripheralDidDiscoverServices(Peripheral& p, plat::ErrorPtr error) {
    if (failed_ || &p != peripheral.get()) return;
    if (error) return failToConnect(TKError::kConnectFailed, std::move(error));
    // Discovery continues with the first matching service; reaching the end of the loop means that
    // the terminal does not offer it.
    for (const auto& service : p.services())
        if (service.uuid == tkgatt::kService) return p.discoverCharacteristicsForService(kCharacteristics, service);
    failToConnect(TKError::kConnectFailed,
                  plat::makeError(kBluetoothErrorDomain, 0, std::string("The terminal lacks the service ") + tkgatt::kService + "."));
}

void TKBleTerminalConnection::peripheralDidDiscoverCharacteristicsForService(Peripheral&, const Service& service,
                                                                            plat::ErrorPtr error) {
    if (failed_) return;
    // A discovery error, or a terminal that lacks one of its five characteristics, can never
    // carry a message: both are a failure to connect rather than a link that stays silent.
    if (error) return failToConnect(TKError::kConnectFailed, std::move(error));
    mapCharacteristics(service);
    for (const auto& uuid : kCharacteristics)
        if (!characteristics.count(uuid))
            return failToConnect(TKError::kConnectFailed,
                                 plat::makeError(kBluetoothErrorDomain, 0, "The terminal lacks the characteristic " + uuid + "."));
    registerNotifications();
}

void TKBleTerminalConnection::mapCharacteristics(const Service& service) {
    // Emptied first, so the check for all five characteristics cannot be met by entries from an
    // earlier discovery.
    characteristics.clear();
    for (const auto& characteristic : service.characteristics) characteristics[characteristic.uuid] = characteristic;
}

void TKBleTerminalConnection::registerNotifications() {
    // Has to equal the number of entries in kNotifying: a larger value would never reach zero, a
    // smaller one would report the link ready too early. It is set before the first request so
    // that no confirmation is counted against an old value.
    pendingNotificationStateUpdated = 3;
    // The index operator would insert a blank characteristic for a missing uuid; the check in the
    // caller has already made sure that all of them are present.
    for (const auto& uuid : kNotifying) peripheral->setNotifyValueForCharacteristic(true, characteristics[uuid]);
}

void TKBleTerminalConnection::peripheralDidUpdateNotificationStateForCharacteristic(Peripheral&, const Characteristic&,
                                                                                   plat::ErrorPtr error) {
    if (error) return failToConnect(TKError::kConnectFailed, std::move(error));
    // Counts 3, 2, 1, 0, so the third confirmation completes the link. An error leaves the count
    // alone and fails the link instead.
    if (--pendingNotificationStateUpdated == 0) connectComplete();
}

void TKBleTerminalConnection::connectComplete() {
    // Confirmations may still trickle in after the timeout has failed the link; without this check
    // the delegate would hear of a connection it was already told had failed.
    if (failed_) return;
    stopConnectTimer();
    hasConnected = true;
    if (delegate) delegate->didConnect();
}

void TKBleTerminalConnection::peripheralDidUpdateValueForCharacteristic(Peripheral&, const Characteristic& characteristic,
                                                                       plat::ErrorPtr error) {
    if (error) return;
    // The characteristic alone tells header from data. Values from kStatus match neither branch
    // and are dropped, although its subscription is still needed for the link to count as ready.
    if (characteristic.uuid == tkgatt::kHeaderIn) handleMessageChunk(TKChunk(TKChunk::kHeader, characteristic.value));
    else if (characteristic.uuid == tkgatt::kDataIn) handleMessageChunk(TKChunk(TKChunk::kData, characteristic.value));
}

// The assembler keeps its state between calls, and the delegate hears nothing until a chunk makes
// it return a message.
void TKBleTerminalConnection::handleMessageChunk(const TKChunk& chunk) {
    auto message = messageAssembler.addChunk(chunk);
    if (message && delegate) delegate->didReceiveMessage(*message);
}

void TKBleTerminalConnection::peripheralDidWriteValueForCharacteristic(Peripheral& p, const Characteristic&,
                                                                      plat::ErrorPtr error) {
    // A confirmation for a link that already went down says nothing new.
    if (!peripheral || &p != peripheral.get()) return;
    if (error) {
        // Cleared before the delegate is told, so a disconnect callback that follows does not
        // match and the loss is reported once.
        peripheral.reset();
        if (delegate) delegate->disconnectedWithError(std::move(error));
        return;
    }
    // With three chunks queued, the first write comes from sendMessage and the next two from here;
    // the third confirmation finds the queue empty and sending rests.
    sendNextChunk();
}

}  // namespace tovan
