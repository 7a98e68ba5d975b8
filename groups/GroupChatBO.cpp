#include "groups/GroupChatBO.h"

#include <algorithm>

#include "core/crypto/UtilsCrypto.h"
#include "groups/GroupParticipantBO.h"
#include "platform/base/LooseValue.h"

namespace tovan {

namespace {

// Messages without a date sort before every dated one.
bool earlier(const std::shared_ptr<GroupChatBO>& a, const std::shared_ptr<GroupChatBO>& b) {
    if (!a->messageDate || !b->messageDate) return !a->messageDate && b->messageDate;
    return *a->messageDate < *b->messageDate;
}

// Made for each message: the phone's time zone may have changed since the last one.
plat::DateFormatter stampReader() { return plat::DateFormatter("en_US", "yyyy-MM-dd HH:mm:ss.SSS"); }

}  // namespace

std::string GroupChatBO::dayKey(const std::optional<plat::Date>& date) {
    if (!date) return {};
    return plat::DateFormatter("en_US", "yyyy-MM-dd").format(*date);
}

bool GroupChatBO::readMessage(const plat::Json& object, const std::vector<std::shared_ptr<GroupParticipantBO>>& members) {
    if (!object.is_object() || object.empty()) return false;
    using plat::loose::nullSafeMember;
    strMessagedetail = nullSafeMember(object, "message");
    messageDate = stampReader().parse(nullSafeMember(object, "createdDate"));
    strdate = dayKey(messageDate);
    strParticipantid = nullSafeMember(object, "participantId");
    senderMessageType = 2;
    if (auto sender = getparticiPantIdWithArrayofGroupMember(strParticipantid, members)) {
        strName = sender->strGroupUserFastName + "...";
        senderMessageType = sender->isLoginUser ? 1 : 2;
    } else {
        const std::string cipher = nullSafeMember(object, "participantMobileNumber");
        strName = cipher.empty() ? std::string() : Utils::decryptData(cipher).value_or("");
    }
    return true;
}

void GroupChatBO::getAllChatDetailWithArrGroupmemberWithArrayOfChat(
    const plat::Json& page, const std::vector<std::shared_ptr<GroupParticipantBO>>& members,
    std::vector<GroupChatDay>& chat) {
    if (!page.is_array()) return;
    std::vector<std::shared_ptr<GroupChatBO>> waiting;
    waiting.reserve(page.size());
    for (const auto& object : page) {
        auto message = std::make_shared<GroupChatBO>();
        // An empty entry is skipped rather than dropping the page: the window moves on by
        // the page's size, so a dropped page would never be asked for again.
        if (message->readMessage(object, members)) waiting.push_back(std::move(message));
    }
    // Newest first, so the page's days are taken newest first and each new day goes in front.
    std::stable_sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) { return earlier(b, a); });

    size_t next = 0;
    while (next < waiting.size()) {
        // One day's messages of the page, newest first.
        const std::string& key = waiting[next]->strdate;
        size_t end = next;
        while (end < waiting.size() && waiting[end]->strdate == key) ++end;
        std::vector<std::shared_ptr<GroupChatBO>> day(waiting.begin() + static_cast<std::ptrdiff_t>(next),
                                                      waiting.begin() + static_cast<std::ptrdiff_t>(end));
        // Oldest first; pages list newest first, so messages of one second keep their order.
        std::reverse(day.begin(), day.end());
        auto section = std::find_if(chat.begin(), chat.end(), [&](const GroupChatDay& d) { return d.first == key; });
        if (section != chat.end()) {
            // The older page's messages go before the held ones of that day.
            day.insert(day.end(), section->second.begin(), section->second.end());
            std::stable_sort(day.begin(), day.end(), earlier);
            section->second = std::move(day);
        } else {
            chat.insert(chat.begin(), GroupChatDay{key, std::move(day)});
        }
        next = end;
    }
}

void GroupChatBO::removeMemory() {
    strMessagedetail.clear();
    strdate.clear();
    strParticipantid.clear();
    strName.clear();
    messageDate.reset();
}

}  // namespace tovan
