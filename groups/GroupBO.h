#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/BaseBO.h"
#include "groups/GroupChatBO.h"
#include "groups/GroupParticipantBO.h"
#include "platform/base/Decimal.h"
#include "platform/base/Types.h"

namespace tovan {

class GroupInfoBase;
class GroupServiceAcess;
class SplitSettlementBO;

// The group the user is looking at. Exactly one current group lives in a class-level slot;
// the group screens, the editor and the expenses read and change it there. A plain object
// outside the slot sends the create call, whose answer installs the new group. Requests may
// be out at the same time (a page of older messages and a send): each runs on a connection
// object of its own and answers its own block; a request refused at the pinning check
// answers too (silently, the transport has told the user). The chat history refuses to start
// while one runs. Made with make_shared; main thread only.
class GroupBO : public BaseBO, public std::enable_shared_from_this<GroupBO> {
public:
    static constexpr int64_t kCreateTag = 1500;
    static constexpr int64_t kEditTag = 1501;
    static constexpr int64_t kParticipantsTag = 1505;
    static constexpr int64_t kChatTag = 1507;
    static constexpr int64_t kSettlementTag = 1515;
    static constexpr int64_t kDeleteTag = 1523;
    static constexpr int64_t kBurdenTag = 1533;
    static constexpr int64_t kBurdenIntegrityTag = 1535;
    static constexpr int64_t kSendMessageTag = 1553;
    static constexpr int64_t kChatPageSize = 50;

    using Participants = std::vector<std::shared_ptr<GroupParticipantBO>>;

    std::string strGroupName;
    std::string strGroupId;
    std::string strGroupImageId;
    std::string strCreatedTime;
    std::string strImageRefreshTimeStamp;
    plat::Bytes imgUploadImage;
    std::optional<Participants> arrGroupParticipant;
    std::optional<std::vector<GroupChatDay>> arrChatMessageList;
    int64_t intStartIndex = 0;
    int64_t intEndIndex = kChatPageSize;
    int64_t serviceParserMessageStart = 1;  // 1: no chat request in flight
    bool isExpensesAdded = false;
    std::optional<std::vector<std::shared_ptr<SplitSettlementBO>>> arrSettlement;
    std::optional<std::vector<GroupBurdenEntry>> arrBurdenOnGroup;
    std::optional<std::vector<GroupBurdenEntry>> arrBurdenOnGroupIntegrityCheck;
    // The connection object of the latest request; idle ones are used again.
    std::shared_ptr<GroupServiceAcess> groupAccess;

    GroupBO();
    ~GroupBO() override;

    // --- the current group
    static std::shared_ptr<GroupBO> groupShardInstance();
    // Makes the current group from a list row when there is none; returns the current group.
    static std::shared_ptr<GroupBO> createGroupshareInstance(const GroupInfoBase& row);
    static std::shared_ptr<GroupBO> createGroupshareInstanceCreateGroup();
    // Both act on the current group whatever object receives them; with no current group
    // nothing happens.
    void removeMessageandSettlement();
    void removeShareInstanceBO();

    // Look-ups on the current group; none without one.
    std::shared_ptr<GroupParticipantBO> getLoginUser() const;
    std::shared_ptr<GroupParticipantBO> getAdminUser() const;
    std::shared_ptr<GroupParticipantBO> getParticpantByParticipantId(const std::string& participantId) const;
    std::string getParticipantIdofLoginUser() const;
    std::string getParticipantIdofAdminUser() const;

    // True when the name differs from the group's.
    bool checkforUpdateGroup(const std::string& name) const;
    void cancelAllOperation();
    // A message the user has just sent: appended to its day, or as a new last day.
    void addMessageToGroupChat(const std::shared_ptr<GroupChatBO>& message);

    // --- requests; each block gets (none, 0, tag) on success, (none, code, tag) on failure
    void webServiceCallForCreateAGroupWithGroupNameWithGroupImageWithParticipantArrayWithBlock(
        const std::string& name, const std::optional<plat::Bytes>& image, const Participants& participants,
        WebserviceCallback block);
    void webserviceforUpdateGroupwithObjectwithNewParticipantWithDeleteuserWithGroupNameWithDataImageWithBlock(
        const Participants& participants, Participants& removed, const std::string& name,
        const std::optional<plat::Bytes>& image, WebserviceCallback block);
    void deleteGroupWithBlock(const std::string& groupId, WebserviceCallback block);
    void webserviceCallgetAllParticipantForGroup(WebserviceCallback block);
    // Only when no chat request is in flight; never fails for the caller.
    void webserviceCallretiveGroupMessages(WebserviceCallback block);
    void sendMesageWithCallBackBlock(const GroupChatBO& message, WebserviceCallback block);
    void callWebserviceAllSettleMentList(WebserviceCallback block);
    void webServiceCallFetchGroupBurden(WebserviceCallback block);
    void webServiceCallToCheckGroupBurdenIntegrity(WebserviceCallback block);

    void webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) override;

    // --- done state of the current group (NO without one)
    bool checkSettlementIsCompleteOrNot() const;
    bool isAllParticipantmakeIAmdone() const;
    bool isLastParticipantmakeIamdone() const;
    bool showSwitchEnableOrdisable() const;
    bool checkSettlement() const;
    bool showPlusButtonAndEditANDDeleteAction() const;
    void makeAllparticipantSettled();
    std::string getStringMessageForsettlement() const;
    // The fresh row for the pair of a row not yet started; none otherwise.
    std::shared_ptr<SplitSettlementBO> getSettlementBO(const SplitSettlementBO& row) const;
    // amount x 100 / total and percent x total / 100, to two decimals (half to even).
    plat::Decimal calculatePercentagewithAmountWithTotalAmount(const plat::Decimal& amount,
                                                               const plat::Decimal& total) const;
    plat::Decimal calculateAmountFromPercentWithTotalAmount(const plat::Decimal& percent,
                                                           const plat::Decimal& total) const;

    // --- answers, also used by the tests and the fuzz target
    void parseCreateAnswer(const plat::Json& reply);
    void parseUpdateAnswer(const plat::Json& reply);
    void parseParticipants(const plat::Json& reply);
    void parseChatPage(const plat::Json& reply);
    void retiveSettlement(const plat::Json& reply);
    void parseBurden(const plat::Json& reply, std::optional<std::vector<GroupBurdenEntry>>& target);

private:
    // An idle connection object: a start on a busy one would end its request.
    GroupServiceAcess& access();
    using Send = std::function<void(GroupServiceAcess&, std::function<void(const std::optional<plat::net::HttpResponse>&,
                                                                           const std::optional<std::string>&,
                                                                           const std::optional<plat::net::HttpError>&)>)>;
    void start(int64_t tag, WebserviceCallback block, const Send& send);
    // Runs one request's answer with that request's block in the slot.
    void answer(const std::shared_ptr<GroupServiceAcess>& connection, WebserviceCallback block,
                const std::function<void()>& check);
    std::vector<std::weak_ptr<GroupServiceAcess>> accesses_;  // every one made, to cancel them
    std::shared_ptr<GroupServiceAcess> answering_;           // the connection whose answer runs
    // The current group when there is one, for the operations asked of "the current group".
    const GroupBO* current() const;
};

}  // namespace tovan
