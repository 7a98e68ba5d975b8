#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/Types.h"

namespace tovan {

class Response;

// Coordinator of in-store terminal payments. Until the terminal link is built the process
// holds a coordinator with no terminal: nothing to scan for, nothing to approve. Tests install
// a double of their own with setInstance. Main thread only.
class InStoreWrapper {
public:
    using ResponseBlock = std::function<void(std::shared_ptr<Response>)>;

    static InStoreWrapper& instance();
    // Replaces the process's coordinator (tests); none puts the terminal-less one back.
    static void setInstance(std::unique_ptr<InStoreWrapper> wrapper);

    virtual ~InStoreWrapper() = default;
    InStoreWrapper(const InStoreWrapper&) = delete;
    InStoreWrapper& operator=(const InStoreWrapper&) = delete;

    virtual void startActiveScan() {}
    // Ends the foreground terminal detection on every adapter.
    virtual void endActiveScan() {}
    // Approves the pending in-store payment (authenticationRequired NO), or reports its 3-D
    // Secure outcome (YES). With no terminal current it does nothing and never completes.
    virtual void approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
        bool authenticationRequired, bool authenticationStatus, ResponseBlock completion);
    // Ends the pending in-store payment for the reason; with no terminal link none is pending,
    // so it completes at once.
    virtual void updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(
        int64_t reason, bool backendUpdate, const std::function<void()>& completion);
    virtual void handleInstoreNotitifcationWithDicInfo(const std::string&, const plat::Json&) {}

protected:
    InStoreWrapper() = default;
};

}  // namespace tovan
