#pragma once
#include <cstdint>
#include <memory>

#include "platform/ui/Object.h"

namespace tovan {

class InStoreBaseAdapter;
class P2BTransactionBMO;
class ResponseInfo;

// What an in-store adapter tells the coordinator.
class InStoreSDKProtocol : public virtual plat::ui::Object {
public:
    // A terminal has connected; the new in-store payment.
    virtual void paymentTerminalAvailableForSDKWithPaymentInfo(InStoreBaseAdapter& adapter,
                                                               const std::shared_ptr<P2BTransactionBMO>& payment) = 0;
    // The terminal's amount arrived and the merchant service confirmed the payment's details.
    virtual void transactionAvailableForSDKWithPaymentInfo(InStoreBaseAdapter& adapter,
                                                           const std::shared_ptr<P2BTransactionBMO>& payment) = 0;
    // The terminal ended, cancelled or failed the payment, or the link went down; an end reason.
    virtual void terminalDisconnectedForSDKDisconnectReason(InStoreBaseAdapter& adapter, uint64_t reason) = 0;
    // A merchant-service call of the in-store road failed.
    virtual void errorinStoreWebservice(const std::shared_ptr<ResponseInfo>& info) = 0;
};

}  // namespace tovan
