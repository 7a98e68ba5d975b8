// A terminal lost between the tap and the connection, on the radio, with the in-store adapter
// and the SDK as the app runs them.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/store/UtilsKeychain.h"
#include "instore/TerminalAdapter.h"
#include "instore/terminal/TKBleTerminalConnection.h"
#include "instore/terminal/TKFacade.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/devices/LocationManager.h"
#include "platform/ui/Application.h"
#include "service/devices/SimulatedTerminals.h"
#include "shell/AppDelegate.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

class LossCoordinator : public InStoreSDKProtocol {
public:
    void paymentTerminalAvailableForSDKWithPaymentInfo(InStoreBaseAdapter&, const std::shared_ptr<P2BTransactionBMO>&) override {
        ++connected;
    }
    void transactionAvailableForSDKWithPaymentInfo(InStoreBaseAdapter&, const std::shared_ptr<P2BTransactionBMO>&) override {}
    void terminalDisconnectedForSDKDisconnectReason(InStoreBaseAdapter&, uint64_t) override {}
    void errorinStoreWebservice(const std::shared_ptr<ResponseInfo>&) override {}
    int connected = 0;
};

class TerminalLossTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        plat::UserDefaults::standard().setObject("InstorePayValue", "1");
        Utils::setAliasProfileIdKeychain("alias-7");
        plat::devices::LocationManager::setAuthorizationStatus(plat::devices::AuthorizationStatus::AuthorizedAlways);
        plat::ui::Application::sharedApplication().becomeActive();
        AppDelegate::sharedDelegate().isBlueToothOn = true;
    }
    static service::SimulatedTerminals& terminals() { return service::SimulatedTerminals::shared(); }
};

// The phone is tapped, and the terminal is gone before the phone reaches it. The link gives up,
// the session ends and detection starts again; the terminal seen later across the shop is not
// connected, so no payment opens without a tap.
TEST_F(TerminalLossTest, ATerminalGoneBeforeTheConnectionRestartsDetectionAndConnectsNothingLater) {
    LossCoordinator coordinator;
    TerminalAdapter adapter(&coordinator);
    auto facade = TKFacade::sharedInstance();
    ASSERT_TRUE(facade);
    terminals().place("Tovan Kaffebar", true);
    adapter.startActiveScan();
    const auto tapped = facade->currentSession();
    ASSERT_TRUE(tapped);
    for (int step = 0; step < 100 && tapped->connectionStatus() != TKTerminalClient::Connecting; ++step)
        plat::Clock::advance(0.01);
    ASSERT_EQ(tapped->connectionStatus(), TKTerminalClient::Connecting);
    terminals().remove("Tovan Kaffebar");

    plat::Clock::advance(TKBleTerminalConnection::kConnectTimeout + 0.5);
    const auto& history = tapped->eventHistory();
    ASSERT_GE(history.size(), 2u);
    auto failed = std::dynamic_pointer_cast<TKTerminalConnectedEvent>(history[history.size() - 2]);
    ASSERT_TRUE(failed);
    ASSERT_TRUE(failed->error);
    EXPECT_EQ(failed->error->code, 3);
    EXPECT_EQ(tapped->lastEvent()->className(), std::string("TKSessionEndedEvent"));
    const auto again = facade->currentSession();
    ASSERT_TRUE(again);
    EXPECT_NE(again, tapped) << "detection started again";
    EXPECT_TRUE(facade->terminalTapDetector()->isDetecting());

    terminals().place("Tovan Kaffebar", false);
    plat::Clock::advance(3.0);
    EXPECT_EQ(coordinator.connected, 0);
    EXPECT_FALSE(terminals().device("Tovan Kaffebar")->isConnected());
    EXPECT_TRUE(terminals().find("Tovan Kaffebar")->messages().empty());
    EXPECT_EQ(facade->currentSession(), again);
    EXPECT_EQ(again->eventHistory().size(), 1u) << "still waiting for a tap";
}

}  // namespace
}  // namespace tovan
