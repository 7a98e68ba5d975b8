#include "shell/AppDelegate.h"
#include "shell/PendingInAppPayment.h"

#include <memory>
#include <mutex>

#include "merchant/P2BTransactionBMO.h"
#include "p2p/P2PPaymentInfo.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ProcessState.h"
#include "ui/AlertView.h"

namespace tovan {

AppDelegate& AppDelegate::sharedDelegate() {
    static std::mutex m;
    static std::unique_ptr<AppDelegate> instance;
    std::lock_guard lock(m);
    if (!instance) {
        instance.reset(new AppDelegate());
        plat::ProcessState::registerReset([] {
            std::unique_ptr<AppDelegate> gone;
            {
                std::lock_guard l(m);
                gone = std::move(instance);
            }
        });
    }
    return *instance;
}

// The network flag follows the monitor from the moment the delegate exists, so the
// transports see the network as it is even before the launch sequence has run.
AppDelegate::AppDelegate() { configureReachability(); }

AppDelegate::~AppDelegate() { plat::NotificationCenter::defaultCenter().removeObserver(this); }

bool hasPendingInAppPayment() {
    const auto& pending = AppDelegate::sharedDelegate().objExternalPaymentRequest;
    return pending && pending->merchantTransactionType == 22;
}

}  // namespace tovan
