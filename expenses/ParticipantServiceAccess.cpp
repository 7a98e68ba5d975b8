/*
 * Builds the bodies of three participant requests and hands each to detail::postRequest along with
 * the caller's completion block. Token and group id are read at the moment of the call, so the
 * current group must be set before a method is called. The last two requests go to the service
 * with the same keys and differ in whom they cover.
 */
#include "expenses/ParticipantServiceAccess.h"

#include "core/net/TemplateBody.h"
#include "core/net/UtilsSession.h"
#include "core/net/detail/ServicePost.h"
#include "groups/GroupBO.h"
#include "groups/GroupParticipantBO.h"

namespace tovan {

namespace {

// Without a current group the id is an empty string; the request is still posted, with a blank
// groupId.
std::string currentGroupId() {
    auto group = GroupBO::groupShardInstance();
    return group ? group->strGroupId : std::string();
}

}  // namespace

void ParticipantServiceAccess::getAllExpensesByParticipantWithUrlCompletionBlock(const GroupParticipantBO& participant,
                                                                                const std::string& url,
                                                                                CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID())
        .add("splitBillParticipantId", participant.strParticipantId)
        .add("groupId", currentGroupId());
    detail::postRequest(*this, url, body.text(), true, std::move(completion));
}

void ParticipantServiceAccess::markasSettleWithSeletedValueIsAdminUserIDWithUrlCompletionBlock(
    const GroupParticipantBO*, bool done, const std::string& participantId, const std::string& url,
    CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID())
        .add("groupId", currentGroupId())
        .add("settleAll", "False")
        .add("hasSettled", done ? "True" : "False");
    // An empty id leaves the key out of the body instead of sending it blank.
    if (!participantId.empty()) body.add("splitBillParticipantId", participantId);
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

void ParticipantServiceAccess::markasSettleAllForAdminWithurlCompletionBlock(const GroupParticipantBO*,
                                                                            const std::string& url,
                                                                            CompletionBlock completion) {
    // Both flags are fixed at "True", so this call can only declare done; taking it back needs the
    // method above with done false.
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID())
        .add("groupId", currentGroupId())
        .add("settleAll", "True")
        .add("hasSettled", "True");
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

}  // namespace tovan
