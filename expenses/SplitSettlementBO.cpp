#include "expenses/SplitSettlementBO.h"

#include "groups/GroupBO.h"
#include "groups/GroupParticipantBO.h"
#include "platform/base/LooseValue.h"

namespace tovan {

void SplitSettlementBO::getSettlementBOWithArrGroupmember(
    const plat::Json& row, const std::vector<std::shared_ptr<GroupParticipantBO>>& members) {
    using plat::loose::nullSafeMember;
    strSettlementid = nullSafeMember(row, "expenseSettlementId");
    strTransactionRequestId = nullSafeMember(row, "requestTransactionId");
    strTransactionSendId = nullSafeMember(row, "p2pTransactionId");
    strRequestId = nullSafeMember(row, "expenseRequestId");
    strParticipantBorrowID = nullSafeMember(row, "splitBillParticipantFrom");
    strParticipantOweID = nullSafeMember(row, "splitBillParticipantTo");
    strgroupId = nullSafeMember(row, "splitBillGroupId");
    strAmount = nullSafeMember(row, "amount");
    intstatus = plat::loose::integerValue(nullSafeMember(row, "status"));

    const auto payer = getparticiPantIdWithArrayofGroupMember(strParticipantBorrowID, members);
    const auto receiver = getparticiPantIdWithArrayofGroupMember(strParticipantOweID, members);
    strParticipantBorrowerName = payer ? payer->strGroupUserName : std::string();
    stroweName = receiver ? receiver->strGroupUserName : std::string();

    // What the user may do with the row (the status lines come with the settlement screens).
    const auto group = GroupBO::groupShardInstance();
    const auto admin = group ? group->getAdminUser() : nullptr;
    const bool userIsAdmin = admin && admin->isLoginUser;
    const bool started = plat::loose::integerValue(strSettlementid) != 0;
    settleMentStatus = 5;
    if (payer && payer->isLoginUser) settleMentStatus = 2;
    if (receiver && receiver->isLoginUser) settleMentStatus = 1;
    if (!started) {
        if (!userIsAdmin) settleMentStatus = 4;
        else if (settleMentStatus == 5) settleMentStatus = 1;
    } else if (settleMentStatus == 5 && userIsAdmin) {
        settleMentStatus = 1;
    }
    const bool hasTransaction = plat::loose::integerValue(strTransactionRequestId) != 0 ||
                                plat::loose::integerValue(strTransactionSendId) != 0;
    if (settleMentStatus != 4 && hasTransaction) {
        switch (intstatus) {
            case 1: case 2: case 3: case 5: case 6: settleMentStatus = 3; break;
            default: break;
        }
    }
}

}  // namespace tovan
