#pragma once
#include "core/net/ConnectionUtility.h"

namespace tovan {

// The endpoint of the money waiting for the user on the connection-based transport. One
// request at a time per object.
class PaymentServiceAccess : public ConnectionUtility {
public:
    // POSTs {"tokenID"} to "payment/getReceivePendingTransaction" without the progress
    // overlay; offline, the completion runs at once with the no-network marker.
    void getReceivePendingTransactionWithBlock(CompletionBlock completion);
};

}  // namespace tovan
