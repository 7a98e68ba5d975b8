#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "core/net/BaseBO.h"

namespace tovan {

class PaymentServiceAccess;

// Asks for the money others have sent the user that waits for the user, and learns whether
// any of it is held until the user confirms with BankID. Main thread only.
class PendingTransactionBL : public BaseBO, public std::enable_shared_from_this<PendingTransactionBL> {
public:
    static constexpr int64_t kPendingTransactionTag = 1558;

    std::shared_ptr<PaymentServiceAccess> objWebAcessPendingTransaction;
    // YES when the last successful answer held money that waits for BankID.
    bool isBankIdRequiredForPeningTransaction = false;
    void setIsBankIdRequiredForPeningTransaction(bool required) { isBankIdRequiredForPeningTransaction = required; }

    // The block receives (none, 0, 1558) on success, otherwise (none, code, 1558): 123456789
    // offline, the HTTP status, 8787 for an answer that is not JSON, or the answer's code.
    void callPendingTransactionWithBlock(WebserviceCallback block);
    void webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) override;
    // Cancels the latest call's connection.
    void cancelPendingTransactionRequest();
    void chekMemoryForWebAcessLayer();

private:
    // The connection whose answer is being read.
    std::weak_ptr<PaymentServiceAccess> answering_;
};

}  // namespace tovan
