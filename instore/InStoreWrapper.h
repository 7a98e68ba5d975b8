#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/Types.h"

namespace tovan {

// Coordinator of in-store terminal payments. Only what the shell calls is here until the
// in-store flow is built: with no terminal link there is nothing to scan for or to cancel.
class InStoreWrapper {
public:
    static InStoreWrapper& instance();

    InStoreWrapper(const InStoreWrapper&) = delete;
    InStoreWrapper& operator=(const InStoreWrapper&) = delete;

    void startActiveScan() {}
    // Ends the pending in-store payment for the reason; with no terminal link none is pending,
    // so it completes at once.
    void updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(int64_t reason, bool backendUpdate,
                                                                                   const std::function<void()>& completion);
    void handleInstoreNotitifcationWithDicInfo(const std::string&, const plat::Json&) {}

private:
    InStoreWrapper() = default;
};

}  // namespace tovan
