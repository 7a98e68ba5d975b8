#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/devices/WatchSession.h"

namespace plat::devices::detail {

// Both ends of the link: the phone's session and the fake watch.
struct WatchState {
    std::mutex mutex;
    bool supported = true;
    ui::Weak<WatchSessionDelegate> delegate;
    ActivationState activation = ActivationState::NotActivated;
    bool paired = false;
    bool installed = false;
    bool reachable = false;
    int directories = 0;
    std::string directory;
    std::vector<std::shared_ptr<UserInfoTransfer>> outstanding;
    uint64_t nextTransfer = 1;

    std::function<std::optional<Json>(const Json&)> responder;
    std::optional<int64_t> nextFailure;
    bool holdReplies = false;
    std::vector<std::function<void()>> heldReplies;  // deliveries of answers held back
    std::vector<Json> watchMessages;
    std::vector<Json> watchUserInfo;

    bool activated() const { return activation == ActivationState::Activated; }
    bool pairedAndInstalled() const { return paired && installed; }
    bool linked() const { return activated() && pairedAndInstalled(); }
};

WatchState& watchState();
// The session's queue; lives as long as the process.
SerialQueue& sessionQueue();
// Runs f with the current delegate on the session's queue (nothing when there is none).
void toDelegate(std::function<void(WatchSessionDelegate&, WatchSession&)> f);
// Runs the task inline when already on the session's queue, else queues it.
void onSessionQueue(Task task);

}  // namespace plat::devices::detail
