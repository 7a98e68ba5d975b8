/*
 * Keeps the demo groups in memory and answers calls on them with a code and JSON members. The
 * calls made on behalf of a person identify them by mobile number, find the group in groups_,
 * check membership and, where needed, the admin role, and only then read or change it. One plain
 * mutex guards the groups, the deleted ids and the id counters. It is not recursive, so a method
 * that holds it must use the helpers ending in Locked, which take no lock, and must not call
 * another public method. Refusals return before the ledger is changed.
 */
#include "service/world/GroupLedger.h"

#include <algorithm>
#include <chrono>

#include "platform/base/Device.h"
#include "platform/base/Formatters.h"

namespace tovan::service {

namespace {

// In seconds (86,400), so that it can be subtracted directly from a std::time_t.
constexpr std::time_t kDay = 24 * 60 * 60;

// The service's time stamps, in the service's own time zone (its process's), as all its times.
std::string stampAt(std::time_t at) {
    // A std::time_t counts whole seconds here, so the millisecond part comes out as 000.
    return plat::DateFormatter("en_US", "yyyy-MM-dd HH:mm:ss.SSS", plat::Device::processTimeZone())
        .format(std::chrono::system_clock::from_time_t(at));
}

// The answers carry booleans as the strings "true" and "false", not as JSON booleans.
std::string flag(bool value) { return value ? "true" : "false"; }

// An empty text counts as blank too, because the search then finds nothing. Only space, tab,
// carriage return and line feed are skipped, so a text made of other Unicode spaces is not blank.
bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// The order matters: the demo groups copy user_ into their participants and chat, and
// addDemoGroups assigns the whole of groups_, which would discard anything put there before it.
GroupLedger::GroupLedger(Person user) : user_(std::move(user)) {
    addDemoGroups();
    addDemoExpenses();
}

// Replaces the user in the groups as well, since participants hold copies of a person and the chat
// refers to people by number. Participant ids, roles and done flags stay as they are.
void GroupLedger::setUser(const Person& user) {
    std::lock_guard lock(mutex_);
    for (auto& g : groups_) {
        for (auto& p : g.participants)
            if (p.person.mobileNumber == user_.mobileNumber) p.person = user;
        for (auto& m : g.chat) {
            if (m.senderNumber == user_.mobileNumber) m.senderNumber = user.mobileNumber;
            // Elements of a set cannot be changed in place, so the old number is taken out and the
            // new one put in, only where the old one was present. Unread messages therefore stay
            // unread.
            if (m.readBy.erase(user_.mobileNumber) > 0) m.readBy.insert(user.mobileNumber);
        }
    }
    // Must come last: the loops above recognise the user by the old number in user_.
    user_ = user;
}

// Takes no lock, so the caller must hold mutex_. The counter starts at 3100, above the fixed ids
// of the demo participants (3011 to 3023), so the two do not collide.
std::string GroupLedger::nextParticipantId() { return std::to_string(nextParticipant_++); }

void GroupLedger::addDemoGroups() {
    // One reading of the clock serves both groups, so the distances between the demo times are
    // exact.
    const std::time_t now = std::time(nullptr);
    const Person per{"2001", "Per", "Olsen", "41234567"};
    const Person ingrid{"2002", "Ingrid", "Hansen", "92345678"};
    const Person lars{"2003", "Lars", "Johansen", "93456789"};
    // A person without a profile has the id "0" and no names; the number alone identifies them.
    const Person sofie{"0", "", "", "45678901"};

    auto message = [](const Participant& from, const std::string& text, std::time_t at, bool readByUser,
                      const std::string& userNumber) {
        // The sender is a reader from the start, so nobody's own message counts as unread for
        // them.
        Message m{from.participantId, from.person.mobileNumber, text, at, {from.person.mobileNumber}};
        if (readByUser) m.readBy.insert(userNumber);
        return m;
    };

    Group cabin;
    cabin.groupId = "301";
    cabin.name = "Hytteturen";
    cabin.photoId = "401";
    cabin.createdAt = now - 10 * kDay;
    cabin.imageAt = cabin.createdAt;
    // The values after the person are registered, isAdmin, hasSettled and expenseCount, in the
    // order the struct declares them.
    cabin.participants = {{"3011", user_, true, true, false, 0},
                          {"3012", per, true, false, false, 0},
                          {"3013", ingrid, true, false, false, 0},
                          {"3014", sofie, false, false, false, 0}};
    const auto& me = cabin.participants[0];
    // Listed oldest first, as chatPage and the use of back() for the latest message rely on. The
    // user has read the first and sent the second, which leaves three of the five unread.
    cabin.chat = {message(cabin.participants[1], "Hvem tar med ved?", now - 4 * kDay, true, user_.mobileNumber),
                  message(me, "Jeg tar med ved.", now - 3 * kDay, true, user_.mobileNumber),
                  message(cabin.participants[2], "Skal vi dra fredag?", now - 2 * kDay, false, user_.mobileNumber),
                  message(cabin.participants[1], "Fredag passer bra.", now - kDay, false, user_.mobileNumber),
                  message(cabin.participants[1], "Jeg kjører.", now - 2 * 60 * 60, false, user_.mobileNumber)};
    cabin.lastRefresh = cabin.chat.back().at;

    Group dinner;
    dinner.groupId = "302";
    dinner.name = "Middagsklubben";
    dinner.photoId = "402";
    dinner.createdAt = now - 20 * kDay;
    dinner.imageAt = dinner.createdAt;
    dinner.participants = {{"3021", lars, true, true, false, 0},
                           {"3022", user_, true, false, false, 0},
                           {"3023", ingrid, true, false, false, 0}};
    dinner.chat = {message(dinner.participants[0], "Middag hos meg torsdag?", now - kDay - 60 * 60, false, user_.mobileNumber),
                   message(dinner.participants[2], "Jeg kommer!", now - 3 * 60 * 60, false, user_.mobileNumber)};
    dinner.lastRefresh = dinner.chat.back().at;

    groups_ = {std::move(cabin), std::move(dinner)};
}

// The pointer leads into groups_, so it holds only while mutex_ is held and until a group is added
// or erased.
GroupLedger::Group* GroupLedger::findLocked(const std::string& groupId) {
    auto it = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.groupId == groupId; });
    return it == groups_.end() ? nullptr : &*it;
}

const GroupLedger::Group* GroupLedger::findLocked(const std::string& groupId) const {
    auto it = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.groupId == groupId; });
    return it == groups_.end() ? nullptr : &*it;
}

// Membership is decided by mobile number, not by profile id, so people without a profile are found
// as well. The pointer is lost when the participants vector is changed.
const GroupLedger::Participant* GroupLedger::memberLocked(const Group& group, const std::string& number) {
    for (const auto& p : group.participants)
        if (p.person.mobileNumber == number) return &p;
    return nullptr;
}

// Describes the group as seen by one person: the unread count depends on whose number is passed
// in. Counts go out as strings.
plat::Json GroupLedger::groupJsonLocked(const Group& group, const std::string& me) const {
    int64_t unread = 0;
    for (const auto& m : group.chat)
        if (!m.readBy.count(me)) ++unread;
    // Counts people, not expenses: someone with three expenses adds one to the figure.
    const auto adders = std::count_if(group.participants.begin(), group.participants.end(),
                                      [](const Participant& p) { return p.expenseCount > 0; });
    plat::Json out = {{"groupName", group.name},
                      {"groupImg", nullptr},
                      {"groupId", group.groupId},
                      {"photoId", group.photoId},
                      {"unreadMessagesCountInGroup", std::to_string(unread)},
                      {"participantCount", std::to_string(group.participants.size())},
                      {"participantAddedExpenseCount", std::to_string(adders)},
                      {"responseCreationDate", stampAt(group.createdAt)},
                      {"lastRefreshTimeStamp", stampAt(group.lastRefresh)},
                      {"hasSettlementStarted", flag(group.settlementStarted)}};
    // A group without a photo ("0") gets no image date at all, although imageAt is set when a
    // group is created.
    if (group.photoId != "0") out["imageRefreshTimeStamp"] = stampAt(group.imageAt);
    return out;
}

plat::Json GroupLedger::participantJson(const Group& group, const Participant& p, const std::string& me,
                                        const Encrypt& encrypt) {
    // A forgotten participant has no number left, so an empty string goes out instead of the
    // result of encrypting one.
    const std::string number = p.forgotten ? std::string() : encrypt(p.person.mobileNumber);
    // The number goes into one of the two fields, chosen by whether the person is registered, and
    // the other stays empty. For a forgotten participant both are empty.
    return {{"mobileNumber", p.registered ? number : std::string()},
            {"unregisteredMobileNumber", p.registered ? std::string() : number},
            {"userFirstNaam", p.person.firstName},
            {"userLastNaam", p.person.lastName},
            {"isAdmin", flag(p.isAdmin)},
            {"hasParicipatedInExpense", flag(p.expenseCount > 0)},
            {"isLoggedInUser", flag(p.person.mobileNumber == me)},
            {"hasSettled", flag(p.hasSettled)},
            {"totalExpenseCount", std::to_string(p.expenseCount)},
            {"prflPhotoId", "0"},
            {"splitBillParticipantId", p.participantId},
            {"groupId", group.groupId}};
}

// Pages through the caller's groups, latest activity first, from start up to but not including
// end. The unread total covers all of the caller's groups, not just the page: with the demo data
// untouched, the range 0 to 1 returns one group but a total of 5 (3 + 2).
GroupLedger::Answer GroupLedger::groupList(const std::string& me, int64_t start, int64_t end) const {
    std::lock_guard lock(mutex_);
    std::vector<const Group*> mine;
    int64_t unread = 0;
    for (const auto& g : groups_) {
        if (!memberLocked(g, me)) continue;
        // Pointers avoid copying whole groups for the sort; they stay valid because the lock is
        // held until the answer is built.
        mine.push_back(&g);
        for (const auto& m : g.chat)
            if (!m.readBy.count(me)) ++unread;
    }
    // Groups with the same time keep their order in groups_, so that pages fetched one after
    // another agree.
    std::stable_sort(mine.begin(), mine.end(), [](const Group* a, const Group* b) { return a->lastRefresh > b->lastRefresh; });
    plat::Json page = plat::Json::array();
    // A negative start counts as 0 and an end past the last group is cut off. A start beyond the
    // list gives an empty page, not an error.
    for (int64_t i = std::max<int64_t>(start, 0); i < end && i < static_cast<int64_t>(mine.size()); ++i)
        page.push_back(groupJsonLocked(*mine[static_cast<size_t>(i)], me));
    return {9000, {{"totalUnreadCount", std::to_string(unread)}, {"groupList", page}}};
}

// Checks the input first and takes the lock only to build the group, so a refusal uses up no
// group, photo or participant id. The caller becomes the first participant and the admin.
GroupLedger::Answer GroupLedger::createGroup(const std::string& me, const std::string& name, bool withPhoto,
                                             const std::vector<std::string>& profileIds,
                                             const std::vector<std::string>& numbers, const PersonByProfile& lookup,
                                             const Encrypt& encrypt) {
    if (isBlank(name)) return {kBadRequest};
    std::vector<Person> people;
    for (const auto& id : profileIds) {
        auto person = lookup(id);
        // One unknown profile refuses the whole group; nobody is left out silently.
        if (!person) return {kBadRequest};
        people.push_back(*person);
    }
    // Counts the people the group would really have, caller included, by the same rule that add
    // applies below: duplicates and empty numbers do not count. A caller with profiles A and B and
    // the numbers of B and C makes 4. Twenty pass, twenty-one are refused.
    std::set<std::string> distinct{me};
    for (const auto& person : people) distinct.insert(person.mobileNumber);
    for (const auto& number : numbers) distinct.insert(number);
    distinct.erase("");
    if (distinct.size() > kMaxMembers) return {kBadRequest};
    // Looked up before the lock: the lookup takes the person-to-person ledger's.
    const std::optional<Person> creator = personByNumber_ ? personByNumber_(me) : std::nullopt;
    std::lock_guard lock(mutex_);
    const std::time_t now = std::time(nullptr);
    Group g;
    g.groupId = std::to_string(nextGroup_++);
    g.name = name;
    g.photoId = withPhoto ? std::to_string(nextPhoto_++) : "0";
    g.createdAt = g.lastRefresh = g.imageAt = now;
    // Three sources in turn: the person found by number, the ledger's own user if the number is
    // theirs, and otherwise a nameless person without a profile.
    const Person self = creator ? *creator : me == user_.mobileNumber ? user_ : Person{"0", "", "", me};
    g.participants.push_back({nextParticipantId(), self, true, true, false, 0});
    auto add = [&](const Person& person, bool registered) {
        // Looks in the group as built so far, so the caller and anyone already added are skipped.
        if (person.mobileNumber.empty() || memberLocked(g, person.mobileNumber)) return;
        g.participants.push_back({nextParticipantId(), person, registered, false, false, 0});
    };
    // Profiles go before bare numbers: someone named both ways is then kept as registered, with
    // their name.
    for (const auto& person : people) add(person, true);
    for (const auto& number : numbers) add(Person{"0", "", "", number}, false);
    // The answer is built before the group is moved into groups_, since g has no usable content
    // after that.
    plat::Json dto = groupJsonLocked(g, me);
    plat::Json list = plat::Json::array();
    for (const auto& p : g.participants) list.push_back(participantJson(g, p, me, encrypt));
    dto["splitBillGroupParticipantViewDTOLst"] = list;
    groups_.push_back(std::move(g));
    return {9000, {{"splitBillGroupViewDTO", dto}}};
}

// Renames the group, gives it a new photo, and removes and adds members in one step. Everything is
// worked out on copies first, then applied.
GroupLedger::Answer GroupLedger::editGroup(const std::string& me, const std::string& groupId,
                                           const std::optional<std::string>& name, bool withPhoto,
                                           const std::vector<std::string>& profileIds,
                                           const std::vector<std::string>& numbers,
                                           const std::vector<std::string>& removedParticipantIds,
                                           const PersonByProfile& lookup, const RowSettled& rowSettled) {
    // Profiles are resolved before the lock and before the group is looked up, so an unknown
    // profile gives kBadRequest even when the group does not exist.
    std::vector<Person> people;
    for (const auto& id : profileIds) {
        auto person = lookup(id);
        if (!person) return {kBadRequest};
        people.push_back(*person);
    }
    std::lock_guard lock(mutex_);
    Group* g = findLocked(groupId);
    if (!g) return {kNoSuchGroup};
    const Participant* caller = memberLocked(*g, me);
    if (!caller) return {kNotMember};
    if (!caller->isAdmin) return {kNotAdmin};
    if (name && isBlank(*name)) return {kBadRequest};
    // The whole change is checked before any of it is made: a refused edit changes nothing.
    std::vector<Participant> staying = g->participants;
    std::vector<std::string> leaving;
    for (const auto& id : removedParticipantIds) {
        // Searches the copy that shrinks as members go, so an id listed twice is simply not found
        // the second time. Unknown ids are skipped without an error.
        auto it = std::find_if(staying.begin(), staying.end(), [&](const Participant& p) { return p.participantId == id; });
        // The admin stays: a group always has one.
        if (it == staying.end() || it->isAdmin) continue;
        // A member leaving with an unsettled share would leave the settlement out of balance.
        if (holdsShareLocked(*g, id, rowSettled)) return {kHoldsShare};
        // The number is saved before the erase, which invalidates the iterator.
        leaving.push_back(it->person.mobileNumber);
        staying.erase(it);
    }
    std::vector<std::pair<Person, bool>> joining;
    // Compares with those who stay, not with the current members. Someone removed and named again
    // in the same call therefore joins anew, with a new participant id and no admin role.
    auto add = [&](const Person& person, bool registered) {
        const auto& number = person.mobileNumber;
        if (number.empty() ||
            std::any_of(staying.begin(), staying.end(), [&](const Participant& p) { return p.person.mobileNumber == number; }) ||
            std::any_of(joining.begin(), joining.end(), [&](const auto& j) { return j.first.mobileNumber == number; }))
            return;
        joining.emplace_back(person, registered);
    };
    for (const auto& person : people) add(person, true);
    for (const auto& number : numbers) add(Person{"0", "", "", number}, false);
    // The limit applies to the result: from 20 members, removing 2 and adding 2 is accepted, while
    // adding 3 would make 21 and is refused.
    if (staying.size() + joining.size() > kMaxMembers) return {kBadRequest};

    // From here on nothing is refused, so the changes can go straight into the group.
    const std::time_t now = std::time(nullptr);
    if (name) g->name = *name;
    if (withPhoto) {
        g->photoId = std::to_string(nextPhoto_++);
        g->imageAt = now;
    }
    // This replaces the participants that caller points into, so caller must not be used after it.
    g->participants = std::move(staying);
    // Those who leave are recorded before those who join are struck off, so a person who does both
    // ends up as a member and not as a former one.
    for (const auto& number : leaving) g->formerMembers.insert(number);
    for (const auto& [person, registered] : joining) {
        g->formerMembers.erase(person.mobileNumber);
        g->participants.push_back({nextParticipantId(), person, registered, false, false, 0});
    }
    // An edit counts as activity and moves the group up in groupList.
    g->lastRefresh = now;
    plat::Json dto = {{"photoId", g->photoId}, {"groupName", g->name}};
    if (g->photoId != "0") dto["imageRefreshTimeStamp"] = stampAt(g->imageAt);
    return {9000, {{"splitBillGroupViewDTO", dto}}};
}

GroupLedger::Answer GroupLedger::deleteGroup(const std::string& me, const std::string& groupId,
                                             const RowSettled& rowSettled) {
    std::lock_guard lock(mutex_);
    Group* g = findLocked(groupId);
    if (!g) return {kNoSuchGroup};
    const Participant* caller = memberLocked(*g, me);
    if (!caller) return {kNotMember};
    if (!caller->isAdmin) return {kNotAdmin};
    // The same rule as removing one member: what is owed in the group stays until it is paid.
    if (std::any_of(g->participants.begin(), g->participants.end(),
                    [&](const Participant& p) { return holdsShareLocked(*g, p.participantId, rowSettled); }))
        return {kHoldsShare};
    // The id is remembered so that participants and chatPage can answer with an empty list for a
    // deleted group, and kNoSuchGroup for one that never existed.
    deleted_.insert(groupId);
    // The erase needs an iterator, so the pointer is turned into its position in the vector.
    // Afterwards g no longer points to this group.
    groups_.erase(groups_.begin() + (g - groups_.data()));
    return {};
}

// The caller's standing decides what they see: members get the full list, former members only the
// admin, and others are refused.
GroupLedger::Answer GroupLedger::participants(const std::string& me, const std::string& groupId,
                                              const Encrypt& encrypt) const {
    std::lock_guard lock(mutex_);
    const Group* g = findLocked(groupId);
    // A deleted group has nobody left in it.
    if (!g) return deleted_.count(groupId) ? Answer{9000, {{"participantList", plat::Json::array()}}} : Answer{kNoSuchGroup};
    plat::Json list = plat::Json::array();
    if (memberLocked(*g, me)) {
        for (const auto& p : g->participants) list.push_back(participantJson(*g, p, me, encrypt));
    } else if (g->formerMembers.count(me)) {
        // Someone who was removed learns that, and who removed them, but nothing else.
        for (const auto& p : g->participants)
            if (p.isAdmin) list.push_back(participantJson(*g, p, me, encrypt));
    } else {
        return {kNotMember};
    }
    return {9000, {{"participantList", list}}};
}

// Not const, because reading a page changes the read marks. Messages outside the requested range
// stay unread.
GroupLedger::Answer GroupLedger::chatPage(const std::string& me, const std::string& groupId, int64_t start,
                                          int64_t end, const Encrypt& encrypt) {
    std::lock_guard lock(mutex_);
    Group* g = findLocked(groupId);
    if (!g) return deleted_.count(groupId) ? Answer{9000, {{"groupChatList", plat::Json::array()}}} : Answer{kNoSuchGroup};
    if (!memberLocked(*g, me)) return {kNotMember};
    plat::Json page = plat::Json::array();
    const auto count = static_cast<int64_t>(g->chat.size());
    for (int64_t i = std::max<int64_t>(start, 0); i < end && i < count; ++i) {
        // The chat is stored oldest first and paged newest first, so positions count from the end:
        // with 5 messages, the range 0 to 2 gives indexes 4 and 3.
        Message& m = g->chat[static_cast<size_t>(count - 1 - i)];
        m.readBy.insert(me);
        page.push_back({{"message", m.text},
                        {"createdDate", stampAt(m.at)},
                        {"participantId", m.participantId},
                        {"participantMobileNumber", encrypt(m.senderNumber)}});
    }
    return {9000, {{"groupChatList", page}}};
}

// Stores the text as given, without trimming it, and moves the group up in groupList.
GroupLedger::Answer GroupLedger::sendMessage(const std::string& me, const std::string& groupId, const std::string& text) {
    std::lock_guard lock(mutex_);
    Group* g = findLocked(groupId);
    // Here a deleted group answers kNotMember, whereas chatPage gives an empty list for it.
    if (!g) return {deleted_.count(groupId) ? kNotMember : kNoSuchGroup};
    const Participant* caller = memberLocked(*g, me);
    if (!caller) return {kNotMember};
    if (isBlank(text)) return {kBadRequest};
    // The sender is put among the readers at once, so their own message is not unread for them.
    g->chat.push_back({caller->participantId, me, text, std::time(nullptr), {me}});
    g->lastRefresh = g->chat.back().at;
    return {};
}

// Checks that the group exists and the caller belongs to it, then answers with an empty array
// under the given name. It reads none of the group's expenses or settlement.
GroupLedger::Answer GroupLedger::memberList(const std::string& me, const std::string& groupId, const char* listName) {
    std::lock_guard lock(mutex_);
    const Group* g = findLocked(groupId);
    if (!g) return {kNoSuchGroup};
    if (!memberLocked(*g, me)) return {kNotMember};
    return {9000, {{listName, plat::Json::array()}}};
}

// Sets the done flag of one participant or of all. After the settlement has started, a call for
// everybody succeeds without changing anything, and taking a flag back is refused.
GroupLedger::Answer GroupLedger::markAsSettled(const std::string& me, const std::string& groupId,
                                               const std::string& participantId, bool done, bool everybody) {
    std::lock_guard lock(mutex_);
    Group* g = findLocked(groupId);
    if (!g) return {kNoSuchGroup};
    const Participant* caller = memberLocked(*g, me);
    if (!caller) return {kNotMember};
    // Naming one's own participant id is the same as leaving it empty, so a member who is not the
    // admin may do either.
    const bool forOthers = everybody || (!participantId.empty() && participantId != caller->participantId);
    if (forOthers && !caller->isAdmin) return {kNotAdmin};
    const std::string target = participantId.empty() ? caller->participantId : participantId;
    // Once the settlement has started nobody takes back their declaration.
    if (g->settlementStarted && (everybody || !done)) return {everybody ? 9000 : kSettlementStarted};
    // Stays false when the id belongs to nobody in the group, which gives kBadRequest. With
    // everybody set it becomes true, since the caller is a participant.
    bool found = false;
    for (auto& p : g->participants) {
        if (everybody || p.participantId == target) {
            // With everybody set, done is ignored: all flags become true, so this form cannot
            // clear them.
            p.hasSettled = everybody ? true : done;
            found = true;
        }
    }
    // Needed after a change of flags, because the last one set may be what starts the settlement.
    if (found) refreshLocked(*g);
    return {found ? 9000 : kBadRequest};
}

void GroupLedger::forgetPerson(const std::string& mobileNumber, const RowSettled& rowSettled) {
    std::lock_guard lock(mutex_);
    // Forgotten participants have an empty number, so going on with an empty one would match them.
    if (mobileNumber.empty()) return;
    // The loop has no step of its own: erasing a group yields the next one, and the other paths
    // advance by hand.
    for (auto g = groups_.begin(); g != groups_.end();) {
        // The chat, read marks and former members are cleared before membership is checked, so
        // groups the person has already left lose these traces too.
        std::erase_if(g->chat, [&](const Message& m) { return m.senderNumber == mobileNumber; });
        for (auto& m : g->chat) m.readBy.erase(mobileNumber);
        g->formerMembers.erase(mobileNumber);
        auto p = std::find_if(g->participants.begin(), g->participants.end(),
                              [&](const Participant& q) { return q.person.mobileNumber == mobileNumber; });
        if (p == g->participants.end()) {
            ++g;
            continue;
        }
        // Read now, because the branches below either clear the flag or erase the participant.
        const bool wasAdmin = p->isAdmin;
        if (holdsShareLocked(*g, p->participantId, rowSettled)) {
            // The entry stays under its participant id, which expenses and settlement rows refer
            // to, while everything that identifies the person goes. It counts as done so that the
            // others need not wait for someone who cannot answer.
            p->person = Person{"0", "", "", ""};
            p->registered = false;
            p->forgotten = true;
            p->isAdmin = false;
            p->hasSettled = true;
        } else {
            g->participants.erase(p);
        }
        // The first participant in list order who is not forgotten, so the longest-standing one.
        // If admin A leaves a group of A, a forgotten B and C, the role goes to C.
        auto heir = std::find_if(g->participants.begin(), g->participants.end(),
                                 [](const Participant& q) { return !q.forgotten; });
        // Also reached when participants remain but all of them are forgotten: nobody could open
        // the group any more.
        if (heir == g->participants.end()) {
            deleted_.insert(g->groupId);
            g = groups_.erase(g);
            continue;
        }
        if (wasAdmin) heir->isAdmin = true;
        // The person who left may have been the last one not done, so the group's state is worked
        // out again.
        refreshLocked(*g);
        ++g;
    }
}

// The same count as the total in groupList, and like it limited to groups the number still belongs
// to. Someone who is in no group gets 0.
int64_t GroupLedger::unreadCount(const std::string& mobileNumber) const {
    std::lock_guard lock(mutex_);
    int64_t unread = 0;
    for (const auto& g : groups_) {
        if (!memberLocked(g, mobileNumber)) continue;
        for (const auto& m : g.chat)
            if (!m.readBy.count(mobileNumber)) ++unread;
    }
    return unread;
}

// Returns a copy made under the lock, so the caller can read it freely; later changes to the
// ledger do not show in it, and changes to it do not reach the ledger.
std::optional<GroupLedger::Group> GroupLedger::group(const std::string& groupId) const {
    std::lock_guard lock(mutex_);
    const Group* g = findLocked(groupId);
    return g ? std::optional<Group>(*g) : std::nullopt;
}

}  // namespace tovan::service
