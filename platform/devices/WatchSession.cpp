#include "platform/devices/WatchSession.h"

#include <algorithm>
#include <atomic>

#include "platform/base/ProcessState.h"
#include "platform/devices/detail/WatchState.h"

namespace plat::devices {

namespace detail {

namespace {
ProcessLocal<WatchState> gState;
}  // namespace

WatchState& watchState() { return gState.instance(); }

SerialQueue& sessionQueue() {
    static SerialQueue* queue = new SerialQueue("watch session");
    return *queue;
}

void toDelegate(std::function<void(WatchSessionDelegate&, WatchSession&)> f) {
    sessionQueue().async([f = std::move(f)] {
        auto& s = watchState();
        ui::Weak<WatchSessionDelegate> delegate;
        {
            std::lock_guard lock(s.mutex);
            delegate = s.delegate;
        }
        if (auto* d = delegate.get()) f(*d, WatchSession::defaultSession());
    });
}

void onSessionQueue(Task task) {
    if (sessionQueue().isCurrent())
        task();
    else
        sessionQueue().async(std::move(task));
}

}  // namespace detail

using detail::watchState;

namespace {

int64_t linkError(const detail::WatchState& s) {
    if (!s.activated()) return WatchErrorSessionNotActivated;
    if (!s.paired) return WatchErrorDeviceNotPaired;
    if (!s.installed) return WatchErrorWatchAppNotInstalled;
    return 0;
}

bool tooLarge(const Json& payload) { return payload.dump().size() > WatchMaximumPayloadBytes; }

}  // namespace

bool UserInfoTransfer::isTransferring() const {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    return std::any_of(s.outstanding.begin(), s.outstanding.end(), [&](const auto& t) { return t->id() == id_; });
}

void UserInfoTransfer::cancel() {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.outstanding, [&](const auto& t) { return t->id() == id_; });
}

bool WatchSession::isSupported() {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    return s.supported;
}

void WatchSession::setSupported(bool supported) {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    s.supported = supported;
}

WatchSession& WatchSession::defaultSession() {
    // Stateless handle: the state lives in detail::watchState() and is reset with the process.
    static WatchSession* session = new WatchSession();
    return *session;
}

void WatchSession::setDelegate(ui::Weak<WatchSessionDelegate> delegate) {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    s.delegate = delegate;
}

WatchSessionDelegate* WatchSession::delegate() const {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    return s.delegate.get();
}

void WatchSession::activateSession() {
    auto& s = watchState();
    ActivationState state;
    int64_t error = 0;
    {
        std::lock_guard lock(s.mutex);
        if (s.supported)
            s.activation = ActivationState::Activated;
        else
            error = WatchErrorSessionNotSupported;
        state = s.activation;
    }
    detail::toDelegate([state, error](WatchSessionDelegate& d, WatchSession& session) {
        d.sessionActivationDidCompleteWithStateError(session, state, error);
    });
}

ActivationState WatchSession::activationState() const {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    return s.activation;
}

bool WatchSession::isPaired() const {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    return s.activated() && s.paired;
}

bool WatchSession::isWatchAppInstalled() const {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    return s.linked();
}

bool WatchSession::isReachable() const {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    return s.linked() && s.reachable;
}

std::string WatchSession::watchDirectoryURL() const {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    return s.linked() ? s.directory : std::string();
}

void WatchSession::sendMessageReplyHandlerErrorHandler(const Json& message, std::function<void(const Json&)> replyHandler,
                                                       std::function<void(int64_t)> errorHandler) {
    auto& s = watchState();
    int64_t error;
    std::function<std::optional<Json>(const Json&)> responder;
    {
        std::lock_guard lock(s.mutex);
        error = linkError(s);
        if (!error && !s.reachable) error = WatchErrorNotReachable;
        if (!error && tooLarge(message)) error = WatchErrorPayloadTooLarge;
        if (!error && s.nextFailure) {
            error = *s.nextFailure;
            s.nextFailure.reset();
        }
        if (!error) {
            s.watchMessages.push_back(message);
            responder = s.responder;
        }
    }
    if (error) {
        if (errorHandler) detail::sessionQueue().async([errorHandler, error] { errorHandler(error); });
        return;
    }
    if (!replyHandler) return;
    detail::sessionQueue().async([responder, message, replyHandler, errorHandler] {
        std::optional<Json> reply = responder ? responder(message) : std::nullopt;
        if (!reply) {
            if (errorHandler) errorHandler(WatchErrorMessageReplyTimedOut);
            return;
        }
        {
            auto& s = watchState();
            std::lock_guard lock(s.mutex);
            if (s.holdReplies) {
                s.heldReplies.push_back([replyHandler, answer = *reply] { replyHandler(answer); });
                return;
            }
        }
        replyHandler(*reply);
    });
}

std::shared_ptr<UserInfoTransfer> WatchSession::transferUserInfo(const Json& userInfo) {
    auto& s = watchState();
    std::shared_ptr<UserInfoTransfer> transfer;
    int64_t error;
    {
        std::lock_guard lock(s.mutex);
        transfer = std::make_shared<UserInfoTransfer>(s.nextTransfer++, userInfo);
        error = linkError(s);
        if (!error && tooLarge(userInfo)) error = WatchErrorPayloadTooLarge;
        if (!error) s.outstanding.push_back(transfer);
    }
    if (error)
        detail::toDelegate([transfer, error](WatchSessionDelegate& d, WatchSession& session) {
            d.sessionDidFinishUserInfoTransferError(session, *transfer, error);
        });
    return transfer;
}

std::vector<std::shared_ptr<UserInfoTransfer>> WatchSession::outstandingUserInfoTransfers() const {
    auto& s = watchState();
    std::lock_guard lock(s.mutex);
    return s.outstanding;
}

bool WatchSession::waitUntilIdle(double timeoutSeconds) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    detail::sessionQueue().async([done] { *done = true; });
    return RunLoop::main().runUntil([done] { return done->load(); }, timeoutSeconds);
}

}  // namespace plat::devices
