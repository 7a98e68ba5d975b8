/*
 * Keeps a ledger of people and of the messages (type 100), transfers (200) and money requests
 * (300) between their mobile numbers, filled with demo data at construction. A request starts at
 * status 5 and moves to 6 when paid, 7 when rejected or 9 when a party is forgotten; a transfer
 * gets 3, or 1 when its receiver has no profile, which is written as profile id 0. mutex_ guards
 * people and entries, and the methods ending in Locked expect it to be held already. New entries
 * go at the end, so readers walk backwards to get the newest first.
 */
#include "service/world/P2PLedger.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>
#include <set>
#include <string_view>

#include "platform/base/Device.h"
#include "platform/base/Formatters.h"
#include "platform/base/TextFolding.h"
#include "service/world/detail/Amounts.h"

namespace tovan::service {

namespace {

// The service's time stamp form, in the service's own time zone (its process's): the stamps
// carry no zone, and the app reads them in its own, as every time the operator sends.
std::string timeStampAt(std::time_t at) {
    return plat::DateFormatter("en_US", "dd.MM.yyyy hh:mm:ss a", plat::Device::processTimeZone())
        .format(std::chrono::system_clock::from_time_t(at));
}

std::string timeStampNow() { return timeStampAt(std::time(nullptr)); }

struct DemoPerson {
    const char* firstName;
    const char* lastName;
};

// addDemoHistory derives a person's number, profile id and exchanges from the index in this table,
// so inserting or reordering rows gives the people after that point other numbers and histories.
constexpr DemoPerson kDemoPeople[P2PLedger::kDemoHistoryPeople] = {
    {"Øystein", "Haugen"}, {"Åse", "Lien"},      {"Bjørn", "Dahl"},     {"Marte", "Solberg"}, {"Jonas", "Bakke"},
    {"Hanne", "Strand"},   {"Emil", "Nilsen"},   {"Nora", "Lunde"},     {"Henrik", "Moen"},   {"Ida", "Eide"},
    {"Magnus", "Holm"},    {"Thea", "Ruud"},     {"Sander", "Vik"},     {"Emma", "Aas"},      {"Tobias", "Hagen"},
    {"Sara", "Lie"},       {"Mathias", "Berge"}, {"Julie", "Dale"},     {"Kristian", "Sæther"}, {"Maja", "Tangen"},
    {"Even", "Fjeld"},     {"Tiril", "Myhre"},   {"Ole", "Brekke"},     {"Live", "Nygård"},   {"Sindre", "Rønning"},
    {"Frida", "Kvam"},     {"Aksel", "Foss"},    {"Vilde", "Aune"},     {"Håkon", "Lund"},    {"Eirik", "Sandvik"}};

// The pending request of that id that money from one number to another, of the amount in
// øre, pays (entries_ of either constness); null when it pays none.
template <typename Entries>
auto payableRequestIn(Entries& entries, const std::string& requestId, const std::string& from, const std::string& to,
                      int64_t ore) -> decltype(&entries.front()) {
    for (auto& e : entries) {
        if (e.id != requestId) continue;
        // The payer is the one who was asked, so the request's receiver must be the payment's
        // sender and the other way round. A stored amount that paymentOre cannot read yields no
        // value, which equals no number, so such a request is not payable.
        const bool payable = e.type == "300" && e.status == "5" && e.to == from && e.from == to &&
                             detail::paymentOre(e.amount, detail::AmountIn::Kroner) == ore;
        return payable ? &e : nullptr;
    }
    return nullptr;
}

// The party a forgotten profile's entries keep: no mobile number begins with it.
constexpr std::string_view kForgottenPrefix = "deleted:";

constexpr const char* kDemoMessages[] = {"Takk for i går!", "Middag på fredag?", "Kinobilletter", "Pizza",
                                         "Hytteturen",      "Bursdagsgave",      "Lunsj",         "Taxi hjem"};

}  // namespace

// This clock stamps madeAt, so the since values given to madeSince and receivedSince have to come
// from it too. The printed time stamps use std::time instead.
std::time_t P2PLedger::now() { return std::chrono::system_clock::to_time_t(plat::Device::currentDate()); }

// userNumber_ has to be set before addDemoHistory runs, because the history is written between
// that number and the demo people.
P2PLedger::P2PLedger(std::string userNumber) : startedAt_(now()), userNumber_(std::move(userNumber)) {
    people_ = {{"2001", "Per", "Olsen", "41234567", "12345678911", true},
               {"2002", "Ingrid", "Hansen", "92345678", "98765432106", false},
               {"2003", "Lars", "Johansen", "93456789", "15032078904", true},
               {"0", "Sofie", "Berg", "45678901", "", false}};
    addDemoHistory();
    // The user's account is the world's record; the ledger keeps none for registered persons.
    people_.push_back({kUserProfileId, "Kari", "Nordmann", userNumber_, "", true});
    // Added after the history, so it is the last entry and shows as the newest. It is pending and
    // addressed to the user, so it can be paid with sendMoney or turned down with rejectRequest
    // straight away.
    Entry request;
    request.id = "R1001";
    request.type = "300";
    request.from = "41234567";
    request.to = userNumber_;
    request.amount = "120.00";
    request.message = "Kino";
    request.status = "5";
    request.timeStamp = timeStampNow();
    request.unread = true;
    entries_.push_back(request);
}

// Builds people and exchanges from index arithmetic alone, so apart from the times, which count
// back from the present, each start gives the same history. It takes no lock, as it is called from
// the constructor before the object can be shared.
void P2PLedger::addDemoHistory() {
    const std::time_t now = std::time(nullptr);
    struct Dated {
        std::time_t at;
        Entry entry;
    };
    std::vector<Dated> history;
    for (int i = 0; i < kDemoHistoryPeople; ++i) {
        const std::string suffix = (i < 10 ? "0" : "") + std::to_string(i);
        // The two-digit suffix keeps the numbers eight digits long and distinct: person 0 gets
        // 48700000 and profile 2101, person 1 gets 98700001 and 2102. Person 23 is the one without
        // a profile, so that the waiting transfers have a case in the history.
        Person p{i == 23 ? "0" : std::to_string(2101 + i), kDemoPeople[i].firstName, kDemoPeople[i].lastName,
                 (i % 2 ? "98700" : "48700") + std::string("0") + suffix, "1503" + std::to_string(2000000 + i),
                 i % 3 == 0};
        people_.push_back(p);
        // Person i's latest exchange is about 6 hours older than person i-1's: 30 people over
        // seven and a half days; each has one to four exchanges, an hour or a day apart.
        const std::time_t latest = now - 3600 - static_cast<std::time_t>(i) * 6 * 3600;
        const int count = 1 + i % 4;
        // The exchanges lie 0, 1, 48 and 3 hours before the latest one for k = 0 to 3, so k = 2 is
        // the oldest and the entries are not made in time order.
        for (int k = 0; k < count; ++k) {
            Entry e;
            const bool fromUser = (i + k) % 2 == 0;
            e.from = fromUser ? userNumber_ : p.mobileNumber;
            e.to = fromUser ? p.mobileNumber : userNumber_;
            e.message = kDemoMessages[(i + k) % 8];
            // Spreads the three types over the people: i = 0, k = 0 gives 0, a message; i = 1, k =
            // 0 gives 3, a request; i = 2, k = 0 gives 6 % 5 = 1, a transfer.
            switch ((i * 3 + k) % 5) {
                case 0:
                    e.type = "100";
                    break;
                case 1:
                case 2:
                    e.type = "200";
                    e.amount = std::to_string(50 * (1 + (i + k) % 9)) + ".00";
                    e.fee = "0.00";
                    e.status = p.profileId == "0" ? "1" : "3";
                    break;
                default:
                    // A request: the newest exchange of every fourth person still waits.
                    e.type = "300";
                    e.amount = std::to_string(100 + 25 * ((i + k) % 6)) + ".00";
                    // Both conditions and the request type meet for persons 1, 13 and 21 only.
                    // Their indexes are odd, so the person is the sender and the user is the one
                    // asked. Other requests end as paid or rejected, by the parity of i + k.
                    e.status = k == 0 && i % 4 == 1 ? "5" : ((i + k) % 2 ? "6" : "7");
                    break;
            }
            // Money waiting for someone without a profile only goes one way: from the user.
            if (p.profileId == "0" && !fromUser) {
                std::swap(e.from, e.to);
                // requestMoney refuses to ask someone without a profile, so the history must not
                // hold such a request either; it becomes a message.
                if (e.type == "300") e.type = "100";
            }
            // What reached the user in the last two days is unread.
            const std::time_t at = latest - static_cast<std::time_t>(k) * (k % 2 ? 3600 : 86400);
            e.unread = e.to == userNumber_ && now - at < 2 * 86400;
            history.push_back({at, std::move(e)});
        }
    }
    // The readers take the order of entries_ as the order in time, so the history must be sorted
    // before it is appended. Equal times do occur: person 2's k = 2 and person 10's k = 0 both lie
    // 61 hours back, and the stable sort keeps them in the order they were made.
    std::stable_sort(history.begin(), history.end(), [](const Dated& a, const Dated& b) { return a.at < b.at; });
    int64_t id = 1101;  // below the ids of what happens later (2000 on)
    for (auto& d : history) {
        // Numbers follow the sorted order, whatever the type, so a higher number is never an older
        // exchange. The letter matches the ones sendMoney, requestMoney and sendMessage use.
        d.entry.id = (d.entry.type == "300" ? "R" : d.entry.type == "200" ? "T" : "M") + std::to_string(id++);
        d.entry.timeStamp = timeStampAt(d.at);
        entries_.push_back(std::move(d.entry));
    }
}

// An empty number leaves the user as is, names included. Entries refer to people by number and not
// by profile, so a new number has to be written into the user's old entries or their conversations
// would drop out of every lookup.
void P2PLedger::setUser(const std::string& firstName, const std::string& lastName, const std::string& mobileNumber) {
    std::lock_guard lock(mutex_);
    if (mobileNumber.empty()) return;
    for (auto& p : people_) {
        if (p.profileId != kUserProfileId) continue;
        p.firstName = firstName;
        p.lastName = lastName;
        p.mobileNumber = mobileNumber;
    }
    if (mobileNumber == userNumber_) return;
    for (auto& e : entries_) {
        if (e.from == userNumber_) e.from = mobileNumber;
        if (e.to == userNumber_) e.to = mobileNumber;
    }
    // Must come after the loop, which still compares with the old number.
    userNumber_ = mobileNumber;
}

// The whole text must be one positive decimal number below kFirstNewProfile. Empty text, trailing
// characters as in 2001x, a value too large for 64 bits, and the 0 of someone without a profile
// all give false.
bool P2PLedger::isDemoProfile(const std::string& profileId) {
    int64_t id = 0;
    const auto [end, error] = std::from_chars(profileId.data(), profileId.data() + profileId.size(), id);
    return error == std::errc() && end == profileId.data() + profileId.size() && id > 0 && id < kFirstNewProfile;
}

std::vector<P2PLedger::Person> P2PLedger::people() const {
    std::lock_guard lock(mutex_);
    return people_;
}

// Takes no lock itself, so that methods already holding mutex_ can use it; others call
// personByNumber. The first person with the number wins, and the result is a copy that stays valid
// after the lock is released.
std::optional<P2PLedger::Person> P2PLedger::personLocked(const std::string& mobileNumber) const {
    for (const auto& p : people_) {
        if (p.mobileNumber == mobileNumber) return p;
    }
    return std::nullopt;
}

std::optional<P2PLedger::Person> P2PLedger::personByNumber(const std::string& mobileNumber) const {
    std::lock_guard lock(mutex_);
    return personLocked(mobileNumber);
}

void P2PLedger::addPerson(const Person& person) {
    std::lock_guard lock(mutex_);
    people_.push_back(person);
}

// A sender must be known and have a profile; a receiver of money or a message need only be known.
bool P2PLedger::isSenderLocked(const std::string& mobileNumber) const {
    const auto person = personLocked(mobileNumber);
    return person && person->profileId != "0";
}

// Someone who already has a profile is returned unchanged, and the names passed in are ignored.
// Someone known without a profile is upgraded in place, so the number keeps a single record.
// Transfers already waiting for them keep status 1 and stay in pendingReceived.
P2PLedger::Person P2PLedger::addRegisteredPerson(const std::string& firstName, const std::string& lastName,
                                                 const std::string& mobileNumber) {
    std::lock_guard lock(mutex_);
    auto known = std::find_if(people_.begin(), people_.end(),
                              [&](const Person& p) { return p.mobileNumber == mobileNumber; });
    if (known != people_.end() && known->profileId != "0") return *known;
    // The iterator is taken anew from insert, since growing the list can invalidate the old one.
    if (known == people_.end()) known = people_.insert(people_.end(), Person{"0", "", "", mobileNumber, "", false});
    known->profileId = std::to_string(nextProfile_++);
    known->firstName = firstName;
    known->lastName = lastName;
    return *known;
}

bool P2PLedger::isForgotten(const std::string& party) { return party.starts_with(kForgottenPrefix); }

void P2PLedger::whenForgotten(std::function<void(const std::string& mobileNumber)> forget) {
    forgetters_.push_back(std::move(forget));
}

// Removes the person but keeps the entries, so the other party's sums and settlements still add
// up. The number is replaced by a party such as deleted:2105, which frees it for a new
// registration without handing over the old history. Unknown, empty or profileless numbers do
// nothing, and the forgetters are not called.
void P2PLedger::forgetPerson(const std::string& mobileNumber) {
    {
        std::lock_guard lock(mutex_);
        auto person = std::find_if(people_.begin(), people_.end(),
                                   [&](const Person& p) { return p.mobileNumber == mobileNumber; });
        if (mobileNumber.empty() || person == people_.end() || person->profileId == "0") return;
        // Built before the erase, which ends the life of the person it reads.
        const std::string party = std::string(kForgottenPrefix) + person->profileId;
        people_.erase(person);
        for (auto& e : entries_) {
            if (e.from != mobileNumber && e.to != mobileNumber && e.payee != mobileNumber) continue;
            // A pending request can no longer be settled once a party is gone; leaving it at 5
            // would keep it counted as open by madeForSettlement.
            if (e.type == "300" && e.status == "5") e.status = "9";
            e.unread = false;
            if (e.from == mobileNumber) e.from = party;
            if (e.to == mobileNumber) e.to = party;
            if (e.payee == mobileNumber) e.payee = party;
        }
    }
    // Runs after mutex_ is released, so a forgetter may call back into the ledger without locking
    // itself out.
    for (const auto& forget : forgetters_) forget(mobileNumber);
}

void P2PLedger::setAllowance(Allowance allowance) { allowance_ = std::move(allowance); }

// Zero means allowed, which is also the answer when no allowance is set. Callers must not hold
// mutex_ here, since an allowance that asks madeSince or receivedSince would need it.
int P2PLedger::refusalOf(const std::string& from, const std::string& type, int64_t ore) const {
    return allowance_ ? allowance_(from, type, ore) : 0;
}

// Callers hold mutex_. The reference points into entries_, so the callers copy it into their
// result before the lock is released.
P2PLedger::Entry& P2PLedger::addLocked(Entry entry) {
    if (entry.timeStamp.empty()) entry.timeStamp = timeStampNow();
    entries_.push_back(std::move(entry));
    return entries_.back();
}

std::vector<P2PLedger::Entry> P2PLedger::entriesForSettlement(const std::string& settlementId) const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
    // Entries outside a settlement have an empty id, so an empty search would otherwise return all
    // of them.
    if (settlementId.empty()) return out;
    for (const auto& e : entries_)
        if (e.settlementId == settlementId) out.push_back(e);
    return out;
}

// Rejected, paid and closed requests count as neither flag, so a settlement whose only request was
// rejected can be requested again. Both flags can be set at once.
P2PLedger::SettlementMade P2PLedger::madeForSettlement(const std::string& settlementId) const {
    SettlementMade made;
    for (const auto& e : entriesForSettlement(settlementId)) {
        if (e.type == "200" && (e.status == "1" || e.status == "3")) made.paid = true;
        if (e.type == "300" && e.status == "5") made.requested = true;
    }
    return made;
}

void P2PLedger::addEntry(Entry entry) {
    std::lock_guard lock(mutex_);
    addLocked(std::move(entry));
}

// Records a transfer, and with a request id also pays that request. Nothing is changed unless all
// checks pass: the allowance, a sender with a profile, a payable request if one is named, and a
// known receiver.
std::optional<P2PLedger::Entry> P2PLedger::sendMoney(const std::string& from, const std::string& to,
                                                     const std::string& amount, const std::string& fee,
                                                     const std::string& message, const Card& card,
                                                     const std::string& requestId, const std::string& settlementId,
                                                     const std::string& account) {
    // Held from the allowance check until the entry is stored. Otherwise two payments at once
    // could each fit under a limit that they exceed together. making_ is taken before mutex_ here
    // and in requestMoney, and that order must stay the same.
    std::lock_guard making(making_);
    if (refusalOf(from, "200", detail::paymentOre(amount, detail::AmountIn::Kroner).value_or(0)) != 0)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!isSenderLocked(from)) return std::nullopt;
    Entry* request = nullptr;
    if (!requestId.empty()) {
        const auto ore = detail::paymentOre(amount, detail::AmountIn::Kroner);
        request = payableRequestIn(entries_, requestId, from, to, ore.value_or(0));
        if (!request) return std::nullopt;
    }
    // A request can name someone else as payee: if A asks B for 120.00 on behalf of C, B's payment
    // addressed to A is recorded as going to C. payeeOf gives callers the same answer beforehand.
    const std::string payee = request && !request->payee.empty() ? request->payee : to;
    const auto receiver = personLocked(payee);
    if (!receiver) return std::nullopt;
    Entry e;
    e.id = "T" + std::to_string(2000 + nextId_++);
    e.type = "200";
    e.from = from;
    e.to = payee;
    e.amount = amount;
    e.fee = fee;
    e.message = message;
    e.card = card;
    // A payment of a request joins the request's settlement unless the caller names one.
    e.settlementId = request && settlementId.empty() ? request->settlementId : settlementId;
    e.status = receiver->profileId == "0" ? "1" : "3";
    if (e.status == "3") e.account = account;
    e.madeAt = now();
    // Done before addLocked, because request points into entries_ and appending may move its
    // elements.
    if (request) request->status = "6";
    if (!e.settlementId.empty()) {
        // One payment closes the settlement's other pending requests as well, so the same share is
        // not paid twice.
        for (auto& other : entries_)
            if (other.type == "300" && other.status == "5" && other.settlementId == e.settlementId) other.status = "6";
    }
    return addLocked(std::move(e));
}

std::optional<P2PLedger::Entry> P2PLedger::requestMoney(const std::string& from, const std::string& to,
                                                        const std::string& amount, const std::string& message,
                                                        const std::string& settlementId, const std::string& payee) {
    std::lock_guard making(making_);
    if (refusalOf(from, "300", detail::paymentOre(amount, detail::AmountIn::Kroner).value_or(0)) != 0)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!isSenderLocked(from)) return std::nullopt;
    const auto asked = personLocked(to);
    // Only a person with a profile can be asked for money.
    if (!asked || asked->profileId == "0") return std::nullopt;
    if (to == from) return std::nullopt;
    Entry e;
    // The counter is shared by transfers, requests and messages, so the numeric part does not
    // repeat between them.
    e.id = "R" + std::to_string(2000 + nextId_++);
    e.type = "300";
    e.from = from;
    e.to = to;
    e.amount = amount;
    e.message = message;
    e.settlementId = settlementId;
    // An empty payee means the asker is paid, which is how sendMoney and payeeOf read it.
    e.payee = payee == from ? std::string() : payee;
    e.status = "5";
    e.madeAt = now();
    return addLocked(std::move(e));
}

// Status plays no part, so requests that were later rejected or closed still count towards the
// total.
P2PLedger::Made P2PLedger::madeSince(const std::string& from, const std::string& type, std::time_t since) const {
    return sumSince(since, [&](const Entry& e) { return e.from == from && e.type == type; });
}

P2PLedger::Made P2PLedger::receivedSince(const std::string& to, std::time_t since) const {
    return sumSince(since, [&](const Entry& e) { return e.to == to && e.type == "200"; });
}

// The predicate runs with mutex_ held, so it must not call methods that lock it.
P2PLedger::Made P2PLedger::sumSince(std::time_t since, const std::function<bool(const Entry&)>& counts) const {
    std::lock_guard lock(mutex_);
    Made made;
    for (const auto& e : entries_) {
        // An entry without a making time is left out even when since is 0; the time comparison
        // alone would let it in.
        if (e.madeAt == 0 || e.madeAt < since || !counts(e)) continue;
        ++made.count;
        // An unreadable amount adds nothing to the sum, but its entry is still counted.
        made.ore += detail::paymentOre(e.amount, detail::AmountIn::Kroner).value_or(0);
    }
    return made;
}

std::optional<P2PLedger::Entry> P2PLedger::sendMessage(const std::string& from, const std::string& to,
                                                       const std::string& message) {
    std::lock_guard lock(mutex_);
    if (!isSenderLocked(from) || !personLocked(to)) return std::nullopt;
    Entry e;
    e.id = "M" + std::to_string(2000 + nextId_++);
    e.type = "100";
    e.from = from;
    e.to = to;
    e.message = message;
    return addLocked(std::move(e));
}

// Shows a request only to the person asked, whatever its status, and no longer once the asker is
// forgotten.
std::optional<P2PLedger::Entry> P2PLedger::requestFor(const std::string& requestId,
                                                      const std::string& askedNumber) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_) {
        if (e.id != requestId) continue;
        const bool asked = e.type == "300" && e.to == askedNumber && !isForgotten(e.from);
        return asked ? std::optional<Entry>(e) : std::nullopt;
    }
    return std::nullopt;
}

std::string P2PLedger::payeeOf(const std::string& to, const std::string& requestId) const {
    std::lock_guard lock(mutex_);
    if (requestId.empty()) return to;
    for (const auto& e : entries_)
        if (e.id == requestId && e.type == "300" && !e.payee.empty()) return e.payee;
    return to;
}

// Uses the same test as sendMoney, which repeats it under its own lock, as the request may be paid
// or rejected in between.
bool P2PLedger::payableRequest(const std::string& requestId, const std::string& from, const std::string& to,
                               int64_t ore) const {
    std::lock_guard lock(mutex_);
    return payableRequestIn(entries_, requestId, from, to, ore) != nullptr;
}

std::optional<P2PLedger::Entry> P2PLedger::rejectRequest(const std::string& requestId, const std::string& by) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == requestId; });
    // Only the person asked can reject, and only while the request is pending, so a paid request
    // cannot be undone and a second rejection returns nothing.
    if (it == entries_.end() || it->type != "300" || it->to != by || it->status != "5") return std::nullopt;
    it->status = "7";
    return *it;
}

std::optional<P2PLedger::Entry> P2PLedger::entry(const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_) {
        if (e.id == id) return e;
    }
    return std::nullopt;
}

std::vector<P2PLedger::Entry> P2PLedger::pendingReceived(const std::string& mobileNumber) const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
    for (const auto& e : entries_) {
        if (e.type == "200" && e.to == mobileNumber && e.status == "1") out.push_back(e);
    }
    return out;
}

// Walks from the newest entry back and keeps the first one met for each counterpart, giving one
// row per conversation, newest first.
std::vector<P2PLedger::Entry> P2PLedger::latestPerCounterpart(const std::string& mobileNumber,
                                                              const std::string& searchText) const {
    std::lock_guard lock(mutex_);
    const std::string wanted = plat::foldedForSearch(searchText);
    std::vector<Entry> out;
    std::set<std::string> seen;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->from != mobileNumber && it->to != mobileNumber) continue;
        const std::string other = it->from == mobileNumber ? it->to : it->from;
        // The counterpart is marked as seen before the search is applied. That is harmless to the
        // result, since the search looks at name and number, not at the entry. Someone no longer
        // in people_ has an empty name and can be found by number only.
        if (isForgotten(other) || !seen.insert(other).second) continue;
        const auto person = personLocked(other);
        const std::string name = person ? person->name() : std::string();
        if (!plat::containsFolded(name, wanted) && !plat::containsFolded(other, wanted)) continue;
        out.push_back(*it);
    }
    return out;
}

// Clears only what the counterpart sent; the other party's own unread marks on the same
// conversation stay.
void P2PLedger::markConversationRead(const std::string& mobileNumber, const std::string& counterpart) {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_) {
        if (e.from == counterpart && e.to == mobileNumber) e.unread = false;
    }
}

int64_t P2PLedger::unreadCount(const std::string& mobileNumber, const std::string& counterpart) const {
    std::lock_guard lock(mutex_);
    return std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.unread && e.from == counterpart && e.to == mobileNumber;
    });
}

// forgetPerson clears the unread mark on the entries it rewrites, so this total does not include
// conversations that can no longer be opened.
int64_t P2PLedger::unreadCount(const std::string& mobileNumber) const {
    std::lock_guard lock(mutex_);
    return std::count_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.unread && e.to == mobileNumber; });
}

std::vector<P2PLedger::Entry> P2PLedger::conversation(const std::string& mobileNumber,
                                                      const std::string& counterpart) const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
    if (isForgotten(counterpart)) return out;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if ((it->from == mobileNumber && it->to == counterpart) || (it->from == counterpart && it->to == mobileNumber))
            out.push_back(*it);
    }
    return out;
}

plat::Json P2PLedger::personJson(const Person& person) {
    return {{"profileId", person.profileId},
            {"firstName", person.firstName},
            {"lastName", person.lastName},
            {"mobileNumber", person.mobileNumber},
            {"profileStatus", "100"},
            {"accountStatus", "100"},
            {"isRegistered", person.profileId == "0" ? "false" : "true"}};
}

// Looks the person up through personByNumber, which locks mutex_, so it must be called without
// that lock, on copies of entries.
plat::Json P2PLedger::rowFor(const Entry& e, const std::string& mobileNumber, const Encrypt& encrypt) const {
    const bool sent = e.from == mobileNumber;
    const std::string other = sent ? e.to : e.from;
    const auto person = personByNumber(other);
    plat::Json row = person ? personJson(*person) : plat::Json::object();
    // The app names a row's person by "name"; their number travels encrypted.
    row["name"] = person ? person->name() : std::string();
    // Replaces the plain number that personJson put in the row, so this has to come after it.
    row["mobileNumber"] = encrypt(other);
    row["category"] = sent ? "Sent" : "Received";
    row["type"] = e.type;
    row["transactionId"] = e.id;
    row["transactionStatus"] = e.status;
    row["transactionAmount"] = e.amount;
    row["message"] = e.message;
    row["messageTimeStamp"] = e.timeStamp;
    // Which bank holds the receiving account, for received money: the user's own bank here.
    row["isKLVAccount"] = sent && person ? (person->isKLVAccount ? "true" : "false") : "true";
    return row;
}

}  // namespace tovan::service
