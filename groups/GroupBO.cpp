/*
 * Holds the current group in one process-wide slot and runs the requests that load or change it. A
 * request method passes its tag to start(), which sends on an idle connection. The response comes
 * back through answer() into the checks, and webserviceResponceParseWithServicetag() picks the
 * parser by tag before running the caller's block. The create and update parsers write to the
 * group in the slot, while the participant, chat, settlement and burden parsers write to the
 * object that sent the request, so the two must be the same object for the look-ups to see the
 * loaded lists.
 */
#include "groups/GroupBO.h"

#include <algorithm>
#include <utility>

#include "core/net/UtilsRequest.h"
#include "expenses/SplitSettlementBO.h"
#include "groups/GroupInfoBase.h"
#include "groups/GroupServiceAcess.h"
#include "platform/base/LooseValue.h"
#include "platform/base/ProcessState.h"

namespace tovan {

namespace {

// Emptied by the process reset; a group made after removeShareInstanceBO() needs no new
// registration.
plat::ProcessLocal<std::shared_ptr<GroupBO>> gCurrent;

// Returned by reference so that callers can fill or reset the slot itself; a plain auto copy
// instead keeps the group alive across a reset.
std::shared_ptr<GroupBO>& slot() { return gCurrent.instance(); }

std::string pathUrl(const char* path) { return Utils::getP2PBaseURL() + path; }

// A non-object, a missing key and a value that is not an array all give null, so the parsers treat
// them alike as "no list". The pointer leads into the given JSON and must not outlive it.
const plat::Json* arrayMember(const plat::Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it != object.end() && it->is_array() ? &*it : nullptr;
}

}  // namespace

GroupBO::GroupBO() = default;

// The list holds weak pointers, so a connection that is already gone is passed over by lock().
GroupBO::~GroupBO() {
    for (const auto& weak : accesses_)
        if (auto connection = weak.lock()) connection->removeAllConnectionWithCallbackNil();
}

// --- the current group

std::shared_ptr<GroupBO> GroupBO::groupShardInstance() { return slot(); }

// An existing group wins and the row is then ignored, even if it describes another group. To
// switch groups, the slot has to be emptied with removeShareInstanceBO() first, as
// parseCreateAnswer() does.
std::shared_ptr<GroupBO> GroupBO::createGroupshareInstance(const GroupInfoBase& row) {
    auto& current = slot();
    if (current) return current;
    current = std::make_shared<GroupBO>();
    current->strGroupName = row.strGroupName;
    current->strGroupId = row.strGroupId;
    current->strGroupImageId = row.strPhotoId;
    current->strCreatedTime = row.strCreatedDate;
    current->strImageRefreshTimeStamp = row.strImageRefreshTimeStamp;
    return current;
}

// A group made here has no row to copy from, so its name and ids stay empty until something fills
// them in.
std::shared_ptr<GroupBO> GroupBO::createGroupshareInstanceCreateGroup() {
    auto& current = slot();
    if (!current) current = std::make_shared<GroupBO>();
    return current;
}

// Resetting the optionals marks both lists as not loaded, which differs from loaded but empty.
// Participants and names stay.
void GroupBO::removeMessageandSettlement() {
    auto current = slot();
    if (!current) return;
    current->arrChatMessageList.reset();
    current->arrSettlement.reset();
}

// Fields are cleared before the slot is, because other holders of the shared pointer may keep the
// old object and would otherwise still see its members and messages. The group id is left as it
// was.
void GroupBO::removeShareInstanceBO() {
    auto current = slot();
    if (!current) return;
    current->strGroupImageId.clear();
    current->strGroupName.clear();
    current->arrSettlement.reset();
    current->arrGroupParticipant.reset();
    current->arrChatMessageList.reset();
    // The local copy keeps the group alive up to the end of this method even when it is the
    // receiver. After that it may be destroyed, so a caller that goes on using it needs a
    // reference of its own.
    slot().reset();
}

// Can be a different object from the receiver. The raw pointer holds no ownership and is good only
// while the slot keeps the group.
const GroupBO* GroupBO::current() const { return slot().get(); }

// Gives the first participant with the flag, or null when there is no group, no loaded list or no
// match.
std::shared_ptr<GroupParticipantBO> GroupBO::getLoginUser() const {
    const GroupBO* group = current();
    if (!group || !group->arrGroupParticipant) return nullptr;
    for (const auto& p : *group->arrGroupParticipant)
        if (p->isLoginUser) return p;
    return nullptr;
}

std::shared_ptr<GroupParticipantBO> GroupBO::getAdminUser() const {
    const GroupBO* group = current();
    if (!group || !group->arrGroupParticipant) return nullptr;
    for (const auto& p : *group->arrGroupParticipant)
        if (p->isAdmin) return p;
    return nullptr;
}

std::shared_ptr<GroupParticipantBO> GroupBO::getParticpantByParticipantId(const std::string& participantId) const {
    const GroupBO* group = current();
    if (!group || !group->arrGroupParticipant) return nullptr;
    return getparticiPantIdWithArrayofGroupMember(participantId, *group->arrGroupParticipant);
}

// An empty string stands for "no such participant", so callers need no null check but should not
// treat the result as a usable id without testing it.
std::string GroupBO::getParticipantIdofLoginUser() const {
    auto user = getLoginUser();
    return user ? user->strParticipantId : std::string();
}

std::string GroupBO::getParticipantIdofAdminUser() const {
    auto admin = getAdminUser();
    return admin ? admin->strParticipantId : std::string();
}

// Compares with the receiver's own name, not the one in the slot, and by exact bytes: "Trip" and
// "trip" count as different.
bool GroupBO::checkforUpdateGroup(const std::string& name) const { return strGroupName != name; }

// The chat flag goes back to 1 here because a cancelled page request may never answer, and with
// the flag left at 0 webserviceCallretiveGroupMessages() would turn down later calls.
void GroupBO::cancelAllOperation() {
    serviceParserMessageStart = 1;
    for (const auto& weak : accesses_)
        if (auto connection = weak.lock()) connection->removeConnection();
}

// Works on the receiver's list and creates it if nothing was loaded. Days are matched by the exact
// text of strdate, so a message for "2 May" joins that day only if the text is identical. The
// message object is shared with the caller, not copied.
void GroupBO::addMessageToGroupChat(const std::shared_ptr<GroupChatBO>& message) {
    if (!message) return;
    if (!arrChatMessageList) arrChatMessageList.emplace();
    for (auto& day : *arrChatMessageList) {
        if (day.first == message->strdate) {
            day.second.push_back(message);
            return;
        }
    }
    arrChatMessageList->push_back({message->strdate, {message}});
}

// --- requests

GroupServiceAcess& GroupBO::access() {
    // A busy connection is replaced rather than reused, and stays reachable through accesses_ for
    // cancelling. An idle one is already in that list, so it is not added again.
    if (!groupAccess || groupAccess->isRequestRunning()) {
        groupAccess = std::make_shared<GroupServiceAcess>();
        // Dropping dead entries whenever a connection is made keeps the list from growing with the
        // number of requests.
        std::erase_if(accesses_, [](const auto& weak) { return weak.expired(); });
        accesses_.push_back(groupAccess);
    }
    return *groupAccess;
}

void GroupBO::answer(const std::shared_ptr<GroupServiceAcess>& connection, WebserviceCallback block,
                     const std::function<void()>& check) {
    // Another request may have taken the slot since this one started.
    setBlockWebserviceCallback(std::move(block));
    // The former value is put back afterwards, so an answer that arrives while another one's block
    // is running does not lose the outer answer's connection. The connection may be null if it has
    // been released.
    auto previous = std::exchange(answering_, connection);
    check();
    answering_ = std::move(previous);
}

// The callbacks hold the group weakly, so a pending request does not keep it alive and an answer
// that comes after its end is dropped without calling the block. The connection is weak too: it
// stores onRefusedTrust itself, and a strong pointer there would make it own itself.
void GroupBO::start(int64_t tag, WebserviceCallback block, const Send& send) {
    setBlockWebserviceCallback(block);
    // Must come before groupAccess is read below, since access() may put a new connection there.
    GroupServiceAcess& connection = access();
    std::weak_ptr<GroupBO> weak = weak_from_this();
    std::weak_ptr<GroupServiceAcess> weakConnection = groupAccess;
    connection.onRefusedTrust = [weak, weakConnection, block, tag] {
        if (auto self = weak.lock())
            self->answer(weakConnection.lock(), block, [&] { self->checkRefusedRequestWithtag(tag); });
    };
    // The refusal handler is set before this call so that it is in place when the request begins.
    // Block and tag are copied into the completion because start() has returned by the time a
    // later answer arrives.
    send(connection, [weak, weakConnection, block, tag](const std::optional<plat::net::HttpResponse>& response,
                                                        const std::optional<std::string>& body,
                                                        const std::optional<plat::net::HttpError>& error) {
        if (auto self = weak.lock()) {
            self->answer(weakConnection.lock(), block, [&] {
                self->checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(response, body, error, tag);
            });
        }
    });
}

void GroupBO::webServiceCallForCreateAGroupWithGroupNameWithGroupImageWithParticipantArrayWithBlock(
    const std::string& name, const std::optional<plat::Bytes>& image, const Participants& participants,
    WebserviceCallback block) {
    // Capturing by reference works here and in the requests below because start() runs this lambda
    // before it returns; only the completion passed as done lives on.
    start(kCreateTag, std::move(block), [&](GroupServiceAcess& a, auto done) {
        a.createAgroupwithGroupNameWithGroupImageWithUrlWithListofobjectCompletionBlock(
            name, image, pathUrl("SplitBillGroup/createGroup"), participants, std::move(done));
    });
}

void GroupBO::webserviceforUpdateGroupwithObjectwithNewParticipantWithDeleteuserWithGroupNameWithDataImageWithBlock(
    const Participants& participants, Participants& removed, const std::string& name,
    const std::optional<plat::Bytes>& image, WebserviceCallback block) {
    start(kEditTag, std::move(block), [&](GroupServiceAcess& a, auto done) {
        a.editAgroupWithUrlWithParticipantListWithRemoveUserWithGroupNameWithDataImageWithcompletionBlock(
            *this, pathUrl("SplitBillGroup/editGroup"), participants, removed, name, image, std::move(done));
    });
}

void GroupBO::deleteGroupWithBlock(const std::string& groupId, WebserviceCallback block) {
    start(kDeleteTag, std::move(block), [&](GroupServiceAcess& a, auto done) {
        a.deleteGroupWithUrlCompletionBlock(groupId, pathUrl("SplitBillGroup/deleteGroup"), std::move(done));
    });
}

void GroupBO::webserviceCallgetAllParticipantForGroup(WebserviceCallback block) {
    start(kParticipantsTag, std::move(block), [&](GroupServiceAcess& a, auto done) {
        a.fetchAllparticipantWithUrlCompletionBlock(*this, pathUrl("SplitBillParticipants/fetchAllParticipants"),
                                                    std::move(done));
    });
}

// While a page is being fetched, a further call returns at once and its block is not run.
void GroupBO::webserviceCallretiveGroupMessages(WebserviceCallback block) {
    if (serviceParserMessageStart != 1) return;
    // Cleared before start(): if the answer came during that call and set the flag to 1, clearing
    // it afterwards would block further pages.
    serviceParserMessageStart = 0;
    start(kChatTag, std::move(block), [&](GroupServiceAcess& a, auto done) {
        a.getAllGroupmessagesWithUrlCompletionBlock(*this, pathUrl("SplitBillGroupChat/fetchAllGroupChat"),
                                                    std::move(done));
    });
}

void GroupBO::sendMesageWithCallBackBlock(const GroupChatBO& message, WebserviceCallback block) {
    start(kSendMessageTag, std::move(block), [&](GroupServiceAcess& a, auto done) {
        a.withGroupWithMessageWithUrlCompletionBlock(*this, message, pathUrl("SplitBillGroupChat/sendMessageOnGroupChat"),
                                                     std::move(done));
    });
}

void GroupBO::callWebserviceAllSettleMentList(WebserviceCallback block) {
    start(kSettlementTag, std::move(block), [&](GroupServiceAcess& a, auto done) {
        a.getAllSettlementListCompletionBlock(pathUrl("SplitBillExpense/fetchSettlementExpense"), std::move(done));
    });
}

void GroupBO::webServiceCallFetchGroupBurden(WebserviceCallback block) {
    start(kBurdenTag, std::move(block), [&](GroupServiceAcess& a, auto done) {
        a.fetchGroupBurdenCompletionBlock(pathUrl("SplitBillExpense/fetchGroupBurden"), std::move(done));
    });
}

// Asks the same address as webServiceCallFetchGroupBurden(), but its own tag sends the result to
// arrBurdenOnGroupIntegrityCheck, so the list in arrBurdenOnGroup is left untouched for
// comparison.
void GroupBO::webServiceCallToCheckGroupBurdenIntegrity(WebserviceCallback block) {
    start(kBurdenIntegrityTag, std::move(block), [&](GroupServiceAcess& a, auto done) {
        // No blocking indicator while the distribution is checked.
        a.setIsActivityIndicatorRequired(false);
        a.fetchGroupBurdenCompletionBlock(pathUrl("SplitBillExpense/fetchGroupBurden"), std::move(done));
    });
}

// --- answers

void GroupBO::parseCreateAnswer(const plat::Json& reply) {
    // Without the group object the parsing goes on with an empty one, and a new group is still
    // installed. The reference points either into the reply or at this local, so the local has to
    // live as long as it does.
    const plat::Json empty = plat::Json::object();
    const plat::Json& object = reply.is_object() && reply.contains("splitBillGroupViewDTO") ? reply["splitBillGroupViewDTO"] : empty;
    GroupInfoBase row;
    row.doParsingFrogroup(object);
    // Has to precede createGroupshareInstance(), which would otherwise hand back the old group and
    // ignore the new row.
    removeShareInstanceBO();
    auto group = createGroupshareInstance(row);
    // Creates the list even when the answer has none, so the new group counts as loaded with no
    // participants.
    group->arrGroupParticipant.emplace();
    if (const plat::Json* list = arrayMember(object, "splitBillGroupParticipantViewDTOLst")) {
        for (const auto& item : *list) {
            auto participant = std::make_shared<GroupParticipantBO>();
            participant->getGroupParticipantList(item);
            group->arrGroupParticipant->push_back(std::move(participant));
        }
    }
}

// Changes the group in the slot, whichever object receives the call. A reply without the group
// object leaves everything as it was.
void GroupBO::parseUpdateAnswer(const plat::Json& reply) {
    auto group = slot();
    if (!group || !reply.is_object() || !reply.contains("splitBillGroupViewDTO")) return;
    const plat::Json& object = reply["splitBillGroupViewDTO"];
    group->strGroupImageId = plat::loose::nullSafeMember(object, "photoId");
    // The image id is the photo id plus the cleaned stamp: "42" and "1700" give "42/1700". The id
    // must be assigned first because the stamp is appended to it. Without a stamp the id stays
    // bare and the earlier stamp is kept.
    if (object.is_object() && object.contains("imageRefreshTimeStamp")) {
        group->strImageRefreshTimeStamp = GroupInfoBase::cleanedStamp(plat::loose::nullSafeMember(object, "imageRefreshTimeStamp"));
        group->strGroupImageId += "/" + group->strImageRefreshTimeStamp;
    }
    group->strGroupName = plat::loose::nullSafeMember(object, "groupName");
}

// Rebuilds the receiver's list from nothing, so a reply without a list leaves it empty and
// isExpensesAdded false. One participant with a count of 1 or more is enough to set that flag.
void GroupBO::parseParticipants(const plat::Json& reply) {
    isExpensesAdded = false;
    if (!arrGroupParticipant) arrGroupParticipant.emplace();
    arrGroupParticipant->clear();
    if (const plat::Json* list = arrayMember(reply, "participantList")) {
        for (const auto& item : *list) {
            auto participant = std::make_shared<GroupParticipantBO>();
            participant->getGroupParticipantList(item);
            if (participant->intTotalExpencesCount >= 1) isExpensesAdded = true;
            if (participant->isLoginUser) {
                // Puts the user at the front while the others keep their order: Ann, user, Bob
                // becomes user, Ann, Bob.
                arrGroupParticipant->insert(arrGroupParticipant->begin(), std::move(participant));
            } else {
                arrGroupParticipant->push_back(std::move(participant));
            }
        }
    }
}

void GroupBO::parseChatPage(const plat::Json& reply) {
    if (!arrChatMessageList) arrChatMessageList.emplace();
    const plat::Json* page = arrayMember(reply, "groupChatList");
    if (!page || page->empty()) return;
    GroupChatBO reader;
    reader.getAllChatDetailWithArrGroupmemberWithArrayOfChat(*page, arrGroupParticipant.value_or(Participants{}),
                                                             *arrChatMessageList);
    // The window moves by the rows received, not by the page size: from 0 to 50, a page of 30 rows
    // gives 30 to 80. An empty page returned above, so it leaves the window where it is.
    intStartIndex += static_cast<int64_t>(page->size());
    intEndIndex = intStartIndex + kChatPageSize;
}

void GroupBO::webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) {
    // The block is copied before it runs because it may start another request, which overwrites
    // blockWebserviceCallback and would destroy the function while it is executing.
    auto call = [this](int64_t t) {
        if (blockWebserviceCallback) {
            auto block = blockWebserviceCallback;
            block(std::any(), 0, t);
        }
    };
    // Keeps this object alive while its block runs: the block may drop the current group.
    const auto self = weak_from_this().lock();
    // Chat, participant and settlement answers call the block and return without touching the
    // connection. The cases that break remove the connection first. For the cases that test it, a
    // missing reply ends here with neither parsing nor a block call.
    switch (tag) {
        case kChatTag:
            // A failed page arrives without a reply and leaves the chat as it was.
            if (reply) parseChatPage(*reply);
            call(tag);
            // Set after the block, so a page asked for inside the block is still turned down. It
            // is set on a failed page too, or the history could not be asked for again.
            serviceParserMessageStart = 1;
            return;
        case kCreateTag:
            if (!reply) return;
            parseCreateAnswer(*reply);
            break;
        case kEditTag:
            if (!reply) return;
            parseUpdateAnswer(*reply);
            break;
        case kParticipantsTag:
            if (!reply) return;
            parseParticipants(*reply);
            call(tag);
            return;
        case kSettlementTag:
            if (!reply) return;
            retiveSettlement(*reply);
            call(tag);
            return;
        case kBurdenTag:
            if (!reply) return;
            parseBurden(*reply, arrBurdenOnGroup);
            break;
        case kBurdenIntegrityTag:
            if (!reply) return;
            parseBurden(*reply, arrBurdenOnGroupIntegrityCheck);
            break;
        case kDeleteTag:
        // Neither answer carries data that is kept, so the reply is not looked at and may be
        // missing.
        case kSendMessageTag:
            break;
        default:
            return;
    }
    // Before the block, which may start its next request on this same, now idle, connection.
    if (answering_) answering_->removeConnection();
    call(tag);
}

}  // namespace tovan
