#include "platform/devices/WatchSession.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/devices/FakeWatch.h"
#include "tests/support/TovanTest.h"

namespace plat::devices {
namespace {

// Records what reaches the phone, and the thread it arrived on.
class PhoneDelegate : public WatchSessionDelegate {
public:
    void sessionActivationDidCompleteWithStateError(WatchSession&, ActivationState state, int64_t error) override {
        note("activated:" + std::to_string(static_cast<int>(state)) + ":" + std::to_string(error));
    }
    void sessionDidReceiveMessage(WatchSession&, const Json& message) override { note("message:" + message.dump()); }
    void sessionDidReceiveMessageReplyHandler(WatchSession&, const Json& message,
                                              std::function<void(const Json&)> reply) override {
        note("ask:" + message.dump());
        if (message.value("dataType", "") == "NOMOBILENUMBERPRESENT") {
            // Hops to the main thread and waits, as the phone's watch login does.
            dispatchMainSync([] {});
            reply({{"dataType", "DHKey"}});
        }
    }
    void sessionDidReceiveUserInfo(WatchSession&, const Json& userInfo) override { note("userInfo:" + userInfo.dump()); }
    void sessionDidFinishUserInfoTransferError(WatchSession&, const UserInfoTransfer& t, int64_t error) override {
        note("finished:" + t.userInfo.value("dataType", "") + ":" + std::to_string(error));
    }
    void sessionReachabilityDidChange(WatchSession& session) override {
        note(std::string("reachable:") + (session.isReachable() ? "yes" : "no"));
    }

    std::vector<std::string> events() {
        std::lock_guard lock(mutex);
        return events_;
    }
    std::atomic<bool> anyOnMain{false};

private:
    void note(std::string event) {
        if (RunLoop::main().isMainThread()) anyOnMain = true;
        std::lock_guard lock(mutex);
        events_.push_back(std::move(event));
    }
    std::mutex mutex;
    std::vector<std::string> events_;
};

class WatchSessionTest : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        delegate = std::make_shared<PhoneDelegate>();
        session().setDelegate(delegate.get());
    }
    void TearDown() override {
        WatchSession::waitUntilIdle();
        TovanTest::TearDown();
    }

    static WatchSession& session() { return WatchSession::defaultSession(); }
    static FakeWatch& watch() { return FakeWatch::shared(); }

    void link(bool reachable = true) {
        watch().setPaired(true);
        watch().setAppInstalled(true);
        watch().setReachable(reachable);
        session().activateSession();
        ASSERT_TRUE(WatchSession::waitUntilIdle());
    }

    // Sends with reply and waits for whichever handler answers; the answer is "reply:<json>"
    // or "error:<code>", with the thread noted.
    std::string ask(const Json& message) {
        std::mutex m;
        std::optional<std::string> answer;
        std::atomic<bool> onMain{false};
        session().sendMessageReplyHandlerErrorHandler(
            message,
            [&](const Json& reply) {
                onMain = RunLoop::main().isMainThread();
                std::lock_guard lock(m);
                answer = "reply:" + reply.dump();
            },
            [&](int64_t code) {
                onMain = RunLoop::main().isMainThread();
                std::lock_guard lock(m);
                answer = "error:" + std::to_string(code);
            });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { std::lock_guard lock(m); return answer.has_value(); }, 5.0));
        EXPECT_FALSE(onMain);
        std::lock_guard lock(m);
        return answer.value_or("none");
    }

    std::shared_ptr<PhoneDelegate> delegate;
};

TEST_F(WatchSessionTest, ActivationCompletesOffMainAndTheWatchIsInvisibleUntilThen) {
    watch().setPaired(true);
    watch().setAppInstalled(true);
    watch().setReachable(true);
    EXPECT_FALSE(session().isPaired());
    EXPECT_FALSE(session().isReachable());
    EXPECT_EQ(session().watchDirectoryURL(), "");
    session().activateSession();
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    EXPECT_EQ(delegate->events(), std::vector<std::string>{"activated:2:0"});
    EXPECT_FALSE(delegate->anyOnMain);
    EXPECT_TRUE(session().isPaired());
    EXPECT_TRUE(session().isWatchAppInstalled());
    EXPECT_TRUE(session().isReachable());

    // A reinstall gives the application a new directory; going away is reported.
    const std::string first = session().watchDirectoryURL();
    EXPECT_FALSE(first.empty());
    watch().setAppInstalled(false);
    watch().setAppInstalled(true);
    EXPECT_NE(session().watchDirectoryURL(), first);
    watch().setReachable(false);
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    EXPECT_EQ(delegate->events().back(), "reachable:no");
}

TEST_F(WatchSessionTest, SendWithReplyGetsTheWatchsAnswerOrTheFailureCode) {
    link();
    watch().setMessageResponder([](const Json& message) -> std::optional<Json> {
        if (message["dataType"] == "SyncFavoriteMessage") return Json{{"Status", "Success"}};
        return std::nullopt;
    });
    EXPECT_EQ(ask({{"dataType", "SyncFavoriteMessage"}}), R"(reply:{"Status":"Success"})");
    // A watch that answers late: the message arrives at once, the answer when released.
    watch().holdReplies(true);
    std::atomic<int> late{0};
    session().sendMessageReplyHandlerErrorHandler(
        {{"dataType", "SyncFavoriteMessage"}}, [&](const Json& reply) { late = reply == Json{{"Status", "Success"}} ? 1 : 2; },
        [&](int64_t) { late = 3; });
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    EXPECT_EQ(late, 0);
    EXPECT_EQ(watch().receivedMessages().size(), 2u);
    watch().holdReplies(false);
    EXPECT_EQ(watch().releaseHeldReplies(), 1u);
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    EXPECT_EQ(late, 1);
    EXPECT_EQ(ask({{"dataType", "unknown"}}), "error:7012");  // the watch had no answer
    watch().failNextMessageWithError(WatchErrorPayloadTooLarge);
    EXPECT_EQ(ask({{"dataType", "SyncFavoriteMessage"}}), "error:7009");
    EXPECT_EQ(ask({{"dataType", "SyncFavoriteMessage"}, {"AllContactList", std::string(70000, 'x')}}), "error:7009");
    EXPECT_EQ(watch().receivedMessages().size(), 3u);  // failed sends never arrive

    watch().setReachable(false);
    EXPECT_EQ(ask({{"dataType", "SyncFavoriteMessage"}}), "error:7007");
    watch().setAppInstalled(false);
    EXPECT_EQ(ask({{"dataType", "SyncFavoriteMessage"}}), "error:7006");
    watch().setPaired(false);
    EXPECT_EQ(ask({{"dataType", "SyncFavoriteMessage"}}), "error:7005");
    ProcessState::resetAll();
    RunLoop::main().bindToCurrentThread();
    EXPECT_EQ(ask({{"dataType", "SyncFavoriteMessage"}}), "error:7004");
}

TEST_F(WatchSessionTest, QueuedTransfersWaitInOrderAndTheSenderKeepsOnePerDataType) {
    link(false);
    // What the phone's routed send does: cancel queued transfers of the same kind, then queue.
    auto send = [](const Json& message) {
        const std::string kind = message.value("dataType", "");
        for (const auto& t : session().outstandingUserInfoTransfers())
            if (t->userInfo.value("dataType", "") == kind) t->cancel();
        return session().transferUserInfo(message);
    };
    send({{"dataType", "InactivityLogout"}, {"inactivityTimeOut", "300"}});
    send({{"dataType", "keyPress"}});
    auto newest = send({{"dataType", "InactivityLogout"}, {"inactivityTimeOut", "600"}});
    send({{"noKind", 1}});
    send({{"noKind", 2}});

    auto queued = session().outstandingUserInfoTransfers();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0]->userInfo["dataType"], "keyPress");
    EXPECT_EQ(queued[1]->userInfo["inactivityTimeOut"], "600");
    EXPECT_EQ(queued[2]->userInfo["noKind"], 2);
    EXPECT_TRUE(newest->isTransferring());
    // The platform itself keeps everything queued.
    session().transferUserInfo({{"dataType", "keyPress"}});
    EXPECT_EQ(session().outstandingUserInfoTransfers().size(), 4u);

    EXPECT_TRUE(watch().receivedUserInfo().empty());
    EXPECT_EQ(watch().deliverQueuedUserInfo(), 4u);
    EXPECT_FALSE(newest->isTransferring());
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    auto received = watch().receivedUserInfo();
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[1]["dataType"], "InactivityLogout");
    auto events = delegate->events();
    EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()),
              (std::vector<std::string>{"finished:keyPress:0", "finished:InactivityLogout:0", "finished::0",
                                        "finished:keyPress:0"}));

    // Without a paired watch nothing is queued: the transfer finishes with the error.
    watch().setPaired(false);
    auto refused = session().transferUserInfo({{"dataType", "DHKey"}});
    EXPECT_FALSE(refused->isTransferring());
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    EXPECT_EQ(delegate->events().back(), "finished:DHKey:7005");
}

TEST_F(WatchSessionTest, WhatTheWatchSendsArrivesOnTheSessionQueueInOrder) {
    link();
    std::mutex m;
    std::vector<std::string> watchSide;
    auto record = [&](std::string s) {
        std::lock_guard lock(m);
        watchSide.push_back(std::move(s));
    };
    watch().sendMessage({{"dataType", "loginFromiWatch"}});
    watch().transferUserInfo({{"dataType", "openIwatch"}});
    watch().sendMessage({{"dataType", "NOMOBILENUMBERPRESENT"}},
                        [&](const Json& reply) { record("reply:" + reply.dump()); },
                        [&](int64_t code) { record("error:" + std::to_string(code)); });
    // The phone's delegate drops this reply block unanswered.
    watch().sendMessage({{"dataType", "loginFromiWatch"}}, [&](const Json& reply) { record("reply:" + reply.dump()); },
                        [&](int64_t code) { record("error:" + std::to_string(code)); });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { std::lock_guard lock(m); return watchSide.size() == 2; }, 5.0));
    EXPECT_EQ(watchSide, (std::vector<std::string>{R"(reply:{"dataType":"DHKey"})", "error:7011"}));
    auto events = delegate->events();
    EXPECT_EQ(std::vector<std::string>(events.begin() + 1, events.end()),
              (std::vector<std::string>{R"(message:{"dataType":"loginFromiWatch"})",
                                        R"(userInfo:{"dataType":"openIwatch"})",
                                        R"(ask:{"dataType":"NOMOBILENUMBERPRESENT"})",
                                        R"(ask:{"dataType":"loginFromiWatch"})"}));
    EXPECT_FALSE(delegate->anyOnMain);

    watch().setReachable(false);
    std::atomic<int64_t> error{0};
    watch().sendMessage({{"dataType", "x"}}, nullptr, [&](int64_t code) { error = code; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return error != 0; }, 5.0));
    EXPECT_EQ(error, WatchErrorNotReachable);
}

}  // namespace
}  // namespace plat::devices
