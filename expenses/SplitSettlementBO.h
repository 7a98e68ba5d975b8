#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/net/BaseBO.h"
#include "platform/base/Types.h"

namespace tovan {

class GroupParticipantBO;

// One row of a group's settlement: one participant (the payer) owes another (the receiver)
// an amount. Only what the group models and the group screen read is here until the
// settlement screens are built.
class SplitSettlementBO : public BaseBO {
public:
    std::string strSettlementid;             // "expenseSettlementId"; empty or 0 before the start
    std::string strTransactionRequestId;     // "requestTransactionId"
    std::string strTransactionSendId;        // "p2pTransactionId"
    std::string strRequestId;                // "expenseRequestId"
    std::string strParticipantBorrowerName;  // the payer's full name; "YOU_TEXT" for the user
    std::string stroweName;                  // the receiver's full name; "YOU_TEXT" for the user
    std::string strParticipantBorrowID;      // "splitBillParticipantFrom"
    std::string strParticipantOweID;         // "splitBillParticipantTo"
    std::string strgroupId;                  // "splitBillGroupId"
    std::string strAmount;                   // "amount", kroner as a decimal text
    int64_t intstatus = 0;                   // "status"
    // 1 the user receives or, as admin, may request for another; 2 the user pays; 3 under
    // way or done; 4 not started and the user is not the admin; 5 none of the user's business.
    int32_t settleMentStatus = 0;

    void getSettlementBOWithArrGroupmember(const plat::Json& row,
                                           const std::vector<std::shared_ptr<GroupParticipantBO>>& members);
    void removeMemory() {}
};

}  // namespace tovan
