#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "instore/terminal/TKBleTerminalDetector.h"
#include "platform/base/RunLoop.h"
#include "platform/devices/CentralManager.h"
#include "platform/devices/MotionManager.h"
#include "platform/devices/Peripheral.h"
#include "platform/devices/RadioPeripheral.h"
#include "service/devices/SimulatedTerminals.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::devices::RadioPeripheral;

class DetectionRecorder : public TKTerminalTapDetectorDelegate {
public:
    void terminalDetectorDidDetectTerminal(TKTerminalTapDetector&, const std::shared_ptr<TKTerminal>& terminal) override {
        detected.push_back(terminal);
    }
    void terminalDetectorDidFailWithError(TKTerminalTapDetector&, plat::ErrorPtr error) override { errors.push_back(error); }
    std::vector<std::shared_ptr<TKTerminal>> detected;
    std::vector<plat::ErrorPtr> errors;
};

class TKDetectorTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        terminals().place("Tovan Kaffebar", false);
        device = terminals().device("Tovan Kaffebar");
    }
    static service::SimulatedTerminals& terminals() { return service::SimulatedTerminals::shared(); }
    std::unique_ptr<TKBleTerminalDetector> detector(bool shake, uint64_t providers = 1) {
        return std::make_unique<TKBleTerminalDetector>(0.2, 0.875, 3.0, shake, providers, 1.0, &recorder);
    }
    static void run(double seconds) { plat::Clock::advance(seconds); }

    DetectionRecorder recorder;
    RadioPeripheral* device = nullptr;
};

TEST_F(TKDetectorTest, ShakeOffReportsATerminalHeldCloseOnce) {
    struct Case {
        std::optional<int> rssi;
        uint64_t providers;
        bool detected;
    };
    // -45 with txPower -59 is about 0.067 away; -59 is 1.011; 127 and no reading are skipped;
    // a terminal serving none of the app's providers is never observed.
    const Case cases[] = {{-45, 1, true}, {-59, 1, false}, {127, 1, false}, {std::nullopt, 1, false}, {-45, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rssi.value_or(0));
        recorder.detected.clear();
        device->rssi = c.rssi;
        auto tap = detector(false, c.providers);
        tap->startDetection();
        run(1.0);
        ASSERT_EQ(recorder.detected.size(), c.detected ? 1u : 0u);
        if (c.detected) {
            EXPECT_EQ(recorder.detected[0]->internalIdentifier, 0x0201u);
            EXPECT_EQ(recorder.detected[0]->merchantId, "K201");
            EXPECT_TRUE(recorder.detected[0]->supportsMultiplePaymentProviders);
            EXPECT_FALSE(tap->isDetecting());
        } else {
            EXPECT_TRUE(tap->isDetecting());
            EXPECT_EQ(tap->observationCount(), c.rssi == -59 ? 1u : 0u);
        }
    }
}

// Advertisements of two terminals interleaved: each keeps its own signal window and its own
// data, so the one brought close is reported as itself, whatever was heard just before it.
TEST_F(TKDetectorTest, InterleavedTerminalsKeepTheirOwnWindows) {
    terminals().remove("Tovan Kaffebar");
    auto advertisement = [](char last) {
        plat::devices::AdvertisementData d;
        d.manufacturerData = plat::Bytes{'T', 'K', 1, 1, 4, 'K', '2', '0', static_cast<uint8_t>(last), 0, 3, 0x02,
                                         static_cast<uint8_t>(last - '0'), 0xC5};
        return d;
    };
    const auto nearData = advertisement('1');
    const auto farData = advertisement('2');
    auto tap = detector(false);
    tap->startDetection();
    plat::devices::CentralManager central(nullptr);
    auto nearOne = std::make_shared<plat::devices::Peripheral>("6E400000-0000-4000-8000-000000000201", &central);
    auto farOne = std::make_shared<plat::devices::Peripheral>("6E400000-0000-4000-8000-000000000202", &central);
    for (int i = 0; i < 3; ++i) {
        tap->centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(central, farOne, farData, -75);
        tap->centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(central, nearOne, nearData, -75);
    }
    EXPECT_TRUE(recorder.detected.empty());
    tap->centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(central, farOne, farData, -75);
    for (int i = 0; i < 60; ++i) {
        tap->centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(central, nearOne, nearData, -40);
        if (!recorder.detected.empty()) break;
    }
    ASSERT_EQ(recorder.detected.size(), 1u);
    EXPECT_EQ(recorder.detected[0]->internalIdentifier, 0x0201u);
    EXPECT_EQ(recorder.detected[0]->merchantId, "K201");
}

// A phone left lying at the terminal it just tapped does not tap it again, however long it
// listens there or however often detection restarts; it counts again once the phone was heard
// across the shop, went out of hearing for more than 10 s of listening, or was moved (the shake
// rule, watched for this with shake off too).
TEST_F(TKDetectorTest, ATerminalJustTappedCountsAgainOnlyAfterThePhoneLeftOrWasMoved) {
    const plat::devices::DeviceMotion shake{0.0, {1.5, 0, 0}};
    struct Case {
        const char* name;
        std::function<void(TKBleTerminalDetector&)> meanwhile;  // with the phone at the counter again afterwards
        bool tappedAgain;
    };
    const Case cases[] = {
        {"stays", [](TKBleTerminalDetector&) { run(30.0); }, false},
        {"detection restarted", [](TKBleTerminalDetector& tap) {
             tap.stopDetection();
             run(60.0);  // not listening: the terminal was not missed
             tap.startDetection();
             run(5.0);
         }, false},
        {"held low and shaken", [](TKBleTerminalDetector&) {
             for (int i = 0; i < 5; ++i) plat::devices::MotionManager::pushReading({-1.5, {1.5, 0, 0}});
             run(1.0);
         }, false},
        {"across the shop", [this](TKBleTerminalDetector&) {
             device->rssi = -75;
             run(0.5);
             device->rssi = -45;
             run(2.5);  // the far readings leave the signal window
         }, true},
        {"out of hearing", [this](TKBleTerminalDetector&) {
             terminals().remove("Tovan Kaffebar");
             run(10.5);
             terminals().place("Tovan Kaffebar", true);
             device = terminals().device("Tovan Kaffebar");
         }, true},
        {"moved", [shake](TKBleTerminalDetector&) {
             for (int i = 0; i < 5; ++i) plat::devices::MotionManager::pushReading(shake);
             run(0.0);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.detected.clear();
        device->rssi = -45;
        auto tap = detector(false);
        tap->startDetection();
        run(1.0);
        ASSERT_EQ(recorder.detected.size(), 1u);
        EXPECT_EQ(tap->heldTerminalId(), 0x0201u);
        // The session is over, the phone still lies on the counter.
        tap->startDetection();
        c.meanwhile(*tap);
        run(1.0);
        EXPECT_EQ(recorder.detected.size(), c.tappedAgain ? 2u : 1u);
        EXPECT_EQ(tap->isDetecting(), !c.tappedAgain);
    }
}

TEST_F(TKDetectorTest, AConnectedTerminalIsNeverReported) {
    // Another central of the phone holds the terminal.
    class Holder : public plat::devices::CentralManagerDelegate {
    public:
        void centralManagerDidUpdateState(plat::devices::CentralManager& central) override {
            central.scanForPeripheralsWithServicesOptions({});
        }
        void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
            plat::devices::CentralManager& central, const std::shared_ptr<plat::devices::Peripheral>& peripheral,
            const plat::devices::AdvertisementData&, std::optional<int>) override {
            central.connectPeripheral(peripheral);
        }
    } holder;
    auto other = std::make_shared<plat::devices::CentralManager>(&holder);
    run(0.5);
    ASSERT_TRUE(device->isConnected());
    device->rssi = -45;
    for (bool shake : {false, true}) {
        auto tap = detector(shake);
        tap->startDetection();
        run(0.5);
        for (int i = 0; i < 5; ++i) plat::devices::MotionManager::pushReading({0.0, {1.5, 0, 0}});
        run(0.5);
        EXPECT_TRUE(recorder.detected.empty()) << shake;
    }
}

TEST_F(TKDetectorTest, ShakeOnWidensTheThresholdAfterFailedAttempts) {
    device->rssi = -75;  // across the shop: about 2.9 away
    auto tap = detector(true);
    tap->startDetection();
    run(0.5);
    EXPECT_DOUBLE_EQ(tap->currentDynamicDistanceThreshold(), 0.2);
    const plat::devices::DeviceMotion shake{0.0, {1.5, 0, 0}};
    plat::devices::MotionManager::pushReading(shake);
    run(0.0);
    ASSERT_EQ(tap->connectionAttemptsOutOfRangeDates.size(), 1u);
    run(1.5);
    plat::devices::MotionManager::pushReading(shake);
    run(0.0);
    EXPECT_DOUBLE_EQ(tap->currentDynamicDistanceThreshold(), 0.5375);
    EXPECT_TRUE(recorder.detected.empty());

    // Held low (pitch below -1.2) the phone never triggers.
    auto low = detector(true);
    low->startDetection();
    run(0.5);
    for (int i = 0; i < 5; ++i) plat::devices::MotionManager::pushReading({-1.5, {1.5, 0, 0}});
    run(0.0);
    EXPECT_TRUE(low->connectionAttemptsOutOfRangeDates.empty());

    // Brought close (once the far readings have expired) and shaken: reported.
    device->rssi = -45;
    run(2.5);
    plat::devices::MotionManager::pushReading(shake);
    run(0.0);
    ASSERT_FALSE(recorder.detected.empty());
}

TEST_F(TKDetectorTest, ShakeOnWithNothingHeardRecordsNoAttemptAndBluetoothOffFails) {
    terminals().remove("Tovan Kaffebar");
    auto tap = detector(true);
    tap->startDetection();
    run(0.5);
    plat::devices::MotionManager::pushReading({0.0, {1.5, 0, 0}});
    run(0.0);
    EXPECT_TRUE(tap->connectionAttemptsOutOfRangeDates.empty());

    plat::devices::CentralManager::setRadioState(plat::devices::ManagerState::PoweredOff);
    run(0.0);
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0]->code, 2);
    EXPECT_FALSE(tap->isDetecting());
}

}  // namespace
}  // namespace tovan
