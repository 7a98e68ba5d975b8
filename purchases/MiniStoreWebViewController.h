#pragma once
#include <cstdint>
#include <memory>

#include "merchant/P2BMerchantInfo.h"
#include "platform/ui/Object.h"
#include "ui/StandInScreen.h"

namespace tovan {

// The screen that opened a mini store: told when the store hands over to payment.
class MiniStoreDelegate : public virtual plat::ui::Object {
public:
    virtual void loadProcessPaymentForMerchant() = 0;
};

// The merchant's web store. Only what the tab screens use is here until the store is built;
// until then it stands in with a way back.
class MiniStoreWebViewController : public StandInScreen {
public:
    MiniStoreWebViewController() : StandInScreen("miniStoreWebViewController") {}

    std::shared_ptr<P2BMerchantInfo> merchantInfo;
    int64_t transactionType = 0;
    plat::ui::Weak<MiniStoreDelegate> miniStoreDelegate;
};

}  // namespace tovan
