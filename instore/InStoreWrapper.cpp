#include "instore/InStoreWrapper.h"

#include <memory>

#include "platform/base/ProcessState.h"

namespace tovan {

InStoreWrapper& InStoreWrapper::instance() {
    static std::unique_ptr<InStoreWrapper> shared;
    if (!shared) {
        shared.reset(new InStoreWrapper());
        plat::ProcessState::registerReset([] { shared.reset(); });
    }
    return *shared;
}

void InStoreWrapper::updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(
    int64_t, bool, const std::function<void()>& completion) {
    if (completion) completion();
}

}  // namespace tovan
