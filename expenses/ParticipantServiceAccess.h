#pragma once
#include <string>

#include "core/net/ConnectionUtility.h"

namespace tovan {

class GroupParticipantBO;

// The participant requests of the expenses: a participant's expenses and the declarations
// that participants are done adding expenses. Every body names the current group. One
// request at a time per object.
class ParticipantServiceAccess : public ConnectionUtility {
public:
    // {tokenID, splitBillParticipantId, groupId}, with the loader.
    void getAllExpensesByParticipantWithUrlCompletionBlock(const GroupParticipantBO& participant,
                                                           const std::string& url, CompletionBlock completion);
    // {tokenID, groupId, settleAll "False", hasSettled "True"/"False", splitBillParticipantId
    // only when the id is not empty}, without the loader. The participant is not read.
    void markasSettleWithSeletedValueIsAdminUserIDWithUrlCompletionBlock(const GroupParticipantBO* participant,
                                                                        bool done, const std::string& participantId,
                                                                        const std::string& url,
                                                                        CompletionBlock completion);
    // {tokenID, groupId, settleAll "True", hasSettled "True"}, without the loader.
    void markasSettleAllForAdminWithurlCompletionBlock(const GroupParticipantBO* participant, const std::string& url,
                                                       CompletionBlock completion);
};

}  // namespace tovan
