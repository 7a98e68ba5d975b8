#pragma once
#include <functional>
#include <string>

#include "core/net/DelegateChannel.h"
#include "core/net/UtilsSession.h"
#include "service/world/OperatorWorld.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"
#include "platform/net/HttpClient.h"
#include "shell/AppDelegate.h"
#include "tests/support/LocalService.h"

namespace tovan::test {

// The local service running, its key pinned and its address as the REST host.
class PinnedServiceTest : public LocalServiceTest {
protected:
    void SetUp() override {
        LocalServiceTest::SetUp();
        service().pinInSettings();
        service().setRoute("echo", [](const service::Request& request) {
            return service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}},
                                         {"result", {{"received", request.body}}}});
        }, service::RouteAccess::Open);
        service().setRoute("old", [](const service::Request&) {
            return service::Reply::json({{"errorCode", 9000}, {"name", "Kari"}});
        }, service::RouteAccess::Open);
    }

    std::string url(const std::string& path) { return running->url(path); }

    // Runs the main loop until no transfer is running and what they posted has run. Call it
    // once a transfer is known to have started: the client counts it from its own thread.
    static void settle() {
        ASSERT_TRUE(runMainUntil([] { return plat::net::HttpClient::transfersInFlight() == 0; }));
        plat::RunLoop::main().drain();
    }
    // Runs the main loop until the condition holds, then lets running transfers end.
    static void waitFor(const std::function<bool()>& cond) {
        ASSERT_TRUE(runMainUntil(cond));
        settle();
    }
    // Opens the channel and gets a token and the configuration: the chain's four requests.
    // The phone is then logged in as the demo user, as the PIN login leaves it, unless the test
    // wants the bare request token.
    void openSession(bool loggedIn = true) {
        bool ready = false;
        DelegateChannel::openChannelforDHA([&ready] { ready = true; });
        ASSERT_TRUE(runMainUntil([&] { return ready && service().requestCount() == 4; }, 30));
        settle();
        if (loggedIn) service().world().startSession(Utils::getTokenID(), service().world().user().mobileNumber);
    }
};

}  // namespace tovan::test
