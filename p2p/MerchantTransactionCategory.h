#pragma once
#include <cstdint>
#include <string>

namespace tovan {

// The two vocabularies of payment kinds, shared unchanged by every payment flow.
//
// Person-to-person type (P2PPaymentInfo::transactionType), set once by the opener:
//   0 none (a people-list row, a push only tapped)   1/2 send/request from the contact search
//   3/4 send/request from the people tab             5 pay a received request from the people tab
//   6 pay a received request from its push           7/8/9 send/request/pay from the conversation
//   10 unused                                         11 reject a received request from its push
//   12 pay a group settlement                         13 request a group settlement
//   14 request a settlement for another member        15 view only (open the conversation)
//
// Merchant type (P2BTransactionBMO::merchantTransactionType):
//   1-3 direct payment to a sale unit (purchases tab, search or home menu, purchase history)
//   4-9 merchant request: push accept, push reject, push tap; in-app accept, reject, open
//   10-15 e-commerce checkout, the same six      16-19, 21 invoice: push accept, push tap,
//   in-app accept, in-app open, in-app reject (archive); 20 unused
//   22 request handed over by another application through a URL
//   23-25 mini store (search or home, purchase history, purchases tab)
//   26-36 in-store terminal payment, by the state it has reached   37 none (only viewed)
//
// Pure functions: values outside a set, negative ones included, answer false.
class MerchantTransactionCategory {
public:
    // --- person-to-person
    static bool isP2PSendMoneyTrasnactionType(int64_t type);            // 1, 3, 7, 12
    static bool isP2PSendMoneyPeopleTrasnactionType(int64_t type);      // 1, 3, 7
    static bool isP2PRequestTrasnactionType(int64_t type);              // 2, 4, 8, 13, 14
    static bool isP2PRequestMoneyPeopleTrasnactionType(int64_t type);   // 2, 4, 8
    static bool isP2PAcceptTrasnactionRequest(int64_t type);            // 5, 6, 9

    // --- merchant
    static bool isTrancationP2bSend(int64_t type);                      // 1-3
    static bool isTrancationTypeP2b(int64_t type);                      // 4-9
    static bool isTrancationTypeEcomm(int64_t type);                    // 10-15
    static bool isTrancationTypeInvoice(int64_t type);                  // 16-19, 21
    static bool isTransactionTypeMiniStore(int64_t type);               // 23-25
    static bool isTrancationP2bAndEcommRequest(int64_t type);           // 4-15
    static bool isTrancationProcessCall(int64_t type);                  // 4, 7, 10, 13, 16, 18
    static bool isTrancationRejectCall(int64_t type);                   // 5, 8, 11, 14
    static bool initiatePaymentP2BRequestFromHomeScreen(int64_t type);  // 7-9, 13-15, 18, 19, 21
    static bool initiatePaymentP2BRequestFromNotificatonScreen(int64_t type);  // 4-6, 10-12, 16, 17
    static bool isInstoreTransactiontype(int64_t type);                 // 26-36
    static bool isMerchantTransactionIsNeedToSaveDataBase(int64_t type);  // 1-9, 23-25

    // The merchant type of a push by its request kind ("ECOMM", "P2B", "INVOICE") and the
    // action taken on it ("REJECT_ACTION", "ACCEPT_ACTION", "TAPONNOTIFICATION",
    // "TAPONNOTIFICATION_FOREGROUND"); 37 for anything else. An invoice has no reject from a push.
    static int64_t getTransactionTypeWithIdentifier(const std::string& kind, const std::string& identifier);
    // The merchant type of an action on a due-payments row, by the merchant's merchantType (1
    // request, 5 checkout, 6 invoice) and the action ("ACCEPT_ACTION", "REJECT_ACTION",
    // "TAPONNOTIFICATION"); 37 for anything else.
    static int64_t getTransactionTypeWithIdentifierFromApplication(int32_t merchantType, const std::string& identifier);
};

}  // namespace tovan
