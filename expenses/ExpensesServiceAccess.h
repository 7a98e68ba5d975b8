#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/net/ConnectionUtility.h"
#include "groups/GroupParticipantBO.h"
#include "platform/base/Types.h"

namespace tovan {

class ExpensesBO;

// The expense requests of the person-to-person service: add, change and remove an expense and
// read its distribution. Each builds its JSON body, stores the POST and starts it without the
// loader (offline: nothing is sent and the completion hears "internetnotAvailable"). One
// request at a time per object.
class ExpensesServiceAccess : public ConnectionUtility {
public:
    using Rows = std::vector<std::shared_ptr<plat::Json>>;

    // The rows given are changed in place: each gets its "amount" with two decimals and loses
    // the split screen's working keys.
    void addExpenseseWithLoginUserIdWithparticipantListWithGroupBurdenListWithBurdenParticipantIdWithBurdenAmountWithBurdenDataWithUrlCompletionBlock(
        const ExpensesBO& expense, const std::string& loginUserId, const Rows& participants,
        const std::vector<GroupBurdenEntry>& burden, const std::string& burdenParticipantId,
        const std::string& burdenAmount, const std::string& burdenData, const std::string& url,
        CompletionBlock completion);
    void updateExpenseseWithParticiPantidWithLoginUserIdWithparticipantListWithGroupBurdenListWithBurdenDataWithUrlCompletionBlock(
        const ExpensesBO& expense, const std::string& payerId, const std::string& loginUserId, const Rows& participants,
        const std::vector<GroupBurdenEntry>& burden, const std::string& burdenData, const std::string& url,
        CompletionBlock completion);
    void deleteExpencesWithGroupBurdenListWithLoggedInUserParticipantIdWithUrlCompletionBlock(
        const ExpensesBO& expense, const std::vector<GroupBurdenEntry>& burden, const std::string& loginUserId,
        const std::string& url, CompletionBlock completion);
    void getAllExpensesDistributionListWithGroupIdWithUrlCompletionBlock(const std::string& expenseId,
                                                                        const std::string& groupId,
                                                                        const std::string& url,
                                                                        CompletionBlock completion);

    // The burden corrections as the bodies carry them: amounts as JSON numbers.
    static plat::Json burdenList(const std::vector<GroupBurdenEntry>& burden);
};

}  // namespace tovan
