#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/Object.h"

namespace plat::devices {

class WatchSession;

enum class ActivationState { NotActivated = 0, Inactive = 1, Activated = 2 };

// The platform's watch error codes.
enum WatchErrorCode : int64_t {
    WatchErrorGenericError = 7001,
    WatchErrorSessionNotSupported = 7002,
    WatchErrorSessionNotActivated = 7004,
    WatchErrorDeviceNotPaired = 7005,
    WatchErrorWatchAppNotInstalled = 7006,
    WatchErrorNotReachable = 7007,
    WatchErrorPayloadTooLarge = 7009,
    WatchErrorMessageReplyFailed = 7011,
    WatchErrorMessageReplyTimedOut = 7012,
};

// Largest message or user-info payload (its JSON text) the link carries.
inline constexpr size_t WatchMaximumPayloadBytes = 65536;

// A queued user-info transfer from the phone, waiting until the watch takes it.
class UserInfoTransfer {
public:
    UserInfoTransfer(uint64_t id, Json userInfo) : userInfo(std::move(userInfo)), id_(id) {}
    const Json userInfo;
    bool isTransferring() const;  // still queued
    void cancel();                // drops it from the queue when still there
    uint64_t id() const { return id_; }

private:
    uint64_t id_;
};

// The session's delegate. Every operation runs on the session's own serial queue ("watch
// session"), never on the main thread, one at a time, in the order the events happened.
class WatchSessionDelegate : public virtual ui::Object {
public:
    virtual void sessionActivationDidCompleteWithStateError(WatchSession& session, ActivationState state,
                                                            int64_t errorCode) {}
    virtual void sessionDidReceiveMessage(WatchSession& session, const Json& message) {}
    // The watch waits for a reply: call reply (any thread, once). Dropping it unanswered
    // gives the watch WatchErrorMessageReplyFailed.
    virtual void sessionDidReceiveMessageReplyHandler(WatchSession& session, const Json& message,
                                                      std::function<void(const Json& reply)> reply) {}
    virtual void sessionDidReceiveUserInfo(WatchSession& session, const Json& userInfo) {}
    virtual void sessionDidFinishUserInfoTransferError(WatchSession& session, const UserInfoTransfer& transfer,
                                                       int64_t errorCode) {}
    virtual void sessionReachabilityDidChange(WatchSession& session) {}
    virtual void sessionWatchStateDidChange(WatchSession& session) {}
};

// The phone's end of the link with a paired watch. The watch is FakeWatch, driven by tests and
// the driver; with no setup there is no paired watch.
//
// Threads: operations may be called from any thread. Every delegate callback, every reply
// handler and every error handler runs on the session's queue, after the call that caused it
// has returned. Paired, installed and reachable read false until the session is activated.
//
// Messages are immediate and need a reachable watch; user-info transfers are queued
// (first in, first out) also while the watch is away, until the watch takes them
// (FakeWatch::deliverQueuedUserInfo) or they are cancelled. The queue keeps every transfer;
// replacing an older one of the same kind is the sender's business (cancel it first).
class WatchSession {
public:
    static bool isSupported();
    static WatchSession& defaultSession();

    void setDelegate(ui::Weak<WatchSessionDelegate> delegate);
    WatchSessionDelegate* delegate() const;
    // Completes on the session's queue: Activated, or NotActivated with 7002 when sessions
    // are not supported.
    void activateSession();
    ActivationState activationState() const;

    bool isPaired() const;
    bool isWatchAppInstalled() const;
    bool isReachable() const;
    // Where the installed watch application keeps its files; a new one after a reinstall or
    // a different watch. Empty unless paired and installed.
    std::string watchDirectoryURL() const;

    // Errors, in this order: not activated 7004, not paired 7005, not installed 7006, not
    // reachable 7007, payload over WatchMaximumPayloadBytes 7009, or the watch's own failure.
    // With a reply handler the watch must answer: a watch that has no answer gives 7012.
    void sendMessageReplyHandlerErrorHandler(const Json& message, std::function<void(const Json& reply)> replyHandler,
                                             std::function<void(int64_t errorCode)> errorHandler);
    // Queued when the session is activated, paired and installed and the payload fits;
    // otherwise the transfer finishes at once with the error (7004, 7005, 7006 or 7009).
    std::shared_ptr<UserInfoTransfer> transferUserInfo(const Json& userInfo);
    std::vector<std::shared_ptr<UserInfoTransfer>> outstandingUserInfoTransfers() const;

    // --- the driver and tests
    static void setSupported(bool supported);  // supported unless set
    // Main thread: runs the main loop until every task queued on the session's queue before
    // this call has run (the delegate may hop to the main thread meanwhile). False on timeout.
    static bool waitUntilIdle(double timeoutSeconds = 5.0);

private:
    WatchSession() = default;
};

}  // namespace plat::devices
