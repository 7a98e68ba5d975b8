/*
 * Tests the radio link between phone and terminal on a simulated Bluetooth stack: finding the
 * terminal, connecting, subscribing, writing chunks, and reporting each failure. A link is given a
 * delegate and a connection id; after that, everything happens as the fake clock advances, and the
 * recorder keeps the reported events in order. A link that never becomes ready reports a failure,
 * while one that was ready reports a disconnection, with an error unless the end was clean. One
 * test runs a whole payment session over the link; the others use the link directly. Radio state
 * and placed terminals are shared, so tests that loop restore them between passes.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instore/terminal/TKBleTerminalConnection.h"
#include "instore/terminal/TKError.h"
#include "instore/terminal/TKMessageAssembler.h"
#include "instore/terminal/TKSession.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/devices/CentralManager.h"
#include "platform/devices/RadioPeripheral.h"
#include "service/devices/SimulatedTerminals.h"
#include "tests/support/InMemoryTerminalLink.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::devices::CentralManager;
using plat::devices::ManagerState;
using plat::devices::RadioPeripheral;

// Keeps the order of the reports and the latest error. The link is given its address, so the tests
// declare the recorder before the link to have it outlive the link.
class LinkRecorder : public TKTerminalConnectionDelegate {
public:
    void didConnect() override { events.push_back("connected"); }
    void failedToConnectWithError(plat::ErrorPtr error) override {
        // The parameter hides the member of the same name, hence the explicit this.
        events.push_back("failed");
        this->error = error;
    }
    void disconnectedWithError(plat::ErrorPtr error) override {
        events.push_back("disconnected");
        // Null here means a clean end, which the tests tell apart from a drop with a cause.
        this->error = error;
    }
    void didReceiveMessage(const TKMessage& message) override { messages.push_back(message.payload); }
    std::vector<std::string> events;
    plat::ErrorPtr error;
    std::vector<plat::Bytes> messages;
};

// The number becomes four hex digits inside a fixed UUID, so 4 gives
// 7D230004-091A-3523-8029-86772E832E24. That is 36 characters and a terminator, within the 40
// reserved.
std::string gattCharacteristic(int number) {
    char text[40];
    std::snprintf(text, sizeof text, "7D23%04X-091A-3523-8029-86772E832E24", number);
    return text;
}

class TKGattLinkTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        ASSERT_TRUE(terminals().place("Tovan Kaffebar", true));
        // Belongs to the simulated terminals, not to the fixture. The tests that remove the
        // terminal look it up again by name, or don't use this pointer afterwards.
        device = terminals().device("Tovan Kaffebar");
    }
    static service::SimulatedTerminals& terminals() { return service::SimulatedTerminals::shared(); }
    static void run(double seconds = 1.0) { plat::Clock::advance(seconds); }

    RadioPeripheral* device = nullptr;
};

TEST_F(TKGattLinkTest, PaysOverTheRadioWithTheTenEventHistory) {
    auto* engine = terminals().find("Tovan Kaffebar");
    // No operator runs here: the terminal's own stands in and confirms the payment.
    engine->endUnlessPaid = [](const std::string&, const std::string&) { return std::optional<bool>(true); };
    engine->keyAmount(8900);
    auto config = TKConfig::configWithVendorInfo(TKVendorInfo::fromSettings());
    auto session = TKSession::initWithIdentifierConfig("radio-1", config);
    // Its address serves merely as a unique key for registering and removing the observer.
    int owner = 0;
    plat::NotificationCenter::defaultCenter().addObserver(&owner, kTKSessionEventNotification, [](const plat::Notification& note) {
        const auto event = std::any_cast<std::shared_ptr<TKSessionEvent>>(note.objects.at(kTKSessionEventKey));
        if (auto* tapped = dynamic_cast<TKTerminalTappedEvent*>(event.get())) tapped->startTransactionWithUserIdClientData("alias-1");
        if (auto* received = dynamic_cast<TKTransactionReceivedEvent*>(event.get())) received->acceptTransaction();
    });
    // The terminal is handed over as if already detected, with no error, so this test covers the
    // road from the tap onward and needs no facade or detector.
    session->startSessionWithTerminalTerminalDetectionError(test::terminalOf(*engine), nullptr);
    run(2.0);
    // The notification centre is shared and would otherwise keep answering events in later tests
    // under the address of a dead local.
    plat::NotificationCenter::defaultCenter().removeObserver(&owner);
    const auto lines = test::describeHistory(*session);
    // Fatal, because fixed positions up to 9 are read below; the last event is printed to show how
    // far the session got.
    ASSERT_EQ(lines.size(), 10u) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(lines[6], "TKTransactionStatusReportedEvent status=1");
    EXPECT_EQ(lines[7], "TKTransactionResultReceivedEvent result=1");
    EXPECT_EQ(lines[9], "TKSessionEndedEvent");
    EXPECT_TRUE(engine->violations().empty()) << engine->violations().front();
    EXPECT_EQ(engine->messages().size(), 4u);
    // The session's end must also release the radio connection, or the terminal would stay
    // occupied.
    EXPECT_FALSE(device->isConnected());
}

// Each way the link can fail, before and after it is ready, and what it reports.
TEST_F(TKGattLinkTest, FailureTable) {
    // One error object is used for all injected failures, so a check can tell whether it was
    // passed on itself or wrapped in another.
    const auto cause = plat::makeError(plat::devices::kBluetoothErrorDomain, 7, "cause");
    struct Case {
        const char* name;
        std::function<void(RadioPeripheral&)> before;  // set up before connecting
        std::function<void(RadioPeripheral&)> after;   // done once connected
        std::vector<std::string> events;
        int64_t domainCode;                            // TKError code, or -1 for the platform's own error
        bool underlying;
    };
    // The code depends on the stage: 2 when the radio is off, whether before or after connecting;
    // 3 when the link can't be made ready; 1 when a ready link is dropped with an error. A failed
    // write is the exception and hands over the platform's error unwrapped.
    const Case cases[] = {
        {"radio off before", [](RadioPeripheral&) { CentralManager::setRadioState(ManagerState::PoweredOff); }, nullptr,
         {"failed"}, 2, false},
        {"connect fails", [&](RadioPeripheral& d) { d.failures.connect = cause; }, nullptr, {"failed"}, 3, true},
        {"service discovery fails", [&](RadioPeripheral& d) { d.failures.serviceDiscovery = cause; }, nullptr, {"failed"}, 3, true},
        {"characteristic discovery fails", [&](RadioPeripheral& d) { d.failures.characteristicDiscovery = cause; }, nullptr,
         {"failed"}, 3, true},
        {"a characteristic missing", [](RadioPeripheral& d) { d.failures.missingCharacteristics = {gattCharacteristic(4)}; },
         nullptr, {"failed"}, 3, true},
        {"subscription fails", [&](RadioPeripheral& d) { d.failures.subscription = cause; }, nullptr, {"failed"}, 3, true},
        {"no terminal service", [](RadioPeripheral& d) { d.failures.missingService = true; }, nullptr, {"failed"}, 3, true},
        {"radio off after", nullptr, [](RadioPeripheral&) { CentralManager::setRadioState(ManagerState::PoweredOff); },
         {"connected", "disconnected"}, 2, false},
        {"terminal drops with an error", nullptr, [&](RadioPeripheral& d) { d.disconnect(cause); },
         {"connected", "disconnected"}, 1, true},
        {"write fails", nullptr, [&](RadioPeripheral& d) { d.failures.write = cause; }, {"connected", "disconnected"}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Radio state and injected failures survive from the previous case, so both are reset, and
        // half a second is allowed for the change to be noticed, before the next failure is set
        // up.
        CentralManager::setRadioState(ManagerState::PoweredOn);
        device->failures = {};
        run(0.5);
        if (c.before) c.before(*device);
        LinkRecorder recorder;
        auto link = std::make_shared<TKBleTerminalConnection>(&recorder);
        link->connect(0x0201);
        run(1.0);
        if (c.after) {
            c.after(*device);
            // The write failure surfaces only when something is sent. The other cases send too,
            // onto a link that is already going down, and must not report a further event for it.
            link->sendMessage(TKMessage(0, {0xE2, 0x03, 0xCA, 0x01, 0x31}));
            run(1.0);
        }
        EXPECT_EQ(recorder.events, c.events);
        // Fatal, since the error's fields are read next.
        ASSERT_TRUE(recorder.error);
        if (c.domainCode < 0) {
            // Compares pointers: it must be the very same error object.
            EXPECT_EQ(recorder.error, cause);
        } else {
            EXPECT_EQ(recorder.error->domain, "TerminalDomain");
            EXPECT_EQ(recorder.error->code, c.domainCode);
            EXPECT_EQ(recorder.error->underlying != nullptr, c.underlying);
        }
        // Drops the link while its recorder still exists, then gives the radio time to release the
        // terminal for the next case.
        link.reset();
        run(0.5);
    }
}

// A terminal that is gone between the tap and the connection: the link fails once its time is
// up, and lets go of the radio, so the terminal seen again later is never connected.
TEST_F(TKGattLinkTest, ALinkNotReadyInTimeFailsAndConnectsNothingLater) {
    // Another central of the phone that holds whatever it finds.
    class Holder : public plat::devices::CentralManagerDelegate {
    public:
        // The empty service list puts no filter on the scan, so this central finds the terminal
        // whatever it advertises.
        void centralManagerDidUpdateState(CentralManager& central) override { central.scanForPeripheralsWithServicesOptions({}); }
        void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(CentralManager& central,
                                                                      const std::shared_ptr<plat::devices::Peripheral>& found,
                                                                      const plat::devices::AdvertisementData&,
                                                                      std::optional<int>) override {
            central.connectPeripheral(found);
        }
    };
    struct Case {
        const char* name;
        bool removed;  // gone before the phone found it; else held elsewhere, so connecting waits
    };
    // The order matters: the first pass removes the terminal and places it again at its end, and
    // the second needs it there for the other central to hold.
    for (const Case& c : {Case{"gone before found", true}, Case{"connection never answered", false}}) {
        SCOPED_TRACE(c.name);
        Holder holder;
        auto other = std::make_shared<CentralManager>(&holder);
        if (c.removed) {
            // Destroyed before the clock has moved, so in this pass the other central never gets
            // to connect.
            other.reset();
            terminals().remove("Tovan Kaffebar");
        }
        run(0.5);
        // Makes sure of the starting position: either no terminal at all, where the first lookup
        // is null and stops the expression, or one already held by the other central.
        ASSERT_EQ(terminals().device("Tovan Kaffebar") && terminals().device("Tovan Kaffebar")->isConnected(), !c.removed);
        LinkRecorder recorder;
        auto link = std::make_shared<TKBleTerminalConnection>(&recorder);
        link->connect(0x0201);
        // Half a second before the limit nothing may be reported. The next run ends half a second
        // after it, so the failure must fall between the two.
        run(TKBleTerminalConnection::kConnectTimeout - 0.5);
        EXPECT_TRUE(recorder.events.empty());
        run(1.0);
        ASSERT_EQ(recorder.events, (std::vector<std::string>{"failed"}));
        EXPECT_EQ(recorder.error->domain, "TerminalDomain");
        EXPECT_EQ(recorder.error->code, 3);
        EXPECT_TRUE(recorder.error->underlying);

        // The terminal free and in reach again: the failed link stays out of it.
        other.reset();
        terminals().place("Tovan Kaffebar", false);
        run(2.0);
        // Still the single failure: reporting it ended the attempt, and no late connection or
        // second report follows.
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"failed"}));
        EXPECT_FALSE(terminals().device("Tovan Kaffebar")->isConnected());
        EXPECT_TRUE(terminals().find("Tovan Kaffebar")->messages().empty());
    }
}

TEST_F(TKGattLinkTest, CleanEndsReportNoErrorAndStrangersAreIgnored) {
    // Another maker's device on the same service, and a terminal of another connection id.
    RadioPeripheral stranger("11111111-2222-3333-4444-555555555555", service::SimulatedTerminals::kService, {});
    stranger.manufacturerData = {0x4C, 0x00, 0x02, 0x15};
    stranger.startAdvertising(0.05);
    LinkRecorder recorder;
    auto link = std::make_shared<TKBleTerminalConnection>(&recorder);
    // No device in reach has this id, so the link must pass over both the stranger and the real
    // terminal and go on scanning.
    link->connect(0x0999);
    run(1.0);
    EXPECT_TRUE(recorder.events.empty()) << "still scanning";
    link->disconnect();  // while scanning: nothing
    run(0.5);
    EXPECT_TRUE(recorder.events.empty());

    // Reports to the same recorder as the first link, which still exists. The exact event lists
    // below therefore also show that the disconnected link stays silent.
    auto own = std::make_shared<TKBleTerminalConnection>(&recorder);
    own->connect(0x0201);
    run(1.0);
    ASSERT_EQ(recorder.events, (std::vector<std::string>{"connected"}));
    own->disconnect();
    run(0.5);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"connected", "disconnected"}));
    EXPECT_FALSE(recorder.error);

    // The terminal ending the link cleanly reports no error either.
    LinkRecorder second;
    auto again = std::make_shared<TKBleTerminalConnection>(&second);
    again->connect(0x0201);
    run(1.0);
    // Called without an error, unlike in the failure table, where the same call with a cause
    // reports code 1.
    device->disconnect();
    run(0.5);
    EXPECT_EQ(second.events, (std::vector<std::string>{"connected", "disconnected"}));
    EXPECT_FALSE(second.error);
}

// A terminal of our own making: records what the phone writes, sends on the status
// characteristic and on an unknown one, and can leave writes unconfirmed.
TEST_F(TKGattLinkTest, MessagesTravelWholeAndInOrder) {
    // Leaves the home-made terminal as the one that can answer to this id.
    terminals().remove("Tovan Kaffebar");
    RadioPeripheral terminal("AAAAAAAA-0000-4000-8000-000000000201", service::SimulatedTerminals::kService,
                             {gattCharacteristic(2), gattCharacteristic(3), gattCharacteristic(4), gattCharacteristic(5),
                              gattCharacteristic(6), gattCharacteristic(9)});
    // Removal ends the terminal's presence on the radio, but it can still be looked up. Its
    // manufacturer data is what lets the link accept the substitute as 0x0201.
    terminal.manufacturerData = terminals().find("Tovan Kaffebar")->manufacturerData();
    terminal.startAdvertising(0.1);
    TKMessageAssembler written;
    std::vector<plat::Bytes> arrived;
    terminal.onWrite = [&](const std::string& uuid, const plat::Bytes& value) {
        // Characteristic 0003 carries header chunks towards the terminal and any other written one
        // is taken as data, which restores the chunk type the assembler needs.
        auto message = written.addChunk(TKChunk(uuid == gattCharacteristic(3) ? TKChunk::kHeader : TKChunk::kData, value));
        if (message) arrived.push_back(message->payload);
    };
    LinkRecorder recorder;
    auto link = std::make_shared<TKBleTerminalConnection>(&recorder);
    link->connect(0x0201);
    run(1.0);
    ASSERT_EQ(recorder.events, (std::vector<std::string>{"connected"}));
    EXPECT_TRUE(terminal.isSubscribed(gattCharacteristic(2)));
    EXPECT_TRUE(terminal.isSubscribed(gattCharacteristic(5)));
    EXPECT_TRUE(terminal.isSubscribed(gattCharacteristic(6)));

    // The first message takes 16 chunks and the second 3. They are queued without the clock moving
    // in between, so chunks of the two mixed together would spoil both payloads.
    plat::Bytes first(300, 0x11), second(45, 0x22);
    link->sendMessage(TKMessage(0, first));
    link->sendMessage(TKMessage(0, second));
    run(1.0);
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived[0], first);
    EXPECT_EQ(arrived[1], second);

    // What comes on 0002 or on an unknown characteristic never reaches the assembler.
    terminal.notify(gattCharacteristic(2), {0x0A, 0, 0, 0, 0, 5, 0xE2, 3, 0xCA, 1, 0x31});
    terminal.notify(gattCharacteristic(9), {0x0A, 0, 0, 0, 0, 5, 0xE2, 3, 0xCA, 1, 0x31});
    run(0.5);
    EXPECT_TRUE(recorder.messages.empty());
    terminal.notify(gattCharacteristic(5), {0x0A, 0, 0, 0, 0, 5, 0xE3, 3, 0xCA, 1, 0x31});
    run(0.5);
    ASSERT_EQ(recorder.messages.size(), 1u);

    // A terminal that never confirms a write stalls the queue, never the loop.
    terminal.failures.neverConfirmWrites = true;
    arrived.clear();
    link->sendMessage(TKMessage(0, first));
    run(1.0);
    EXPECT_TRUE(arrived.empty());
    // The unsent chunks stay queued. That run() returned at all shows that waiting for the
    // confirmation doesn't block the loop.
    EXPECT_FALSE(link->chunks.empty());
}

}  // namespace
}  // namespace tovan
