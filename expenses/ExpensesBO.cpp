#include "expenses/ExpensesBO.h"

#include "platform/base/LooseValue.h"

namespace tovan {

void ExpensesBO::getExpenseDetailsWithparticipantId(const plat::Json& expense, const std::string&) {
    strTotalAmount = plat::loose::nullSafeMember(expense, "expenseAmount");
    strExpenseName = plat::loose::nullSafeMember(expense, "expenseName");
    strExpenseID = plat::loose::nullSafeMember(expense, "expenseId");
    strSplitBillParticipantId = plat::loose::nullSafeMember(expense, "expenseOwner");
}

std::string ExpensesBO::addExpenseToParticipantWithAmountWithParticipantCount(const std::string& amount,
                                                                             int64_t count) {
    if (count == 0) return "0.00";
    return BaseBO::addExpenseToParticipantWithAmountWithParticipantCount(amount, count);
}

}  // namespace tovan
