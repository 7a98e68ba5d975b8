#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace tovan::service {

// The groups of the demo world: who is in which group, who is its admin, its chat and who has
// read what. Only members read a group and chat in it; only the admin edits it, deletes it or
// declares others done. A group holds at most kMaxMembers people, and a member with a share
// that is not settled stays in it, so that its settlement always adds up. Thread-safe: routes
// run on the service's threads.
//
// The demo groups, seen by the demo user (91234567):
//   "Hytteturen"      id 301, photo 401; the user is admin; Per Olsen, Ingrid Hansen and the
//                     unregistered number 45678901; chat over the last four days, 3 unread
//                     Expenses: Per paid 300.00 "Ved" among all four; Ingrid paid 100.00
//                     "Mat" among the user, Per and herself (the user took the leftover øre)
//   "Middagsklubben"  id 302, photo 402; Lars Johansen is admin; the user and Ingrid; chat
//                     over the last two days, 2 unread. Everybody is done and the settlement
//                     has started: Lars paid 900.00 "Middag" and Ingrid 150.00 "Vin", each
//                     among all three, so the user owes Lars 350.00 (row 7001) and Ingrid
//                     owes Lars 200.00 (row 7002)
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
        // A deleted profile that still had a share here: nameless and numberless.
        bool forgotten = false;
    };
    struct Message {
        std::string participantId;
        std::string senderNumber;
        std::string text;
        std::time_t at = 0;
        std::set<std::string> readBy;  // mobile numbers
    };
    // One participant's share of an expense, in øre; only active shares are kept.
    struct Share {
        std::string participantId;
        int64_t oere = 0;
        std::string mappingId;  // "p2pGrpExpnsUserMappingId"
    };
    struct Expense {
        std::string expenseId;
        std::string payerId;
        std::string name;
        int64_t oere = 0;
        int64_t mode = 100;
        std::vector<Share> shares;
        std::vector<std::string> burden;  // who took a leftover øre of an equal split
    };
    // Who owes whom once the expenses are done; the id is given when the settlement starts.
    struct Transfer {
        std::string settlementId;
        std::string fromId;
        std::string toId;
        int64_t oere = 0;
    };
    // What has been paid or requested for a settlement row ("status" 1 to 9).
    struct TransferState {
        std::string sendId;     // digits of the payment's id
        std::string requestId;  // digits of the request's id
        int64_t status = 0;
    };
    using TransferLookup = std::function<TransferState(const std::string& settlementId)>;
    // Whether a payment has settled the row (the routes ask the payments).
    using RowSettled = std::function<bool(const std::string& settlementId)>;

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
        std::vector<Expense> expenses;
        // The burden tally: leftover øre each participant has absorbed, kept from the
        // corrections the app sends (checked against the expenses' shares).
        std::map<std::string, int64_t> burden;
        bool settlementStarted = false;
        std::vector<Transfer> settlement;  // fixed when the settlement starts
        // The transfers the balances last came to: the exact search costs up to 2^n steps,
        // so it runs again only when a change moves a balance, not on every read.
        struct Worked {
            std::vector<std::pair<std::string, int64_t>> balances;
            std::vector<Transfer> transfers;
        };
        mutable std::optional<Worked> worked;
    };

    // Refusals of the group calls.
    static constexpr int kNotMember = 8008;    // the caller is not (or no longer) in the group
    static constexpr int kNotAdmin = 8009;     // only the group's admin may do this
    static constexpr int kNoSuchGroup = 8010;  // unknown or deleted group
    static constexpr int kBadRequest = 8011;   // a member the call needs is missing or wrong
    static constexpr int kSettlementStarted = 8012;  // no expense changes once everybody is done
    static constexpr int kNotAllowed = 8013;   // the caller may not change this expense or row
    static constexpr int kOutOfBalance = 8014; // shares or burden corrections do not add up
    static constexpr int kNoSuchExpense = 8015;
    // A payment or request naming a settlement row that is not the row's payer paying its
    // receiver (or its receiver, or the group's admin for them, asking its payer) its amount.
    static constexpr int kNotTheRow = 8016;
    static constexpr int kRowSettled = 8018;   // the row is paid, or a request for it waits
    static constexpr int kHoldsShare = 8019;   // the member has a share that is not settled yet
    // An expense above what one payment carries (999 999.99 kroner), or one that would leave a
    // member owing or owed more than that: its settlement row could never be paid.
    static constexpr int kAboveCeiling = 6001;

    // The most people a group holds: its admin and 19 more.
    static constexpr size_t kMaxMembers = 20;

    // Encrypts a mobile number for the caller's answer.
    using Encrypt = std::function<std::string(const std::string&)>;
    // Finds a registered person by profile id.
    using PersonByProfile = std::function<std::optional<Person>(const std::string& profileId)>;

    explicit GroupLedger(Person user = {"1000", "Kari", "Nordmann", "91234567"});
    void setUser(const Person& user);
    // Finds a registered person by mobile number: a group's creator is its admin by their own
    // profile and name. Set before the service starts.
    using PersonByNumber = std::function<std::optional<Person>(const std::string& mobileNumber)>;
    void setPersonByNumber(PersonByNumber lookup) { personByNumber_ = std::move(lookup); }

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
                     const std::vector<std::string>& removedParticipantIds, const PersonByProfile& lookup,
                     const RowSettled& rowSettled = {});
    // A group whose members still hold unsettled shares is not deleted (kHoldsShare): its
    // debts would go with it.
    Answer deleteGroup(const std::string& me, const std::string& groupId, const RowSettled& rowSettled = {});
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

    // --- expenses (service/world/GroupExpenses.cpp). Add, edit and remove take the app's body.
    Answer addExpense(const std::string& me, const plat::Json& body);
    Answer editExpense(const std::string& me, const plat::Json& body);
    Answer removeExpense(const std::string& me, const plat::Json& body);
    Answer expenseDistribution(const std::string& me, const std::string& groupId, const std::string& expenseId) const;
    Answer expensesOf(const std::string& me, const std::string& groupId, const std::string& participantId) const;
    Answer groupBurden(const std::string& me, const std::string& groupId) const;
    Answer settlementList(const std::string& me, const std::string& groupId, const TransferLookup& lookup) const;
    // A settlement row with the numbers of its people, as the payments and requests that name
    // it are checked against.
    struct SettlementRow {
        std::string settlementId;
        std::string groupId;
        std::string payerNumber;
        std::string receiverNumber;
        std::string adminNumber;
        int64_t oere = 0;
    };
    // The row of a started settlement, for a member of its group; none for anyone else.
    std::optional<SettlementRow> settlementRow(const std::string& settlementId, const std::string& mobileNumber) const;
    // Who pays whom so that every balance (participant id, øre; they add up to zero) ends at
    // exactly zero, in as few transfers as there can be: the balances are split into as many
    // groups netting to zero as possible, each settled within itself. Exact up to kMaxMembers
    // balances; beyond that (no group holds so many) one group.
    static std::vector<Transfer> fewestTransfers(const std::vector<std::pair<std::string, int64_t>>& balances);

    // A deleted profile leaves every group. A member without a share goes as if removed; one
    // whose share is not settled stays forgotten (nameless, numberless and done), so that the
    // group still adds up, and a settlement row with them is owed no more (nobody can pay it);
    // their chat messages go. The admin's role passes to the first member left; a group with
    // nobody left is deleted.
    void forgetPerson(const std::string& mobileNumber, const RowSettled& rowSettled = {});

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
    void addDemoExpenses();
    // Expense counts and, once everybody is done, the settlement with its ids.
    void refreshLocked(Group& group);
    // Worked out again only when the group's balances changed since the last time.
    static std::vector<Transfer> transfersLocked(const Group& group);
    // The participant pays or shares in an expense, or takes part in a settlement row, that is
    // not settled yet.
    static bool holdsShareLocked(const Group& group, const std::string& participantId, const RowSettled& rowSettled);
    Answer changeExpense(const std::string& me, const plat::Json& body, int kind);
    std::string nextParticipantId();

    mutable std::mutex mutex_;
    Person user_;
    PersonByNumber personByNumber_;
    std::vector<Group> groups_;
    std::set<std::string> deleted_;
    int64_t nextGroup_ = 303;
    int64_t nextParticipant_ = 3100;
    int64_t nextPhoto_ = 403;
    int64_t nextExpense_ = 5001;
    int64_t nextMapping_ = 6001;
    int64_t nextSettlement_ = 7001;
};

}  // namespace tovan::service
