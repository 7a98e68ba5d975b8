/*
 * Turns group actions into JSON bodies and posts them. Each method fills a TemplateBody, beginning
 * with the token id, and passes its text to detail::postRequest along with the completion, which
 * is moved and so must not be used afterwards. Create and edit share one helper that sorts
 * participants into registered and unregistered people. The settlement and burden requests take
 * their group id from the shared current group instead of an argument, so they depend on a group
 * having been opened before.
 */
#include "groups/GroupServiceAcess.h"

#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/TemplateBody.h"
#include "core/net/UtilsSession.h"
#include "core/net/detail/ServicePost.h"
#include "groups/GroupBO.h"
#include "groups/GroupChatBO.h"
#include "groups/GroupParticipantBO.h"
#include "platform/base/LooseValue.h"

namespace tovan {

namespace {

// Gives the empty text when there is no current group. The two callers do not test for that: they
// add the empty id to the body and post it all the same.
std::string currentGroupId() {
    auto group = GroupBO::groupShardInstance();
    return group ? group->strGroupId : std::string();
}

// The two participant lists of a create or edit body.
struct SplitParticipants {
    plat::Json registered = plat::Json::array();
    plat::Json unregistered = plat::Json::array();
};

// Sorts people by how the service is told about them: unregistered ones by encrypted mobile
// number, registered ones by profile id. Null entries are skipped. For an edit with one existing
// member, a new registered one with profile id "42" and a new unregistered one, the result is
// registered [42] and unregistered with one encrypted number; create would send "42" as text and
// include the existing member too.
SplitParticipants split(const GroupServiceAcess::Participants& participants, bool onlyNew, bool idsAsNumbers) {
    SplitParticipants out;
    for (const auto& p : participants) {
        if (!p || (onlyNew && !p->isNewlyparticipant)) continue;
        if (p->isUnregisterUser) {
            out.unregistered.push_back(Utils::encryptData(p->strMobileNumber));
        } else if (idsAsNumbers) {
            out.registered.push_back(plat::loose::integerValue(p->strProfileId));
        } else {
            out.registered.push_back(p->strProfileId);
        }
    }
    return out;
}

}  // namespace

void GroupServiceAcess::getListofGroupsWithLastRefreshTimeWithUrlWithStartIndexWithEndIndexCompletionBlock(
    const GroupBO*, const std::optional<plat::Date>&, const std::string& url, const std::string& startIndex,
    const std::string& endIndex, CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID()).add("startIndex", startIndex).add("endIndex", endIndex);
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

void GroupServiceAcess::createAgroupwithGroupNameWithGroupImageWithUrlWithListofobjectCompletionBlock(
    const std::string& groupName, const std::optional<plat::Bytes>& image, const std::string& url,
    const Participants& participants, CompletionBlock completion) {
    // A new group has no earlier members, so nobody is filtered out by isNewlyparticipant; profile
    // ids stay text here.
    const SplitParticipants lists = split(participants, false, false);
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID());
    if (!groupName.empty()) body.add("groupName", groupName);
    if (image && !image->empty()) body.add("groupImg", GZOEncodeDecode::encodeByBase64(*image));
    if (!lists.registered.empty()) body.addValue("registeredUsersList", lists.registered);
    if (!lists.unregistered.empty()) body.addValue("unregisteredUsersList", lists.unregistered);
    body.add("isDetailsRequired", "true");
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

void GroupServiceAcess::editAgroupWithUrlWithParticipantListWithRemoveUserWithGroupNameWithDataImageWithcompletionBlock(
    const GroupBO& group, const std::string& url, const Participants& participants, Participants& removed,
    const std::string& groupName, const std::optional<plat::Bytes>&, CompletionBlock completion) {
    // Only people flagged isNewlyparticipant are sent, because the server already holds the
    // others. Their profile ids go out as numbers, unlike in create.
    const SplitParticipants lists = split(participants, true, true);
    // Removal works on the participant id, the person's entry in this group, whereas adding uses
    // the profile id. The two must not be swapped.
    plat::Json deleted = plat::Json::array();
    for (const auto& p : removed)
        if (p) deleted.push_back(plat::loose::integerValue(p->strParticipantId));
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID());
    if (!group.strGroupId.empty()) body.add("groupId", group.strGroupId);
    if (!groupName.empty()) body.add("groupName", groupName);
    // With a photo id the server keeps the stored photo; otherwise the new bytes, or "".
    if (group.strGroupImageId.empty()) {
        body.add("groupImg", group.imgUploadImage.empty() ? std::string()
                                                          : GZOEncodeDecode::encodeByBase64(group.imgUploadImage));
    }
    // The three lists are left out when empty, so an edit that only renames the group carries no
    // list keys at all.
    if (!lists.registered.empty()) body.addValue("registeredUsersList", lists.registered);
    if (!lists.unregistered.empty()) body.addValue("unregisteredUsersList", lists.unregistered);
    if (!deleted.empty()) body.addValue("deleteParticipantList", deleted);
    body.add("isDetailsRequired", "True");
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
    // The ids are already copied into the body, so emptying the caller's list cannot affect this
    // request, and it keeps the next edit from deleting the same people again. This happens
    // without waiting for the answer: a caller that wants to repeat a failed removal needs its own
    // copy.
    removed.clear();
}

void GroupServiceAcess::deleteGroupWithUrlCompletionBlock(const std::string& groupId, const std::string& url,
                                                          CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID()).add("groupId", groupId);
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

void GroupServiceAcess::fetchAllparticipantWithUrlCompletionBlock(const GroupBO& group, const std::string& url,
                                                                  CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID()).add("groupId", group.strGroupId);
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

void GroupServiceAcess::getAllGroupmessagesWithUrlCompletionBlock(const GroupBO& group, const std::string& url,
                                                                  CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID())
        .add("groupId", group.strGroupId)
        .addValue("startIndex", group.intStartIndex)
        .addValue("endIndex", group.intEndIndex);
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

void GroupServiceAcess::withGroupWithMessageWithUrlCompletionBlock(const GroupBO& group, const GroupChatBO& message,
                                                                   const std::string& url, CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID()).add("groupId", group.strGroupId).add("message", message.strMessagedetail);
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

// The current group is read at the moment of the call. GroupViewController sets it when a row is
// opened and drops it when the tab appears again, so this belongs to the time in between.
void GroupServiceAcess::getAllSettlementListCompletionBlock(const std::string& url, CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID()).add("groupId", currentGroupId());
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

void GroupServiceAcess::fetchGroupBurdenCompletionBlock(const std::string& url, CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID()).add("groupId", currentGroupId());
    detail::postRequest(*this, url, body.text(), true, std::move(completion));
}

}  // namespace tovan
