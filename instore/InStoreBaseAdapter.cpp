/*
 * Gives terminal adapters their common base: operations that depend on a vendor's SDK throw here,
 * while the two merchant service calls are carried out on the shared paymentInfo. Replies go to
 * the caller's completion together with the adapter, provided the adapter still exists by then.
 */
#include "instore/InStoreBaseAdapter.h"

#include "merchant/P2BTransactionBMO.h"
#include "platform/base/Exception.h"

namespace tovan {

// The operation's name goes into the exception text, so a vendor adapter that lacks an override
// shows which one at its first call.
void InStoreBaseAdapter::mustOverride(const char* operation) {
    throw plat::Exception(plat::kInvalidArgumentException,
                          std::string("-[InStoreBaseAdapter ") + operation + "] must be overridden in a subclass/category");
}

void InStoreBaseAdapter::startActiveScan() { mustOverride("startActiveScan"); }
void InStoreBaseAdapter::endActiveScan() { mustOverride("endActiveScan"); }
void InStoreBaseAdapter::approveTransactionWithCompletionHandler(AdapterCompletion) {
    mustOverride("approveTransactionWithCompletionHandler:");
}
void InStoreBaseAdapter::updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(uint64_t, bool,
                                                                                                 AdapterCompletion) {
    mustOverride("updateTransactionFor:backendUpdateTransactionRequired:withCompletionHandler:");
}
void InStoreBaseAdapter::initiateTransaction() { mustOverride("initiateTransaction"); }
void InStoreBaseAdapter::approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
    bool, bool, AdapterCompletion) {
    mustOverride("approveTransactionWithAutheticationRequired:forAutheticationStatus:withCompletionHandler:");
}

void InStoreBaseAdapter::fetchTransactionRequestDetailWithCompletionHandler(const std::string& transactionId,
                                                                            AdapterCompletion completion) {
    // Without a payment there is nothing to ask about: no request goes out and completion is not
    // called.
    if (!paymentInfo) return;
    if (!paymentInfo->transaction) paymentInfo->transaction = std::make_shared<P2BTransactionInfo>();
    paymentInfo->transaction->tovanTransactionId = transactionId;
    // The reply can arrive after the adapter is destroyed. The weak reference then turns false and
    // completion is skipped, since it needs a live adapter to refer to.
    plat::ui::Weak<InStoreBaseAdapter> self(this);
    paymentInfo->fetchInstorePendingTransactionDetailWithCompletionHandler(
        [self, completion = std::move(completion)](std::shared_ptr<Response> reply) {
            if (self && completion) completion(*self.get(), std::move(reply));
        });
}

void InStoreBaseAdapter::fetchValidateMerchantWithCompletionHandlerWithInstoreMechantType(AdapterCompletion completion,
                                                                                         int64_t state) {
    if (!paymentInfo) return;
    // The callback holds this payment itself, so the state lands on the one that was validated
    // even if paymentInfo has been replaced meanwhile.
    auto payment = paymentInfo;
    plat::ui::Weak<InStoreBaseAdapter> self(this);
    payment->validateInstoreMerchant([self, payment, state, completion = std::move(completion)](std::shared_ptr<Response> reply) {
        // Set before completion runs, so completion already sees the new state. It is also set
        // when the adapter is gone.
        payment->merchantTransactionType = state;
        if (self && completion) completion(*self.get(), std::move(reply));
    });
}

}  // namespace tovan
