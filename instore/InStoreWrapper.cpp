#include "instore/InStoreWrapper.h"

#include <memory>

#include "platform/base/ProcessState.h"

namespace tovan {

namespace {

class NoTerminalWrapper : public InStoreWrapper {};

// The process's coordinator; dropped with the rest of the process state.
std::unique_ptr<InStoreWrapper>& shared() {
    static std::unique_ptr<InStoreWrapper> wrapper;
    static bool registered = false;
    if (!registered) {
        registered = true;
        plat::ProcessState::registerReset([] {
            wrapper.reset();
            registered = false;
        });
    }
    return wrapper;
}

}  // namespace

InStoreWrapper& InStoreWrapper::instance() {
    auto& wrapper = shared();
    if (!wrapper) wrapper = std::make_unique<NoTerminalWrapper>();
    return *wrapper;
}

void InStoreWrapper::setInstance(std::unique_ptr<InStoreWrapper> wrapper) { shared() = std::move(wrapper); }

void InStoreWrapper::approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
    bool, bool, ResponseBlock) {}

void InStoreWrapper::updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(
    int64_t, bool, const std::function<void()>& completion) {
    if (completion) completion();
}

}  // namespace tovan
