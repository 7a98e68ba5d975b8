#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace tovan::service {

// The groups of the demo world: who is in which group, who is its admin, its chat and who has
// read what. Only members read a group and chat in it; only the admin edits it, deletes it or
// declares others done. Thread-safe: routes run on the service's threads.
//
// The demo groups, seen by the demo user (91234567):
//   "Hytteturen"      id 301, photo 401; the user is admin; Per Olsen, Ingrid Hansen and the
//                     unregistered number 45678901; chat over the last four days, 3 unread
//   "Middagsklubben"  id 302, photo 402; Lars Johansen is admin; the user and Ingrid; chat
//                     over the last two days, 2 unread
class GroupLedger {
public:
    // A person the groups can take in: the user, the people of the person-to-person ledger,
    // and numbers without a profile ("0").
    struct Person {
        std::string profileId;
        std::string firstName;
        std::string lastName;
        std::string mobileNumber;
    };
    struct Participant {
        std::string participantId;
        Person person;
        bool registered = true;
        bool isAdmin = false;
        bool hasSettled = false;
        int64_t expenseCount = 0;
    };
    struct Message {
        std::string participantId;
        std::string senderNumber;
        std::string text;
        std::time_t at = 0;
        std::set<std::string> readBy;  // mobile numbers
    };
    struct Group {
        std::string groupId;
        std::string name;
        std::string photoId;  // "0": none
        std::time_t createdAt = 0;
        std::time_t lastRefresh = 0;
        std::time_t imageAt = 0;
        std::vector<Participant> participants;
        std::vector<Message> chat;  // oldest first
        std::set<std::string> formerMembers;  // numbers removed from the group
    };

    // Refusals of the group calls.
    static constexpr int kNotMember = 8008;    // the caller is not (or no longer) in the group
    static constexpr int kNotAdmin = 8009;     // only the group's admin may do this
    static constexpr int kNoSuchGroup = 8010;  // unknown or deleted group
    static constexpr int kBadRequest = 8011;   // a member the call needs is missing or wrong

    // Encrypts a mobile number for the caller's answer.
    using Encrypt = std::function<std::string(const std::string&)>;
    // Finds a registered person by profile id.
    using PersonByProfile = std::function<std::optional<Person>(const std::string& profileId)>;

    explicit GroupLedger(Person user = {"1000", "Kari", "Nordmann", "91234567"});
    void setUser(const Person& user);

    // --- answers: an errorCode (9000 success) and the members of the answer
    struct Answer {
        int code = 9000;
        plat::Json members = plat::Json::object();
    };
    Answer groupList(const std::string& me, int64_t start, int64_t end) const;
    Answer createGroup(const std::string& me, const std::string& name, bool withPhoto,
                       const std::vector<std::string>& profileIds, const std::vector<std::string>& numbers,
                       const PersonByProfile& lookup, const Encrypt& encrypt);
    Answer editGroup(const std::string& me, const std::string& groupId, const std::optional<std::string>& name,
                     bool withPhoto, const std::vector<std::string>& profileIds, const std::vector<std::string>& numbers,
                     const std::vector<std::string>& removedParticipantIds, const PersonByProfile& lookup);
    Answer deleteGroup(const std::string& me, const std::string& groupId);
    Answer participants(const std::string& me, const std::string& groupId, const Encrypt& encrypt) const;
    // Newest first; the messages handed out count as read by the caller.
    Answer chatPage(const std::string& me, const std::string& groupId, int64_t start, int64_t end,
                    const Encrypt& encrypt);
    Answer sendMessage(const std::string& me, const std::string& groupId, const std::string& text);
    // Settlement, burden and expense lists: empty for members.
    Answer memberList(const std::string& me, const std::string& groupId, const char* listName);
    // One participant's done flag (empty id: the caller's own), or everybody's (admin only).
    Answer markAsSettled(const std::string& me, const std::string& groupId, const std::string& participantId,
                         bool done, bool everybody);

    // What the members sent the number and it has not read, over all its groups.
    int64_t unreadCount(const std::string& mobileNumber) const;
    std::optional<Group> group(const std::string& groupId) const;

private:
    Group* findLocked(const std::string& groupId);
    const Group* findLocked(const std::string& groupId) const;
    static const Participant* memberLocked(const Group& group, const std::string& number);
    plat::Json groupJsonLocked(const Group& group, const std::string& me) const;
    static plat::Json participantJson(const Group& group, const Participant& p, const std::string& me,
                                      const Encrypt& encrypt);
    void addDemoGroups();
    std::string nextParticipantId();

    mutable std::mutex mutex_;
    Person user_;
    std::vector<Group> groups_;
    std::set<std::string> deleted_;
    int64_t nextGroup_ = 303;
    int64_t nextParticipant_ = 3100;
    int64_t nextPhoto_ = 403;
};

}  // namespace tovan::service
