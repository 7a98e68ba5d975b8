#pragma once
#include <memory>

#include "merchant/P2BTransactionBMO.h"
#include "p2p/P2PPaymentInfo.h"
#include "platform/ui/Object.h"
#include "platform/ui/ViewController.h"

namespace tovan {

// The screen that opened the amount screen for a merchant: its menu button goes back to the
// merchant's mini store.
class InitiatePaymentDelegate : public virtual plat::ui::Object {
public:
    virtual void loadMiniStore() = 0;
};

// The person-to-person amount screen. Only what the shell uses is here until the
// person-to-person flow is built.
class InitiatePaymentViewController : public plat::ui::ViewController {
public:
    InitiatePaymentViewController() { setTitle("InitiatePaymentViewController"); }

    std::shared_ptr<P2PPaymentInfo> initiateP2PTransaction;
    std::shared_ptr<P2BTransactionBMO> initiateP2bTransaction;
    plat::ui::Weak<InitiatePaymentDelegate> initiatePaymentDelegate;
    bool isFromSearchAndSendPaymentFlow = false;
    void setInitiateP2PTransaction(std::shared_ptr<P2PPaymentInfo> payment) { initiateP2PTransaction = std::move(payment); }
    void setInitiateP2bTransaction(std::shared_ptr<P2BTransactionBMO> payment) {
        initiateP2bTransaction = std::move(payment);
    }
};

}  // namespace tovan
