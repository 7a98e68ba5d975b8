#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/net/BaseBO.h"
#include "platform/base/Formatters.h"
#include "platform/base/Types.h"

namespace tovan {

class GroupChatBO;
class GroupParticipantBO;

// A day of a group's chat: its day key "yyyy-MM-dd" and its messages, oldest first.
using GroupChatDay = std::pair<std::string, std::vector<std::shared_ptr<GroupChatBO>>>;

// One chat message of a group. A fresh object also reads one page of the service's chat list
// and merges it into the current group's day sections. Main thread only.
class GroupChatBO : public BaseBO {
public:
    std::string strMessagedetail;
    std::optional<plat::Date> messageDate;  // none when "createdDate" does not parse
    std::string strdate;                    // day key "yyyy-MM-dd" (en_US); "" without a date
    std::string strParticipantid;
    std::string strName;
    int64_t senderMessageType = 2;  // 1 the logged-in user's (right), 2 anybody else's

    // Reads the page (the "groupChatList" array) and merges its messages into the day
    // sections, which stay in ascending day order. An entry that is no object with members is
    // skipped; the rest of the page is merged.
    void getAllChatDetailWithArrGroupmemberWithArrayOfChat(const plat::Json& page,
                                                           const std::vector<std::shared_ptr<GroupParticipantBO>>& members,
                                                           std::vector<GroupChatDay>& chat);
    void removeMemory();

    // Reads one message object; false when it has no members.
    bool readMessage(const plat::Json& object, const std::vector<std::shared_ptr<GroupParticipantBO>>& members);
    // The day key of a date, "" for none.
    static std::string dayKey(const std::optional<plat::Date>& date);
};

}  // namespace tovan
