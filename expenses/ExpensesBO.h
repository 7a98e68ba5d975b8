#pragma once
#include <cstdint>
#include <string>

#include "core/net/BaseBO.h"
#include "platform/base/Types.h"

namespace tovan {

// One expense of a group. Only what the group models read is here until the expenses are
// built: the payer of an expense in a participant's expense list, and the share rule.
class ExpensesBO : public BaseBO {
public:
    std::string strExpenseID;
    std::string strExpenseName;
    std::string strTotalAmount;
    std::string strSplitBillParticipantId;  // the payer ("expenseOwner")

    // Fills the expense from one object of a participant's expense list.
    void getExpenseDetailsWithparticipantId(const plat::Json& expense, const std::string& participantId);
    // The share rule of the base, with "0.00" for a count of 0.
    std::string addExpenseToParticipantWithAmountWithParticipantCount(const std::string& amount,
                                                                      int64_t count) override;
};

}  // namespace tovan
