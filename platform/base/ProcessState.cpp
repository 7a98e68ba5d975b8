#include "platform/base/ProcessState.h"

#include <mutex>
#include <vector>

namespace plat {

namespace {
// Never destroyed: a worker thread may still register while the process ends.
std::mutex& registryMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<std::function<void()>>& registry() {
    static auto* r = new std::vector<std::function<void()>>;
    return *r;
}
}  // namespace

void ProcessState::registerReset(std::function<void()> reset) {
    std::lock_guard lock(registryMutex());
    registry().push_back(std::move(reset));
}

void ProcessState::resetAll() {
    std::vector<std::function<void()>> resets;
    {
        std::lock_guard lock(registryMutex());
        resets.swap(registry());
    }
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) (*it)();
}

}  // namespace plat
