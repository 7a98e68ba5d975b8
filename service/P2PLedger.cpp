/*
 * Keeps people and the entries between their mobile numbers in memory: payments (type "200"),
 * requests for money ("300") and messages ("100"). New entries go to the end of entries_, so the
 * history readers walk it backwards to give the newest first. A request starts at status "5" and
 * moves to "6" when sendMoney pays it or "7" when rejectRequest turns it down. The public readers
 * and writers take mutex_ themselves, while personLocked and addLocked expect the caller to hold
 * it. Callers get copies, which rowFor and personJson turn into the JSON of an answer.
 */
#include "service/P2PLedger.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>

namespace tovan::service {

namespace {

// Folds byte by byte, so under the default C locale only A to Z change and the bytes of a letter
// such as "Ø" in UTF-8 stay as they are. The cast to unsigned char is needed because std::tolower
// is undefined for negative values other than EOF.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The service's time stamp form, in UTC.
std::string timeStampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    // A twelve-hour clock with its AM/PM mark: 13:05:09 UTC is written "01:05:09 PM". Because the
    // day comes first, these stamps don't sort by time as text; the order of entries_ does that
    // job.
    std::strftime(text, sizeof text, "%d.%m.%Y %I:%M:%S %p", &parts);
    return text;
}

}  // namespace

P2PLedger::P2PLedger(std::string userNumber) : userNumber_(std::move(userNumber)) {
    // The order matters: requestFor uses the first person as the asker of a request it has to
    // make. The profileId "0" marks someone without a profile, which changes how sendMoney and
    // requestMoney treat that number.
    people_ = {{"2001", "Ola", "Nordmann", "41234567", "12345678911", true},
               {"2002", "Ingrid", "Hansen", "92345678", "98765432106", false},
               {"2003", "Lars", "Johansen", "93456789", "15032078904", true},
               {"0", "Sofie", "Berg", "45678901", "", false}};
    // One pending request waits for the user from the start, asked by the first person above, so
    // that it can be paid or rejected at once.
    Entry request;
    request.id = "R1001";
    request.type = "300";
    request.from = "41234567";
    request.to = userNumber_;
    request.amount = "120.00";
    request.message = "Kino";
    request.status = "5";
    request.timeStamp = timeStampNow();
    entries_.push_back(request);
}

// Moves the user's history along with the number, since entries refer to people by number alone.
// An empty or unchanged number does nothing.
void P2PLedger::setUserNumber(const std::string& mobileNumber) {
    std::lock_guard lock(mutex_);
    if (mobileNumber.empty() || mobileNumber == userNumber_) return;
    for (auto& e : entries_) {
        if (e.from == userNumber_) e.from = mobileNumber;
        if (e.to == userNumber_) e.to = mobileNumber;
    }
    // Must follow the loop, which finds the user's entries by the old number.
    userNumber_ = mobileNumber;
}

std::vector<P2PLedger::Person> P2PLedger::people() const {
    std::lock_guard lock(mutex_);
    return people_;
}

// Caller holds mutex_. The first match wins, so a person added later under a number already
// present is not found by this lookup.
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

// Caller holds mutex_. A time stamp already set is kept. The reference points into entries_, so
// callers copy the entry out before they release the lock.
P2PLedger::Entry& P2PLedger::addLocked(Entry entry) {
    if (entry.timeStamp.empty()) entry.timeStamp = timeStampNow();
    entries_.push_back(std::move(entry));
    return entries_.back();
}

void P2PLedger::addEntry(Entry entry) {
    std::lock_guard lock(mutex_);
    addLocked(std::move(entry));
}

// Records a payment, and settles the request it answers when requestId is given. Nothing is
// changed until the checks have passed; none means refused.
std::optional<P2PLedger::Entry> P2PLedger::sendMoney(const std::string& from, const std::string& to,
                                                     const std::string& amount, const std::string& fee,
                                                     const std::string& message, const std::string& cardId,
                                                     const std::string& requestId, const std::string& settlementId) {
    std::lock_guard lock(mutex_);
    const auto receiver = personLocked(to);
    // The user need not be listed in people_, so their own number is accepted as well.
    if (!receiver && to != userNumber_) return std::nullopt;
    if (!requestId.empty()) {
        // Paying a request: it must be the receiver's, asked of the sender, and still pending.
        auto request = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == requestId; });
        // The roles swap between the two entries: the request runs from asker to asked, the
        // payment from asked to asker. A request from A to B is therefore paid by a payment from B
        // to A.
        if (request == entries_.end() || request->type != "300" || request->status != "5" || request->to != from ||
            request->from != to) {
            return std::nullopt;
        }
        request->status = "6";
    }
    Entry e;
    // Payments, requests and messages draw on one counter, so a number is not used again under
    // another letter: with nextId_ at 5 a payment gets "T2005" and a request after it "R2006".
    e.id = "T" + std::to_string(2000 + nextId_++);
    e.type = "200";
    e.from = from;
    e.to = to;
    e.amount = amount;
    e.fee = fee;
    e.message = message;
    e.cardId = cardId;
    e.settlementId = settlementId;
    // A payment to someone without a profile stays at "1", the status pendingReceived looks for.
    // Other receivers, including a user not listed in people_, give "3".
    e.status = receiver && receiver->profileId == "0" ? "1" : "3";
    return addLocked(std::move(e));
}

std::optional<P2PLedger::Entry> P2PLedger::requestMoney(const std::string& from, const std::string& to,
                                                        const std::string& amount, const std::string& message,
                                                        const std::string& settlementId) {
    std::lock_guard lock(mutex_);
    // Unlike sendMoney, this makes no exception for the user's own number: the one asked must be
    // in people_.
    const auto asked = personLocked(to);
    // Only a person with a profile can be asked for money.
    if (!asked || asked->profileId == "0") return std::nullopt;
    Entry e;
    e.id = "R" + std::to_string(2000 + nextId_++);
    e.type = "300";
    e.from = from;
    e.to = to;
    e.amount = amount;
    e.message = message;
    e.settlementId = settlementId;
    e.status = "5";
    return addLocked(std::move(e));
}

std::optional<P2PLedger::Entry> P2PLedger::sendMessage(const std::string& from, const std::string& to,
                                                       const std::string& message) {
    std::lock_guard lock(mutex_);
    if (!personLocked(to) && to != userNumber_) return std::nullopt;
    Entry e;
    e.id = "M" + std::to_string(2000 + nextId_++);
    e.type = "100";
    e.from = from;
    e.to = to;
    e.message = message;
    return addLocked(std::move(e));
}

// Finds a request by id, or makes and stores a pending one under that id, so later calls find the
// same entry. An id held by another type of entry gives none. The askedNumber is used only for a
// new request; it is not compared with a stored one.
std::optional<P2PLedger::Entry> P2PLedger::requestFor(const std::string& requestId, const std::string& askedNumber) {
    if (requestId.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == requestId; });
    if (it != entries_.end()) {
        if (it->type != "300") return std::nullopt;
        return *it;
    }
    Entry e;
    e.id = requestId;
    e.type = "300";
    e.from = people_.front().mobileNumber;
    e.to = askedNumber;
    e.amount = "120.00";
    e.message = "Kino";
    e.status = "5";
    return addLocked(std::move(e));
}

std::optional<P2PLedger::Entry> P2PLedger::rejectRequest(const std::string& requestId, const std::string& by) {
    // Runs before the lock is taken because requestFor locks mutex_ itself. The entry is looked up
    // again below, as it may have changed between the two locks.
    if (!requestFor(requestId, by)) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == requestId; });
    // Only the one asked can reject, and only once: after the first rejection the status is "7"
    // and a second call gives none.
    if (it == entries_.end() || it->to != by || it->status != "5") return std::nullopt;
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

// Oldest first, unlike the two history lists below.
std::vector<P2PLedger::Entry> P2PLedger::pendingReceived(const std::string& mobileNumber) const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
    for (const auto& e : entries_) {
        if (e.type == "200" && e.to == mobileNumber && e.status == "1") out.push_back(e);
    }
    return out;
}

std::vector<P2PLedger::Entry> P2PLedger::latestPerCounterpart(const std::string& mobileNumber,
                                                              const std::string& searchText) const {
    std::lock_guard lock(mutex_);
    const std::string wanted = lower(searchText);
    std::vector<Entry> out;
    std::set<std::string> seen;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->from != mobileNumber && it->to != mobileNumber) continue;
        const std::string other = it->from == mobileNumber ? it->to : it->from;
        // Walking from the newest entry, the first one met for a counterpart is the latest, and
        // older ones are skipped.
        if (!seen.insert(other).second) continue;
        const auto person = personLocked(other);
        const std::string name = person ? lower(person->name()) : std::string();
        // The search text may be part of the name, in any case, or of the number: "NORD" finds Ola
        // Nordmann and "4123" finds him by number. An empty text lets everyone through.
        if (!wanted.empty() && name.find(wanted) == std::string::npos && other.find(wanted) == std::string::npos)
            continue;
        out.push_back(*it);
    }
    return out;
}

std::vector<P2PLedger::Entry> P2PLedger::conversation(const std::string& mobileNumber,
                                                      const std::string& counterpart) const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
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

// Shows the entry from the side of mobileNumber, with the other party's details. It takes no lock,
// since personByNumber does so for its lookup.
plat::Json P2PLedger::rowFor(const Entry& e, const std::string& mobileNumber) const {
    const bool sent = e.from == mobileNumber;
    const std::string other = sent ? e.to : e.from;
    const auto person = personByNumber(other);
    // A counterpart not in people_ gives a row with the number but no name or profile fields.
    plat::Json row = person ? personJson(*person) : plat::Json{{"mobileNumber", other}};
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
