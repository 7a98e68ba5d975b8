#pragma once
#include <cstdint>
#include <string>

namespace tovan {

// Classification of the merchant transaction types: 4 to 9 merchant request, 10 to 15
// e-commerce, 16 to 19 and 21 invoice, 22 in-app request, 26 to 36 in-store, 37 none.
class MerchantTransactionCategory {
public:
    static bool isTrancationTypeP2b(int64_t type) { return type >= 4 && type <= 9; }
    static bool isTrancationTypeEcomm(int64_t type) { return type >= 10 && type <= 15; }
    static bool isTrancationTypeInvoice(int64_t type) { return (type >= 16 && type <= 19) || type == 21; }
    static bool isInstoreTransactiontype(int64_t type) { return type >= 26 && type <= 36; }
    // 1 to 3: a direct payment to a sale unit; 23 to 25: a mini-store purchase.
    static bool isTrancationP2bSend(int64_t type) { return type >= 1 && type <= 3; }
    static bool isTransactionTypeMiniStore(int64_t type) { return type >= 23 && type <= 25; }
    // The type of a payment started from a push, by the push's "action" and the handle
    // identifier of the tap or action.
    static int64_t getTransactionTypeWithIdentifier(const std::string& action, const std::string& identifier);
};

}  // namespace tovan
