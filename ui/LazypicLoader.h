#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/NotificationCenter.h"
#include "ui/LazypicConnection.h"

namespace tovan {

// The process-wide queue of picture requests. Requests are started at most
// `concurrentLoads` per pass, newest first; when a picture is announced, every queued
// request for the same pseudo-URL is served and leaves the queue. Main thread only.
class LazypicLoader {
public:
    static constexpr const char* kLoadDidFinish = "LazypicLoadDidFinish";
    static constexpr const char* kLoadDidFail = "LazypicLoadDidFail";

    // Made on first use; observes both notifications from any sender.
    static LazypicLoader& sharedLoader();
    ~LazypicLoader();

    std::vector<std::shared_ptr<LazypicConnection>> connections;
    size_t concurrentLoads = 2;
    double loadingTimeout = 60;

    void loadImageWithURLWithP2bUserTargetAction(const std::optional<std::string>& url, int type,
                                                 std::shared_ptr<plat::ui::Object> target, LazypicAction action);
    void loadImageWithURLWithP2bUserTargetSuccessFailure(const std::optional<std::string>& url, int type,
                                                         std::shared_ptr<plat::ui::Object> target,
                                                         LazypicAction success, LazypicAction failure);

    // Cancels and removes every queued request for the pseudo-URL.
    void cancelLoadingURL(const std::optional<std::string>& url);

    std::optional<std::string> URLForTargetAction(const plat::ui::Object* target, LazypicAction action) const;

    void updateQueue();
    void imageLoaded(const plat::Notification& notification);
    void imageFailed(const plat::Notification& notification);

private:
    LazypicLoader();
    // Serves every queued request for the pseudo-URL, newest first: cancels it, sends it its
    // `action` with `path`, and removes it. A delivery (`supersedeOlder`) also drops the older
    // requests of the same view and success action.
    void serveRequests(const std::optional<std::string>& url, LazypicAction LazypicConnection::*action,
                       const std::optional<std::string>& path, bool supersedeOlder);
};

}  // namespace tovan
