#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "platform/base/Types.h"

namespace plat::devices {

// The paired watch, played by tests and the driver. It receives what the phone sends, answers
// messages, sends to the phone and comes and goes. There is no watch until setPaired(true),
// and no watch application until setAppInstalled(true).
//
// Changes of pairing, installation and reachability are reported to the phone's session
// delegate on the session's queue when the session is activated. The phone's deliveries to
// the watch's handlers (replies, errors) also run on the session's queue.
class FakeWatch {
public:
    static FakeWatch& shared();

    void setPaired(bool paired);
    void setAppInstalled(bool installed);  // a fresh install gets a new directory
    void setReachable(bool reachable);     // only a paired watch with the application is reachable

    // How the watch answers messages that expect a reply; nullopt means no answer. Without a
    // responder the watch answers nothing.
    void setMessageResponder(std::function<std::optional<Json>(const Json& message)> responder);
    // The next message from the phone fails with this error instead of arriving.
    void failNextMessageWithError(int64_t code);
    // While held, the watch still takes each message and its responder still answers, but the
    // answers reach the phone only when released: a watch that answers late. Releasing
    // delivers them in order; the count is returned.
    void holdReplies(bool hold);
    size_t releaseHeldReplies();

    // What the phone sent, in order.
    std::vector<Json> receivedMessages() const;
    std::vector<Json> receivedUserInfo() const;
    // Takes every queued transfer, oldest first; the phone's delegate hears each finish.
    size_t deliverQueuedUserInfo();

    // Sends to the phone. Needs an activated session and a reachable watch, else errorHandler
    // gets 7004 or 7007. With a reply handler the phone's delegate receives it through its
    // reply variant and its reply comes back to replyHandler.
    void sendMessage(const Json& message, std::function<void(const Json& reply)> replyHandler = nullptr,
                     std::function<void(int64_t errorCode)> errorHandler = nullptr);
    // Queued by the watch and received by the phone's delegate (activated session needed).
    void transferUserInfo(const Json& userInfo);

private:
    FakeWatch() = default;
};

}  // namespace plat::devices
