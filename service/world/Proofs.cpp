/*
 * Counts wrong proofs, sent codes and proved phones for each number, and answers from them whether
 * an asker is frozen and whether a code may go out. A number's counts live in numbers_ or as an
 * encoded row in the ProofStore: reads look into either place, while a change brings the number
 * into memory and places it again when done. Placing prunes what no longer binds, renews the
 * number's entry in heldOrder_, and moves what exceeds numbersInMemory to the store. The
 * OperatorWorld methods at the end take the world's mutex around all of this; those named Locked
 * expect it to be held already.
 */
#include "service/world/Proofs.h"

#include "service/world/OperatorWorld.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/RunLoop.h"
#include "service/world/detail/OperatorWorldImpl.h"
#include "service/routes/Replies.h"
#include "service/world/detail/TimeWindows.h"

namespace tovan::service {

using namespace detail;

namespace {

using Kind = ProofAsker::Kind;

}  // namespace

// One change to a number in memory: the counts are edited through it, and its end places the
// number again. That placing may forget the number or send it to the store, so no reference taken
// through a Change may be used after it is gone. It cannot be copied, so a number is placed once
// per change.
class Proofs::Change {
public:
    Change(Proofs& proofs, Numbers::iterator it, double now) : proofs_(proofs), it_(it), now_(now) {}
    ~Change() { proofs_.place(it_, now_); }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    Number& operator*() const { return it_->second; }
    Number* operator->() const { return &it_->second; }

private:
    Proofs& proofs_;
    Numbers::iterator it_;
    // The moment the change was opened, so that pruning at the start and placing at the end judge
    // by the same time.
    double now_;
};

Proofs::Proofs() = default;
Proofs::~Proofs() = default;

// How long strangers are frozen after `wrong` wrong proofs. The freeze that comes at exactly
// kWrongInARow is freezeSeconds as given, and each further wrong proof doubles: with freezeSeconds
// at 600 and above the floor, the freezes are 600, 1200, 2400 and so on up to
// kLongestFreezeSeconds.
double Proofs::strangersFreeze(int wrong, double freezeSeconds) {
    if (wrong < kWrongInARow) return 0;
    if (wrong == kWrongInARow) return freezeSeconds;
    // Doubling past the cap's exponent changes nothing: the cap holds from there.
    const int doublings = std::min(wrong - kWrongInARow, 40);
    // The floor matters when freezeSeconds is very short or 0: doubling 0 would stay 0 and the
    // freeze would never grow.
    return std::min(std::max(freezeSeconds, kShortestGrowingFreezeSeconds) * std::ldexp(1.0, doublings),
                    kLongestFreezeSeconds);
}

// Reads a number's counts wherever they are, without moving a stored row into memory. The result
// points into numbers_ or at `scratch`, so it holds only while both stay as they are. Nothing is
// pruned here: callers must compare times with now themselves. A row that does not decode reads as
// no counts.
const Proofs::Number* Proofs::peek(const std::string& number, Number& scratch) const {
    auto n = numbers_.find(number);
    if (n != numbers_.end()) return &n->second;
    if (!store_) return nullptr;
    auto bytes = store_->get(number);
    if (!bytes) return nullptr;
    auto read = decode(*bytes);
    if (!read) return nullptr;
    scratch = std::move(*read);
    return &scratch;
}

// All other phones share the one strangers' count, while a registered or proved phone has its own
// by key; null when that phone has none yet.
const Proofs::WrongCount* Proofs::counts(const Number& n, const ProofAsker& asker) {
    if (asker.kind == Kind::OtherPhone) return &n.strangers;
    auto a = n.phones.find(asker.key());
    return a != n.phones.end() ? &a->second : nullptr;
}

// For changes: a phone without counts gets an empty entry here, which prune erases again if
// nothing was counted in it.
Proofs::WrongCount& Proofs::counts(Number& number, const ProofAsker& asker) {
    return asker.kind == Kind::OtherPhone ? number.strangers : number.phones[asker.key()];
}

// Brings a number into memory for a change, out of the store if it is there; none only when it is
// kept nowhere, `make` is false and it is no person's.
std::optional<Proofs::Change> Proofs::open(const std::string& number, double now, bool make) {
    auto it = numbers_.find(number);
    if (it == numbers_.end() && store_) {
        if (auto bytes = store_->get(number)) {
            // The row goes before the counts enter numbers_, since a number is to be in one place
            // only. A row that does not decode is dropped with this and the number treated as
            // unknown.
            store_->remove(number);
            if (auto read = decode(*bytes)) it = numbers_.emplace(number, std::move(*read)).first;
        }
    }
    if (it == numbers_.end()) {
        // A number that is nobody's is begun only by mayIssueCode, after admission; a wrong proof
        // for it leaves no trace in memory.
        if (!make && !(isPerson && isPerson(number))) return std::nullopt;
        it = numbers_.emplace(number, Number{}).first;
    }
    prune(it->second, now);
    // Built inside the optional, because a Change can be neither copied nor moved.
    return std::optional<Change>(std::in_place, *this, it, now);
}

// Ends a run of wrong proofs after kQuietSeconds without another. The quiet is measured from the
// later of the last wrong proof and the freeze's end: with lastWrong 100 and frozenUntil 400 it
// starts at 400, so time spent frozen does not count as quiet.
void Proofs::WrongCount::settle(double now) {
    if (wrong > 0 && now >= std::max(lastWrong, frozenUntil) + kQuietSeconds) wrong = 0;
}

// Counts one wrong proof and returns whether it began a freeze. A known phone gets a freeze of
// fixed length at every kWrongInARow wrong, its count starting from 0 each time. The strangers'
// count is kept through its freezes, so each further wrong proof freezes them longer until the
// cap.
bool Proofs::WrongCount::countWrong(bool strangers, double now, double freezeSeconds) {
    if (!strangers) {
        lastWrong = now;
        if (++wrong < kWrongInARow) return false;
        wrong = 0;
        frozenUntil = now + freezeSeconds;
        return true;
    }
    settle(now);
    // Bounded so that the int cannot overflow however many wrong proofs come.
    wrong = std::min(wrong + 1, 1 << 20);
    lastWrong = now;
    const double freeze = strangersFreeze(wrong, freezeSeconds);
    if (freeze <= 0) return false;
    frozenUntil = now + freeze;
    return true;
}

// Reads only, so a question about a stored number leaves it in the store. The end is exclusive: at
// now equal to frozenUntil the asker is free again.
bool Proofs::frozen(const std::string& number, const ProofAsker& asker, double now) const {
    Number scratch;
    const Number* n = peek(number, scratch);
    const WrongCount* c = n ? counts(*n, asker) : nullptr;
    return c && now < c->frozenUntil;
}

// False both when no freeze began and when the number is not kept at all. The Change places the
// number after the count is made, so its new end is indexed.
bool Proofs::countWrong(const std::string& number, const ProofAsker& asker, double now, double freezeSeconds) {
    auto n = open(number, now);
    if (!n) return false;
    return counts(**n, asker).countWrong(asker.kind == Kind::OtherPhone, now, freezeSeconds);
}

void Proofs::countRight(const std::string& number, const ProofAsker& asker, double now) {
    Number scratch;
    // Looked up first because open would begin a record for a person's number that has none, only
    // to reset nothing.
    if (!peek(number, scratch)) return;
    if (auto n = open(number, now)) startAgain(**n, asker);
}

// Resets the run of wrong proofs alone: a freeze already running lasts to its end, and codes sent
// still count against the caps.
void Proofs::startAgain(Number& n, const ProofAsker& asker) {
    if (asker.kind == Kind::OtherPhone) {
        n.strangers.wrong = 0;
    } else if (auto a = n.phones.find(asker.key()); a != n.phones.end()) {
        a->second.wrong = 0;
    }
}

// Gives a new number one of the hour's kNewNumbersPerHour places, or refuses it. newNumbers_ holds
// the admissions oldest first and newNumbersByClient_ their count by address, so both must change
// together. If the hour had 100 places and the address's own cap were higher, one address alone
// would get 50: then 50 are taken and 50 left, and it is refused.
bool Proofs::admitNewNumber(const std::string& client, double now) {
    while (!newNumbers_.empty() && now - newNumbers_.front().first >= kCodeWindowSeconds) {
        auto spent = newNumbersByClient_.find(newNumbers_.front().second);
        if (spent != newNumbersByClient_.end() && --spent->second == 0) newNumbersByClient_.erase(spent);
        newNumbers_.pop_front();
    }
    auto spent = newNumbersByClient_.find(client);
    const size_t taken = spent != newNumbersByClient_.end() ? spent->second : 0;
    // The min keeps the unsigned subtraction from wrapping around.
    const size_t left = kNewNumbersPerHour - std::min(newNumbers_.size(), kNewNumbersPerHour);
    // Once fewer places are left than an address took, it takes no more: the address that took
    // most stops first, and the last places go to those that asked least.
    if (taken >= kNewNumbersPerClientPerHour || taken >= left) return false;
    // Memory full and no store to take what binds: only a spent number makes room.
    if (heldOrder_.size() >= numbersInMemory && !store()) {
        // heldOrder_ is sorted by end, so the spent numbers come first and the loop can stop at
        // the first that still binds.
        while (heldOrder_.size() >= numbersInMemory && heldOrder_.begin()->first <= now)
            forget(numbers_.find(heldOrder_.begin()->second));
        if (heldOrder_.size() >= numbersInMemory) return false;
    }
    // Noted only after every check has passed, so a refusal uses up no place.
    newNumbers_.emplace_back(now, client);
    ++newNumbersByClient_[client];
    return true;
}

// Decides whether a code may go to the number and, if so, records it. A number neither counted nor
// a person's must first be admitted as new; then come the number's hourly and daily caps, then the
// asker's own share. A refused code is not added to the number's codes, so asking again while
// capped does not lengthen the wait.
Proofs::CodeVerdict Proofs::mayIssueCode(const std::string& number, const ProofAsker& asker, double now,
                                         const std::string& client, CapVerdict* capped) {
    Number scratch;
    const bool counted = peek(number, scratch) || (isPerson && isPerson(number));
    if (!counted && !admitNewNumber(client, now)) return CodeVerdict::NoPlace;
    // With `make` true open always gives a Change, so it is used without a check.
    auto n = open(number, now, true);
    std::vector<double>& sent = (*n)->codesSent;
    dropUntil(sent, now - kDaySeconds);
    const double hourAgo = now - kCodeWindowSeconds;
    CapVerdict verdict;
    // The number's caps first: while one is met, the asker's own share is not touched.
    const size_t hour = countAfter(sent, hourAgo);
    // The times are in order, so sent[size - hour] is the oldest within the hour, and a place
    // comes free when it leaves the window. With 5 codes today and 3 in the last hour that is
    // sent[2].
    if (hour >= kNumberCodesPerHour) verdict.meet(Cap::Number, sent[sent.size() - hour] + kCodeWindowSeconds);
    if (sent.size() >= kNumberCodesPerDay) verdict.meet(Cap::Number, sent.front() + kDaySeconds);
    if (asker.kind == Kind::OtherPhone) {
        double until = 0;
        if (verdict.sent()) {
            if (!(*n)->strangerCodes.admit(client, now, &until)) verdict.meet(Cap::Strangers, until);
        } else if ((until = (*n)->strangerCodes.nextAdmit(client, verdict.retryAt)) > verdict.retryAt) {
            // Once the number's caps lift (they only lift), the strangers' share may still hold
            // the address: a code goes when both let it.
            verdict.meet(Cap::Strangers, until);
        }
    } else if (verdict.sent()) {
        // A registered or proved phone has its own hourly share, begun empty on its first code.
        // The time is added here only when the number's caps were not met, and the number's own
        // list then gets the same time below.
        Counts& c = (*n)->phones[asker.key()];
        dropUntil(c.codesSent, now - kDaySeconds);
        const size_t own = countAfter(c.codesSent, hourAgo);
        if (own >= kCodesPerHour) verdict.meet(Cap::Phone, c.codesSent[c.codesSent.size() - own] + kCodeWindowSeconds);
        else c.codesSent.push_back(now);
    }
    if (!verdict.sent()) {
        // Written only for Capped; for Sent and NoPlace the caller's verdict stays as it was.
        if (capped) *capped = verdict;
        return CodeVerdict::Capped;
    }
    sent.push_back(now);
    return CodeVerdict::Sent;
}

// A right code ends the asker's run of wrong proofs and makes its phone a proved one for
// kDaySeconds, which askerLocked then reads as ProvedPhone. A registered phone needs no such mark.
void Proofs::countRightCode(const std::string& number, const ProofAsker& asker, double now) {
    Number scratch;
    if (!peek(number, scratch)) return;
    auto n = open(number, now);
    if (!n) return;
    // One change: the number is placed again (and may go, or go to the store) only once the
    // proved phone binds it.
    startAgain(**n, asker);
    if (asker.kind != Kind::RegisteredPhone && !asker.phone.empty()) (*n)->provedPhones[asker.phone] = now;
}

// The day is checked here as well as in prune, since peek may return counts not pruned for a
// while.
bool Proofs::provedPhone(const std::string& number, const std::string& phone, double now) const {
    Number scratch;
    const Number* n = phone.empty() ? nullptr : peek(number, scratch);
    if (!n) return false;
    auto proved = n->provedPhones.find(phone);
    return proved != n->provedPhones.end() && now < proved->second + kDaySeconds;
}

// When the last of the number's counts stops mattering; 0 when there are none. It must agree with
// prune and settle: an end too early would let a number be forgotten while its freeze or caps
// still hold. A strangers' run therefore ends at the same moment at which settle clears it.
double Proofs::bindsUntil(const Number& n) {
    const WrongCount& s = n.strangers;
    double until = std::max(s.frozenUntil, othersUntil(n));
    if (s.wrong > 0) until = std::max(until, std::max(s.lastWrong, s.frozenUntil) + kQuietSeconds);
    return until;
}

// The end of everything but the strangers' wrong count and freeze. The store takes it as trimsAt:
// when it comes before bindsUntil, the row can be rewritten then with little more than the
// strangers' count.
double Proofs::othersUntil(const Number& n) {
    double until = 0;
    auto last = [&](const std::vector<double>& times) {
        // Times are appended in order, so the last one ends last.
        if (!times.empty()) until = std::max(until, times.back() + kDaySeconds);
    };
    for (const auto& [key, c] : n.phones) {
        until = std::max(until, c.frozenUntil);
        if (c.wrong > 0) until = std::max(until, c.lastWrong + kDaySeconds);
        last(c.codesSent);
    }
    until = std::max(until, n.strangerCodes.bindsUntil());
    // Every code sent is in the number's codes of the day, which outlast its lifetime.
    last(n.codesSent);
    for (const auto& [phone, when] : n.provedPhones) until = std::max(until, when + kDaySeconds);
    return until;
}

// Drops what no longer binds and returns whether anything still does. It leaves n.bindsUntil and
// heldOrder_ alone; place brings those up to date.
bool Proofs::prune(Number& n, double now) {
    auto spent = [&](Counts& c) {
        dropUntil(c.codesSent, now - kDaySeconds);
        return now >= c.frozenUntil && c.wrong == 0 && c.codesSent.empty();
    };
    // A phone's wrong proofs in a row count only towards a freeze while it is kept: a day.
    for (auto it = n.phones.begin(); it != n.phones.end();) {
        if (now >= it->second.lastWrong + kDaySeconds) it->second.wrong = 0;
        it = spent(it->second) ? n.phones.erase(it) : std::next(it);
    }
    n.strangers.settle(now);
    n.strangerCodes.drop(now);
    dropUntil(n.codesSent, now - kDaySeconds);
    std::erase_if(n.provedPhones, [&](const auto& proved) { return now >= proved.second + kDaySeconds; });
    return now < bindsUntil(n);
}

// Puts a number back in order after any change: pruned, its end recomputed, its index entry and
// idle time renewed. The number itself may be the one forgotten or spilled at the end, so neither
// `it` nor references into it may be used afterwards.
void Proofs::place(Numbers::iterator it, double now) {
    Number& n = it->second;
    // Removed under the old end, before it is recomputed; with the new end the old entry would not
    // be found and would stay in the index.
    if (n.held) heldOrder_.erase({n.bindsUntil, it->first});
    prune(n, now);
    n.bindsUntil = bindsUntil(n);
    // A person's number is not held: it stays out of heldOrder_, does not count towards
    // numbersInMemory and is not spilled.
    n.held = !isPerson || !isPerson(it->first);
    if (n.held) heldOrder_.insert({n.bindsUntil, it->first});
    times_.touch(it->first, now);
    // Past the memory's numbers, the spent go, and then what ends soonest goes to the store.
    while (heldOrder_.size() > numbersInMemory) {
        // Each pass takes one entry out of heldOrder_; a failed spill takes none, so it must end
        // the loop. With numbersInMemory 2, ends 50, 300 and 900 and now 100, the first is
        // forgotten and the other two stay.
        auto first = numbers_.find(heldOrder_.begin()->second);
        if (heldOrder_.begin()->first <= now) forget(first);
        else if (!spill(first, now)) break;
    }
}

// Takes a number out of the index, the idle times and the map together. The map comes last,
// because the other two are found by the key and end it holds.
void Proofs::forget(Numbers::iterator it) {
    if (it->second.held) heldOrder_.erase({it->second.bindsUntil, it->first});
    times_.forget(it->first);
    numbers_.erase(it);
}

// Opens the store when it is first needed. A failed opening is remembered and not tried again, and
// the result is null from then on.
ProofStore* Proofs::store() {
    if (!store_ && !noStore_) {
        store_ = ProofStore::open();
        noStore_ = !store_;
    }
    return store_.get();
}

bool Proofs::spill(Numbers::iterator it, double now) {
    ProofStore* to = store();
    // What no longer binds is not written: the row holds what binds from now on, and no more.
    // Its end stays (what binds last binds still), and with it the number's key in the index.
    prune(it->second, now);
    // The number leaves memory only once the store has taken the row, so a refused write loses no
    // counts.
    if (!to || !to->put(it->first, it->second.bindsUntil, othersUntil(it->second), encode(it->second))) return false;
    forget(it);
    return true;
}

// Housekeeping that runs along with requests: looks at numbers idle for the window, clears and
// trims stored rows, then places the request's own number if it is in memory.
void Proofs::touch(const std::string& number, double now, double windowSeconds) {
    times_.sweep(now, windowSeconds, [&](const std::string& idle) {
        auto it = numbers_.find(idle);
        if (it == numbers_.end()) return;
        // Placing renews the idle time, so a number that still binds is looked at again later.
        // This is also how a person's spent number leaves memory, as heldOrder_ does not list it.
        if (prune(it->second, now)) place(it, now);
        else forget(it);
    });
    if (store_) {
        store_->dropSpent(now);
        trimStored(now);
    }
    // Whether it is a person's may have changed (a registration, a deletion).
    if (auto it = numbers_.find(number); it != numbers_.end()) place(it, now);
}

// Rewrites a few due rows smaller, at most kRowsTrimmedPerRequest, so that no single request pays
// for a long backlog. dueForTrim has already put each row off by kRetrySeconds; a successful put
// replaces that with the row's new trim time, or with none when nothing but the strangers' count
// binds.
void Proofs::trimStored(double now) {
    for (const std::string& number : store_->dueForTrim(now, kRowsTrimmedPerRequest)) {
        auto bytes = store_->get(number);
        auto read = bytes ? decode(*bytes) : std::nullopt;
        if (!read) continue;
        prune(*read, now);
        const double until = bindsUntil(*read);
        if (now >= until) store_->remove(number);
        else store_->put(number, until, othersUntil(*read), encode(*read));
    }
}

// A number is in memory or in the store, not both, so the sum counts none twice.
size_t Proofs::numbers() const { return numbers_.size() + stored(); }
size_t Proofs::stored() const { return store_ ? store_->size() : 0; }
uint64_t Proofs::storedBytes() const { return store_ ? store_->bytesInUse() : 0; }
size_t Proofs::storedToTrim(double now) const { return store_ ? store_->dueCount(now) : 0; }

size_t Proofs::bytes() const {
    // A map's node, about: its links and allocation beside the key and value.
    constexpr size_t kNode = 64;
    // An estimate. sizeof does not evaluate front(), so an empty newNumbers_ is no problem here.
    size_t total = times_.bytes() + newNumbers_.size() * (sizeof(newNumbers_.front()) + 16) +
                   newNumbersByClient_.size() * (kNode + 32) + (store_ ? store_->memoryBytes() : 0);
    for (const auto& [number, n] : numbers_) {
        total += kNode + sizeof(number) + sizeof(n) + n.codesSent.capacity() * sizeof(double) +
                 n.provedPhones.size() * (kNode + 64) + (n.held ? kNode + sizeof(number) : 0);
        total += n.strangerCodes.bytes();
        for (const auto& [key, c] : n.phones)
            total += kNode + sizeof(key) + key.capacity() + sizeof(c) + c.codesSent.capacity() * sizeof(double);
    }
    return total;
}

// Returns the first broken rule in words, or an empty string when all hold.
std::string Proofs::checkConsistent() const {
    size_t heldNow = 0;
    for (const auto& [number, n] : numbers_) {
        if (!times_.has(number)) return number + " is in memory without its idle time";
        if (store_ && store_->get(number)) return number + " is both in memory and in the store";
        if (!n.held) continue;
        ++heldNow;
        // Exact comparison of doubles is right here: both come from the same function, and differ
        // only if counts changed without place running after.
        if (n.bindsUntil != bindsUntil(n)) return number + " is held by an end its counts no longer have";
        if (!heldOrder_.count({n.bindsUntil, number})) return number + " is held but not in the index";
    }
    // Every held number was found in the index above, so equal sizes mean the index has nothing
    // else.
    if (heldNow != heldOrder_.size()) return "the index holds numbers that are not held";
    if (times_.size() != numbers_.size()) return "idle times of numbers no longer in memory";
    // Without a store there is nowhere to move what still binds, so the limit may then be
    // exceeded.
    if (heldNow > numbersInMemory && !noStore_) return "more numbers held in memory than it keeps";
    return {};
}

// The world's side: the asker of a request, and the proofs counted under the world's lock.

void OperatorWorld::Impl::touchAccountLocked(const std::string& mobileNumber) {
    const double now = plat::Clock::now();
    // At least as long as a freeze, so that nothing is taken for idle while a freeze of that
    // length could still be running.
    const double window = std::max(Proofs::kCodeWindowSeconds, freezeSeconds());
    accountTimes.sweep(now, window, [&](const std::string& number) {
        auto it = accounts.find(number);
        // An idle account goes only when it is no person's and has no registered phone.
        if (it != accounts.end() && !personLocked(number) && it->second.phone.empty()) accounts.erase(it);
    });
    // Only an account kept already is timed: a number asked for keeps nothing here before the
    // proofs admit it.
    if (accounts.count(mobileNumber)) accountTimes.touch(mobileNumber, now);
    proofs.touch(mobileNumber, now, window);
}

bool OperatorWorld::Impl::isFrozenLocked(const std::string& mobileNumber, const Asker& asker) const {
    return proofs.frozen(mobileNumber, asker, plat::Clock::now());
}

OperatorWorld::Asker OperatorWorld::Impl::askerLocked(const std::string& token, const std::string& mobileNumber) const {
    // The phone is the token's channel, whatever device id it named.
    auto account = accounts.find(mobileNumber);
    const std::string registered = account != accounts.end() ? account->second.phone : std::string();
    const std::string phone = sessions.channelFor(token);
    Asker asker;
    // A token without a channel stands as a phone of its own, so the asker's phone is never empty.
    // The registered phone is compared with the plain channel, which this made-up name cannot
    // match.
    asker.phone = phone.empty() ? "token:" + token : phone;
    if (!registered.empty() && phone == registered) asker.kind = Asker::Kind::RegisteredPhone;
    else if (proofs.provedPhone(mobileNumber, asker.phone, plat::Clock::now())) asker.kind = Asker::Kind::ProvedPhone;
    else asker.kind = Asker::Kind::OtherPhone;
    return asker;
}

void OperatorWorld::Impl::noteSentCodeLocked(bool bankId, const std::string& mobileNumber, const std::string& code) {
    sentCodes.push_back({bankId, mobileNumber, code});
    // Counts every code ever noted and does not go down when old ones are dropped; codesSentSince
    // works out positions from it.
    ++sentCodesEnd;
    if (sentCodes.size() > kSentCodesKept) sentCodes.pop_front();
}

void OperatorWorld::holdProofsOfDeletedProfile(const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    // Placed again now that it is no person's: held within the memory's numbers like any other.
    impl_->touchAccountLocked(mobileNumber);
}

std::string OperatorWorld::checkProofsConsistent() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->proofs.checkConsistent();
}

OperatorWorld::Asker OperatorWorld::askerFor(const std::string& token, const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->askerLocked(token, mobileNumber);
}

bool OperatorWorld::isFrozen(const std::string& mobileNumber, const Asker& asker) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->isFrozenLocked(mobileNumber, asker);
}

bool OperatorWorld::countWrongProof(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->touchAccountLocked(mobileNumber);
    // Wrong proofs and wrong codes go into the same count, so a mix of both leads to a freeze as
    // well.
    return impl_->proofs.countWrong(mobileNumber, asker, plat::Clock::now(), impl_->freezeSeconds());
}

void OperatorWorld::countRightProof(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->proofs.countRight(mobileNumber, asker, plat::Clock::now());
}

bool OperatorWorld::countWrongCode(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->touchAccountLocked(mobileNumber);
    return impl_->proofs.countWrong(mobileNumber, asker, plat::Clock::now(), impl_->freezeSeconds());
}

void OperatorWorld::countRightCode(const std::string& mobileNumber, const Asker& asker) {
    std::lock_guard lock(impl_->mutex);
    impl_->touchAccountLocked(mobileNumber);
    impl_->proofs.countRightCode(mobileNumber, asker, plat::Clock::now());
}

OperatorWorld::CodeVerdict OperatorWorld::mayIssueCode(const std::string& mobileNumber, const Asker& asker,
                                                       const std::string& client, CapWait* capped) {
    std::lock_guard lock(impl_->mutex);
    impl_->touchAccountLocked(mobileNumber);
    const double now = plat::Clock::now();
    Proofs::CapVerdict verdict;
    const CodeVerdict result = impl_->proofs.mayIssueCode(mobileNumber, asker, now, client, &verdict);
    // Turns the time of retry into seconds to wait, and never a negative number.
    if (capped) *capped = {verdict.cap, std::max(0.0, verdict.retryAt - now)};
    return result;
}

void OperatorWorld::rememberSms(const std::string& mobileNumber, const std::string& code) {
    std::lock_guard lock(impl_->mutex);
    impl_->lastSmsNumber = mobileNumber;
    impl_->lastSmsCode = code;
    impl_->noteSentCodeLocked(false, mobileNumber, code);
}

// Returns the codes noted since `mark` and moves it to the end. With 10 noted and 4 kept, first is
// 6: a mark of 8 gives the last two, while a mark of 3 starts at 6, as the earlier ones are
// dropped.
std::vector<OperatorWorld::SentCode> OperatorWorld::codesSentSince(uint64_t& mark) const {
    std::lock_guard lock(impl_->mutex);
    const uint64_t first = impl_->sentCodesEnd - impl_->sentCodes.size();
    std::vector<SentCode> out;
    for (uint64_t n = std::max(mark, first); n < impl_->sentCodesEnd; ++n) out.push_back(impl_->sentCodes[n - first]);
    mark = impl_->sentCodesEnd;
    return out;
}

std::optional<std::pair<std::string, std::string>> OperatorWorld::lastSms() const {
    std::lock_guard lock(impl_->mutex);
    // An empty code means that no SMS has been remembered yet.
    if (impl_->lastSmsCode.empty()) return std::nullopt;
    return std::make_pair(impl_->lastSmsNumber, impl_->lastSmsCode);
}

}  // namespace tovan::service
