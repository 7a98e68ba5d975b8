#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "instore/InStoreSDKProtocol.h"
#include "platform/ui/Object.h"

namespace tovan {

class Response;
class P2BTransactionBMO;

// The application's side of one terminal vendor's SDK. The operations a vendor's adapter must
// provide raise NSInvalidArgumentException here. Main thread only.
class InStoreBaseAdapter : public virtual plat::ui::Object {
public:
    // Receives the adapter and the merchant service's reply, or none when no request was made.
    using AdapterCompletion = std::function<void(InStoreBaseAdapter& adapter, std::shared_ptr<Response> reply)>;

    InStoreBaseAdapter() = default;
    ~InStoreBaseAdapter() override = default;

    virtual void startActiveScan();
    virtual void endActiveScan();
    virtual void approveTransactionWithCompletionHandler(AdapterCompletion completion);
    virtual void updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(uint64_t reason,
                                                                                         bool backendUpdate,
                                                                                         AdapterCompletion completion);
    virtual void initiateTransaction();
    // The person has left the end of a payment: the next hold of the phone to the terminal is a
    // new tap, as on a fresh start. Nothing for a vendor that holds no terminal back.
    virtual void releaseHeldTerminal() {}
    virtual void approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
        bool authenticationRequired, bool authenticationStatus, AdapterCompletion completion);

    // Writes the id into the payment, then asks the service for its details.
    void fetchTransactionRequestDetailWithCompletionHandler(const std::string& transactionId, AdapterCompletion completion);
    // Validates the payment's merchant; the payment then takes the state, whatever the reply.
    void fetchValidateMerchantWithCompletionHandlerWithInstoreMechantType(AdapterCompletion completion, int64_t state);

    plat::ui::Weak<InStoreSDKProtocol> inStoreDelegate;
    std::shared_ptr<P2BTransactionBMO> paymentInfo;
    bool isBackgroundScanEnabled = false;

private:
    [[noreturn]] static void mustOverride(const char* operation);
};

}  // namespace tovan
