/*
 * Plays the watch's side of a phone and watch link over the shared state behind
 * detail::watchState(). The setters change pairing, installation, reachability and answering
 * behaviour, while sendMessage, transferUserInfo and deliverQueuedUserInfo lead to calls on the
 * phone's session delegate. Each method reads or changes the state under its mutex, copies out
 * what it needs and starts callbacks only after the lock is released. Link changes made while the
 * session is not activated are stored but not reported.
 */
#include "platform/devices/FakeWatch.h"

#include <atomic>
#include <memory>

#include "platform/devices/WatchSession.h"
#include "platform/devices/detail/WatchState.h"

namespace plat::devices {

using detail::watchState;

namespace {

void reportWatchState(bool stateChanged, bool reachabilityChanged) {
    if (stateChanged)
        detail::toDelegate([](WatchSessionDelegate& d, WatchSession& session) { d.sessionWatchStateDidChange(session); });
    if (reachabilityChanged)
        detail::toDelegate([](WatchSessionDelegate& d, WatchSession& session) { d.sessionReachabilityDidChange(session); });
}

// Sets pairing or installation and reports what changed to an activated session.
void setLinkFlag(bool detail::WatchState::*flag, bool value) {
    auto& s = watchState();
    bool stateChanged, reachabilityChanged;
    {
        std::lock_guard lock(s.mutex);
        // The old values must be read before the write, as both comparisons need them. With
        // paired, installed and reachable all true, setPaired(false) makes both change flags true.
        // s.reachable itself stays true, so pairing again makes the watch reachable without
        // another setReachable call.
        const bool wasLinked = s.pairedAndInstalled();
        const bool wasReachable = wasLinked && s.reachable;
        stateChanged = s.*flag != value;
        s.*flag = value;
        // A watch that becomes paired with the application installed gets a directory of its own.
        if (s.pairedAndInstalled() && !wasLinked)
            s.directory = "file:///watch/" + std::to_string(++s.directories) + "/";
        reachabilityChanged = wasReachable != (s.pairedAndInstalled() && s.reachable);
        // The flag and any new directory are already stored by now, so leaving here drops only the
        // reports.
        if (!s.activated()) return;
    }
    reportWatchState(stateChanged, reachabilityChanged);
}

// The phone's answer to a message that waits for one: delivered once to the watch's reply
// handler; dropped unanswered, the watch's error handler hears that the reply failed.
struct PendingReply {
    std::function<void(const Json&)> reply;
    std::function<void(int64_t)> error;
    std::atomic<bool> answered{false};

    // Runs when the last reply block sharing this object is gone. The error handler is copied into
    // the queued lambda because this object no longer exists when that lambda runs.
    ~PendingReply() {
        if (answered || !error) return;
        detail::onSessionQueue([error = error] { error(WatchErrorMessageReplyFailed); });
    }
};

}  // namespace

FakeWatch& FakeWatch::shared() {
    // Stateless handle: the state lives in detail::watchState() and is reset with the process.
    static FakeWatch* watch = new FakeWatch();
    return *watch;
}

void FakeWatch::setPaired(bool paired) { setLinkFlag(&detail::WatchState::paired, paired); }

void FakeWatch::setAppInstalled(bool installed) { setLinkFlag(&detail::WatchState::installed, installed); }

void FakeWatch::setReachable(bool reachable) {
    auto& s = watchState();
    bool changed;
    {
        std::lock_guard lock(s.mutex);
        // Without pairing and installation the phone sees no difference, so nothing is reported.
        // The value is still stored and counts once setLinkFlag completes the link.
        changed = s.pairedAndInstalled() && s.reachable != reachable;
        s.reachable = reachable;
        if (!s.activated()) return;
    }
    reportWatchState(false, changed);
}

void FakeWatch::setMessageResponder(std::function<std::optional<Json>(const Json&)> responder) {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    s.responder = std::move(responder);
}

void FakeWatch::failNextMessageWithError(int64_t code) {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    s.nextFailure = code;
}

void FakeWatch::holdReplies(bool hold) {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    s.holdReplies = hold;
}

size_t FakeWatch::releaseHeldReplies() {
    auto& s = watchState();
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(s.mutex);
        // The swap empties the shared list in one step, so a reply is released once even if two
        // callers race. The hold flag is left as it was.
        held.swap(s.heldReplies);
    }
    for (auto& deliver : held) detail::sessionQueue().async(std::move(deliver));
    // The callbacks were moved out, but the vector keeps its elements, so the size is still the
    // number released.
    return held.size();
}

std::vector<Json> FakeWatch::receivedMessages() const {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    return s.watchMessages;
}

std::vector<Json> FakeWatch::receivedUserInfo() const {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    return s.watchUserInfo;
}

size_t FakeWatch::deliverQueuedUserInfo() {
    auto& s = watchState();
    std::vector<std::shared_ptr<UserInfoTransfer>> taken;
    {
        std::lock_guard lock(s.mutex);
        // Without a link the transfers stay in the queue for a later call.
        if (!s.linked()) return 0;
        taken.swap(s.outstanding);
        for (const auto& t : taken) s.watchUserInfo.push_back(t->userInfo);
    }
    // The payloads are recorded before any delegate hears of a finish, so receivedUserInfo already
    // contains them in that callback. The lambda's shared pointer keeps each transfer alive until
    // then.
    for (const auto& t : taken)
        detail::toDelegate([t](WatchSessionDelegate& d, WatchSession& session) {
            d.sessionDidFinishUserInfoTransferError(session, *t, 0);
        });
    return taken.size();
}

void FakeWatch::sendMessage(const Json& message, std::function<void(const Json&)> replyHandler,
                            std::function<void(int64_t)> errorHandler) {
    auto& s = watchState();
    int64_t error = 0;
    {
        std::lock_guard lock(s.mutex);
        // Activation is checked first: an inactive session with an unreachable watch gives
        // WatchErrorSessionNotActivated. An error of 0 means the message may go.
        if (!s.activated())
            error = WatchErrorSessionNotActivated;
        else if (!(s.linked() && s.reachable))
            error = WatchErrorNotReachable;
    }
    if (error) {
        if (errorHandler) detail::sessionQueue().async([errorHandler, error] { errorHandler(error); });
        return;
    }
    if (!replyHandler) {
        detail::toDelegate([message](WatchSessionDelegate& d, WatchSession& session) {
            d.sessionDidReceiveMessage(session, message);
        });
        return;
    }
    auto pending = std::make_shared<PendingReply>();
    pending->reply = std::move(replyHandler);
    pending->error = std::move(errorHandler);
    // The lambda is mutable so that it can give up its own share of pending. If it is destroyed
    // without running, that share goes too and the error handler is told.
    detail::toDelegate([message, pending](WatchSessionDelegate& d, WatchSession& session) mutable {
        auto reply = [pending](const Json& answer) {
            // The exchange lets exactly one call through, even when the delegate answers twice or
            // from two threads; later answers are ignored.
            if (pending->answered.exchange(true)) return;
            detail::onSessionQueue([handler = pending->reply, answer] { handler(answer); });
        };
        pending.reset();  // the reply block alone keeps the pending answer alive
        d.sessionDidReceiveMessageReplyHandler(session, message, std::move(reply));
    });
}

void FakeWatch::transferUserInfo(const Json& userInfo) {
    {
        auto& s = watchState();
        std::lock_guard lock(s.mutex);
        // Only activation matters here; reachability is not asked for, unlike in sendMessage.
        if (!s.activated()) return;
    }
    detail::toDelegate([userInfo](WatchSessionDelegate& d, WatchSession& session) {
        d.sessionDidReceiveUserInfo(session, userInfo);
    });
}

}  // namespace plat::devices
