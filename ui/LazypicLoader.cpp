#include "ui/LazypicLoader.h"

#include <algorithm>

#include "platform/base/ProcessState.h"

namespace tovan {

namespace {

std::unique_ptr<LazypicLoader>& instanceSlot() {
    static std::unique_ptr<LazypicLoader> instance;
    return instance;
}

std::optional<std::string> urlOf(const plat::Notification& notification) {
    if (!notification.userInfo.is_object()) return std::nullopt;
    auto it = notification.userInfo.find("URL");
    if (it == notification.userInfo.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

LazypicLoader& LazypicLoader::sharedLoader() {
    auto& instance = instanceSlot();
    if (!instance) {
        instance.reset(new LazypicLoader());
        plat::ProcessState::registerReset([] { instanceSlot().reset(); });
    }
    return *instance;
}

LazypicLoader::LazypicLoader() {
    auto& center = plat::NotificationCenter::defaultCenter();
    center.addObserver(this, kLoadDidFinish, [this](const plat::Notification& n) { imageLoaded(n); });
    center.addObserver(this, kLoadDidFail, [this](const plat::Notification& n) { imageFailed(n); });
}

LazypicLoader::~LazypicLoader() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    for (auto& connection : connections) connection->cancel();
}

void LazypicLoader::loadImageWithURLWithP2bUserTargetAction(const std::optional<std::string>& url, int type,
                                                            std::shared_ptr<plat::ui::Object> target,
                                                            LazypicAction action) {
    loadImageWithURLWithP2bUserTargetSuccessFailure(url, type, std::move(target), action, nullptr);
}

void LazypicLoader::loadImageWithURLWithP2bUserTargetSuccessFailure(const std::optional<std::string>& url, int type,
                                                                    std::shared_ptr<plat::ui::Object> target,
                                                                    LazypicAction success, LazypicAction failure) {
    auto connection =
        LazypicConnection::initWithURLWithP2bUserTargetSuccessFailure(url, type, std::move(target), success, failure);
    // A new request goes ahead of the older waiting ones.
    auto waiting = std::find_if(connections.begin(), connections.end(), [](const auto& c) { return !c->loading; });
    connections.insert(waiting, std::move(connection));
    updateQueue();
}

void LazypicLoader::cancelLoadingURL(const std::optional<std::string>& url) {
    for (size_t i = connections.size(); i-- > 0;) {
        if (connections[i]->URL != url) continue;
        connections[i]->cancel();
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::optional<std::string> LazypicLoader::URLForTargetAction(const plat::ui::Object* target,
                                                             LazypicAction action) const {
    for (size_t i = connections.size(); i-- > 0;) {
        if (connections[i]->target.get() == target && connections[i]->success == action) return connections[i]->URL;
    }
    return std::nullopt;
}

void LazypicLoader::updateQueue() {
    // A start never changes the queue itself (a request that cannot be sent fails at the
    // next turn), so a snapshot is walked.
    const auto snapshot = connections;
    size_t started = 0;
    for (const auto& connection : snapshot) {
        if (connection->loading) continue;
        if (started < concurrentLoads) {
            connection->start();
            ++started;
        }
    }
}

void LazypicLoader::imageLoaded(const plat::Notification& notification) {
    std::optional<std::string> path;
    if (notification.userInfo.is_object()) {
        if (auto it = notification.userInfo.find("imageCachePath");
            it != notification.userInfo.end() && it->is_string()) {
            path = it->get<std::string>();
        }
    }
    serveRequests(urlOf(notification), &LazypicConnection::success, path, true);
}

void LazypicLoader::imageFailed(const plat::Notification& notification) {
    serveRequests(urlOf(notification), &LazypicConnection::failure, std::nullopt, false);
}

void LazypicLoader::serveRequests(const std::optional<std::string>& url, LazypicAction LazypicConnection::*action,
                                  const std::optional<std::string>& path, bool supersedeOlder) {
    for (size_t i = connections.size(); i-- > 0;) {
        if (i >= connections.size()) {
            i = connections.size();
            continue;
        }
        auto connection = connections[i];
        if (connection->URL != url) continue;
        if (supersedeOlder) {
            for (size_t j = i; j-- > 0;) {
                if (connections[j]->target == connection->target && connections[j]->success == connection->success) {
                    connections[j]->cancel();
                    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(j));
                }
            }
        }
        connection->cancel();
        if (const LazypicAction send = (*connection).*action; connection->target && send) {
            send(*connection->target, path, connection->URL.value_or(""));
        }
        // The action may have queued or removed requests: find this one again.
        auto it = std::find(connections.begin(), connections.end(), connection);
        if (it != connections.end()) {
            i = static_cast<size_t>(it - connections.begin());
            connections.erase(it);
        } else {
            i = std::min(i, connections.size());
        }
    }
    updateQueue();
}

}  // namespace tovan
