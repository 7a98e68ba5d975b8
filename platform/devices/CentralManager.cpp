#include "platform/devices/CentralManager.h"

#include <algorithm>
#include <vector>

#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"

namespace plat::devices {

namespace {

struct RadioState {
    ManagerState state = ManagerState::PoweredOn;
    std::vector<CentralManager*> centrals;
};

ProcessLocal<RadioState> gRadio;

}  // namespace

CentralManager::CentralManager(ui::Weak<CentralManagerDelegate> delegate, bool showPowerAlert)
    : delegate(delegate), showPowerAlert_(showPowerAlert) {
    ManagerState current;
    {
        std::lock_guard lock(gRadio.mutex());
        gRadio.get().centrals.push_back(this);
        current = gRadio.get().state;
    }
    ui::Weak<CentralManager> self(this);
    RunLoop::main().post([self, current] {
        if (auto* central = self.get()) central->deliver(current);
    });
}

CentralManager::~CentralManager() {
    std::lock_guard lock(gRadio.mutex());
    auto& list = gRadio.get().centrals;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void CentralManager::deliver(ManagerState state) {
    state_ = state;
    if (auto* d = delegate.get()) d->centralManagerDidUpdateState(*this);
}

void CentralManager::setRadioState(ManagerState state) {
    std::vector<ui::Weak<CentralManager>> targets;
    {
        std::lock_guard lock(gRadio.mutex());
        auto& r = gRadio.get();
        if (r.state == state) return;
        r.state = state;
        for (auto* central : r.centrals) targets.emplace_back(central);
    }
    for (auto& target : targets)
        RunLoop::main().post([target, state] {
            if (auto* central = target.get()) central->deliver(state);
        });
}

}  // namespace plat::devices
