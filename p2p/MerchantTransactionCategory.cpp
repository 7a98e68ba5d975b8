/*
 * Sorts transaction type numbers into groups and turns a notification action into such a number.
 * Person-to-person and merchant types use overlapping numbers: 4 is a request for the P2P
 * predicates and a merchant request for the others, so the caller must know which family a number
 * belongs to. The two lookups at the end yield merchant types, which the merchant predicates can
 * then classify. Nothing here keeps state, so the calls may come in any order.
 */
#include "p2p/MerchantTransactionCategory.h"

#include <algorithm>
#include <initializer_list>

namespace tovan {

namespace {

// Lies just past the in-store range, which ends at 36, so every predicate below answers false for
// it.
constexpr int64_t kNone = 37;

bool within(int64_t type, int64_t first, int64_t last) { return type >= first && type <= last; }
bool oneOf(int64_t type, std::initializer_list<int64_t> values) {
    return std::find(values.begin(), values.end(), type) != values.end();
}

}  // namespace

// Type 12 is what sets this group apart from the people variant below; 13 and 14 do the same for
// requests. No number is in both the send, request and accept groups, which lets a caller branch
// on them in any order.
bool MerchantTransactionCategory::isP2PSendMoneyTrasnactionType(int64_t type) { return oneOf(type, {1, 3, 7, 12}); }
bool MerchantTransactionCategory::isP2PSendMoneyPeopleTrasnactionType(int64_t type) { return oneOf(type, {1, 3, 7}); }
bool MerchantTransactionCategory::isP2PRequestTrasnactionType(int64_t type) { return oneOf(type, {2, 4, 8, 13, 14}); }
bool MerchantTransactionCategory::isP2PRequestMoneyPeopleTrasnactionType(int64_t type) { return oneOf(type, {2, 4, 8}); }
bool MerchantTransactionCategory::isP2PAcceptTrasnactionRequest(int64_t type) { return oneOf(type, {5, 6, 9}); }

bool MerchantTransactionCategory::isTrancationP2bSend(int64_t type) { return within(type, 1, 3); }
bool MerchantTransactionCategory::isTrancationTypeP2b(int64_t type) { return within(type, 4, 9); }
bool MerchantTransactionCategory::isTrancationTypeEcomm(int64_t type) { return within(type, 10, 15); }
// The range has a hole: 19 and 21 match, 20 does not.
bool MerchantTransactionCategory::isTrancationTypeInvoice(int64_t type) { return within(type, 16, 19) || type == 21; }
bool MerchantTransactionCategory::isTransactionTypeMiniStore(int64_t type) { return within(type, 23, 25); }
bool MerchantTransactionCategory::isTrancationP2bAndEcommRequest(int64_t type) { return within(type, 4, 15); }
// Holds the accept values of both lookup tables below, so a new accept type belongs here as well.
bool MerchantTransactionCategory::isTrancationProcessCall(int64_t type) { return oneOf(type, {4, 7, 10, 13, 16, 18}); }
bool MerchantTransactionCategory::isTrancationRejectCall(int64_t type) { return oneOf(type, {5, 8, 11, 14}); }
// Matches the values of the merchantType table below, apart from 37; the next predicate does the
// same for the table keyed by kind. The two sets do not overlap, so a table and its predicate have
// to change together.
bool MerchantTransactionCategory::initiatePaymentP2BRequestFromHomeScreen(int64_t type) {
    return oneOf(type, {7, 8, 9, 13, 14, 15, 18, 19, 21});
}
bool MerchantTransactionCategory::initiatePaymentP2BRequestFromNotificatonScreen(int64_t type) {
    return oneOf(type, {4, 5, 6, 10, 11, 12, 16, 17});
}
bool MerchantTransactionCategory::isInstoreTransactiontype(int64_t type) { return within(type, 26, 36); }
bool MerchantTransactionCategory::isMerchantTransactionIsNeedToSaveDataBase(int64_t type) {
    return within(type, 1, 9) || within(type, 23, 25);
}

int64_t MerchantTransactionCategory::getTransactionTypeWithIdentifier(const std::string& kind,
                                                                      const std::string& identifier) {
    // Columns: reject, accept, tap (also in the foreground).
    struct Row {
        const char* kind;
        int64_t reject, accept, tap;
    };
    // "P2B" with "ACCEPT_ACTION" gives 4. Rejecting an "INVOICE" gives 37, the same answer as for
    // an unknown kind.
    static constexpr Row kRows[] = {{"ECOMM", 11, 10, 12}, {"P2B", 5, 4, 6}, {"INVOICE", kNone, 16, 17}};
    for (const auto& row : kRows) {
        if (kind != row.kind) continue;
        if (identifier == "REJECT_ACTION") return row.reject;
        if (identifier == "ACCEPT_ACTION") return row.accept;
        if (identifier == "TAPONNOTIFICATION" || identifier == "TAPONNOTIFICATION_FOREGROUND") return row.tap;
        return kNone;
    }
    return kNone;
}

int64_t MerchantTransactionCategory::getTransactionTypeWithIdentifierFromApplication(int32_t merchantType,
                                                                                     const std::string& identifier) {
    // Columns: accept, reject, open.
    struct Row {
        int32_t merchantType;
        int64_t accept, reject, open;
    };
    // Accept comes first here, unlike the table above: merchantType 6 gives 18 for accept and 21
    // for reject.
    static constexpr Row kRows[] = {{6, 18, 21, 19}, {5, 13, 14, 15}, {1, 7, 8, 9}};
    for (const auto& row : kRows) {
        if (merchantType != row.merchantType) continue;
        if (identifier == "ACCEPT_ACTION") return row.accept;
        if (identifier == "REJECT_ACTION") return row.reject;
        if (identifier == "TAPONNOTIFICATION") return row.open;
        // Each merchantType has a single row, so no later row could match. The foreground tap
        // identifier also ends here, as this lookup does not know it.
        return kNone;
    }
    return kNone;
}

}  // namespace tovan
