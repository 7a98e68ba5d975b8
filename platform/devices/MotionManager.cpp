#include "platform/devices/MotionManager.h"

#include <algorithm>
#include <vector>

#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"

namespace plat::devices {

namespace {
struct MotionState {
    std::vector<MotionManager*> managers;
};
ProcessLocal<MotionState> gMotion;
}  // namespace

MotionManager::MotionManager() {
    std::lock_guard lock(gMotion.mutex());
    gMotion.get().managers.push_back(this);
}

MotionManager::~MotionManager() {
    std::lock_guard lock(gMotion.mutex());
    auto& list = gMotion.get().managers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void MotionManager::startDeviceMotionUpdatesToMainQueueWithHandler(Handler handler) { handler_ = std::move(handler); }

void MotionManager::stopDeviceMotionUpdates() { handler_ = nullptr; }

void MotionManager::pushReading(const DeviceMotion& motion, ErrorPtr error) {
    std::vector<ui::Weak<MotionManager>> targets;
    {
        std::lock_guard lock(gMotion.mutex());
        for (auto* manager : gMotion.get().managers) targets.emplace_back(manager);
    }
    for (auto& target : targets)
        RunLoop::main().post([target, motion, error] {
            auto* manager = target.get();
            if (!manager || !manager->handler_) return;
            auto handler = manager->handler_;
            handler(error ? nullptr : &motion, error);
        });
}

}  // namespace plat::devices
