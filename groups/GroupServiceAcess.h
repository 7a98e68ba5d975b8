#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/ConnectionUtility.h"
#include "platform/base/Formatters.h"
#include "platform/base/Types.h"

namespace tovan {

class GroupBO;
class GroupChatBO;
class GroupParticipantBO;

// The group requests of the person-to-person service. Each builds its JSON body, stores the
// POST and starts it; the raw answer goes to the completion. Other people's numbers are
// encrypted with the payload key. One request at a time: a new start replaces the last.
class GroupServiceAcess : public ConnectionUtility {
public:
    using Participants = std::vector<std::shared_ptr<GroupParticipantBO>>;

    // A page of the group list; the indices travel as the texts given. The group and the time
    // are not read.
    void getListofGroupsWithLastRefreshTimeWithUrlWithStartIndexWithEndIndexCompletionBlock(
        const GroupBO* group, const std::optional<plat::Date>& lastRefreshTime, const std::string& url,
        const std::string& startIndex, const std::string& endIndex, CompletionBlock completion);
    // Empty texts and lists are left out of the body; so is a photo without bytes.
    void createAgroupwithGroupNameWithGroupImageWithUrlWithListofobjectCompletionBlock(
        const std::string& groupName, const std::optional<plat::Bytes>& image, const std::string& url,
        const Participants& participants, CompletionBlock completion);
    // Sends only newly added participants and the removed ones (emptied once started). The
    // photo comes from the group: none when it has a photo id, else its new bytes or "".
    void editAgroupWithUrlWithParticipantListWithRemoveUserWithGroupNameWithDataImageWithcompletionBlock(
        const GroupBO& group, const std::string& url, const Participants& participants, Participants& removed,
        const std::string& groupName, const std::optional<plat::Bytes>& image, CompletionBlock completion);
    void deleteGroupWithUrlCompletionBlock(const std::string& groupId, const std::string& url,
                                           CompletionBlock completion);
    void fetchAllparticipantWithUrlCompletionBlock(const GroupBO& group, const std::string& url,
                                                   CompletionBlock completion);
    // The group's chat window as numbers.
    void getAllGroupmessagesWithUrlCompletionBlock(const GroupBO& group, const std::string& url,
                                                   CompletionBlock completion);
    void withGroupWithMessageWithUrlCompletionBlock(const GroupBO& group, const GroupChatBO& message,
                                                    const std::string& url, CompletionBlock completion);
    // Both name the current group, whoever asks.
    void getAllSettlementListCompletionBlock(const std::string& url, CompletionBlock completion);
    void fetchGroupBurdenCompletionBlock(const std::string& url, CompletionBlock completion);
    // Send nothing and never answer.
    void addParticipantTogroupWithUrlCompletionBlock(const GroupParticipantBO*, const std::string&, CompletionBlock) {}
    void deleteParticipantFromGroupWithUrlCompletionBlock(const GroupParticipantBO*, const std::string&, CompletionBlock) {}
};

}  // namespace tovan
