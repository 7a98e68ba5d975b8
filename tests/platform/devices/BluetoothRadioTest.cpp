#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/devices/CentralManager.h"
#include "platform/devices/RadioPeripheral.h"
#include "tests/support/TovanTest.h"

namespace plat::devices {
namespace {

class ScanRecorder : public CentralManagerDelegate {
public:
    void centralManagerDidUpdateState(CentralManager&) override {}
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(CentralManager&, const std::shared_ptr<Peripheral>& peripheral,
                                                                  const AdvertisementData& data, std::optional<int> rssi) override {
        heard.push_back({peripheral->identifier(), rssi});
        lastData = data;
    }
    std::vector<std::pair<std::string, std::optional<int>>> heard;
    AdvertisementData lastData;
};

using BluetoothRadioTest = tovan::test::TovanTest;

// Scans see only the services they ask for, once per device unless duplicates are allowed, with
// the signal strength as the device sets it (none and 127 pass through).
TEST_F(BluetoothRadioTest, ScansByServiceWithAndWithoutDuplicates) {
    RadioPeripheral terminal("DEV-1", "SERVICE-A", {});
    terminal.manufacturerData = {1, 2, 3};
    terminal.startAdvertising(0.125);
    RadioPeripheral other("DEV-2", "SERVICE-B", {});
    other.startAdvertising(0.125);

    ScanRecorder once, every;
    CentralManager a(&once), b(&every);
    Clock::advance(0.0);
    a.scanForPeripheralsWithServicesOptions({"SERVICE-A"}, false);
    b.scanForPeripheralsWithServicesOptions({"SERVICE-A"}, true);
    Clock::advance(0.625);
    ASSERT_EQ(once.heard.size(), 1u);
    EXPECT_EQ(once.heard[0].first, "DEV-1");
    EXPECT_EQ(*once.lastData.manufacturerData, (Bytes{1, 2, 3}));
    EXPECT_EQ(every.heard.size(), 5u);

    every.heard.clear();
    terminal.rssi = std::nullopt;
    Clock::advance(0.125);
    terminal.rssi = 127;
    Clock::advance(0.125);
    ASSERT_EQ(every.heard.size(), 2u);
    EXPECT_FALSE(every.heard[0].second);
    EXPECT_EQ(every.heard[1].second, 127);

    // Radio off: no scan goes on, and switching it on again does not resume one.
    CentralManager::setRadioState(ManagerState::PoweredOff);
    Clock::advance(0.0);
    EXPECT_FALSE(b.isScanning());
    CentralManager::setRadioState(ManagerState::PoweredOn);
    every.heard.clear();
    Clock::advance(0.5);
    EXPECT_TRUE(every.heard.empty());
}

}  // namespace
}  // namespace plat::devices
