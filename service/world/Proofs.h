#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "service/world/ProofStore.h"
#include "service/world/detail/IdleTimes.h"
#include "service/world/detail/StrangersShare.h"

namespace tovan::service {

// Who asks for a proof of a number (an SMS code, card digits, a BankID answer): the phone the
// number's profile is registered on, a phone that proved the number by an SMS code sent to it
// within the last day, or any other phone. A phone is its channel (Sessions), never the device
// id a client names, so the phones of the last kind, whatever they name, are one asker for what
// is counted: the number's strangers.
struct ProofAsker {
    enum class Kind { RegisteredPhone, ProvedPhone, OtherPhone };
    Kind kind = Kind::RegisteredPhone;
    // The asking phone: its channel's id, or its token when it has none. Empty for the
    // registered phone as the session and the console name it.
    std::string phone;

    // The phone itself, for what is kept per phone (the code sent to it, its BankID pages): the
    // registered phone's is the person's own phone's, whatever its channel; every other phone's
    // is its own.
    std::string key() const { return kind == Kind::RegisteredPhone ? std::string() : "phone:" + phone; }
};

// The proofs of each number (SMS codes and card digits together; BankID answers are counted
// apart, per identity number named, in BankIdCounts): what was counted, and under whom. Her registered
// phone and each phone that proved the number keep their own counts: the third wrong proof in a
// row freezes that phone's proofs for the configured freeze, and at most kCodesPerHour SMS codes
// go to it an hour. Every other phone counts for the number's strangers, one count and one
// freeze whatever they name, so that guessing is bounded per number however many
// phones ask:
// - their third wrong proof freezes them all for the configured freeze, and every wrong proof
//   after it freezes them again for twice the last freeze, up to kLongestFreezeSeconds; no
//   proof of theirs is judged meanwhile. A right proof, or kQuietSeconds after the
//   last freeze ended without a wrong one, starts the count again;
// - their SMS codes are shared by the client address that asked (detail::StrangersShare):
//   kCodesPerHour places an hour and kStrangersCodesPerDay a day, an address at most as many
//   as the places, an address holding fewer places taking one from the address holding the
//   most, and all addresses together at most twice the places (kStrangersCodesBoundPerHour,
//   kStrangersCodesBoundPerDay). So a phone of hers that proved nothing, asking from an address
//   of its own, gets a code unless the strangers asked from kCodesPerHour other addresses
//   within the hour (kStrangersCodesPerDay within the day).
// Nothing a stranger sends freezes, or uses up the codes of, her registered phone or a proved
// phone. Whoever asks, a number gets at most kNumberCodesPerHour codes an hour and
// kNumberCodesPerDay a day: the strangers' bound and what is left for her phones whatever the
// strangers did (her registered phone's own hour's codes, and as many a day as the strangers'
// places), so the number's caps never close her phones where the strangers took their share.
// Every count is kept while it binds, whatever other numbers are counted: what bounds the
// memory is what it costs to make a number counted, and what memory cannot hold goes to the
// service's own store on disk (ProofStore), never away. A number no person holds is counted only
// once the service sends it a code (a code answered without one sent is not judged), and a code
// to such a number not counted yet takes a place: at most kNewNumbersPerHour an hour in all and
// kNewNumbersPerClientPerHour for one client address, and once fewer places are left in the
// hour than an address has taken, that address is refused, so the one that took most is refused
// first (NoPlace). At most numbersInMemory such numbers are held in memory; past them the one
// whose counts end soonest goes to the store, and comes back when it is counted again. Only when
// no store can be made does a new number wait for a spent one (NoPlace).
// Not thread-safe: the operator world's lock guards it. Times are plat::Clock's, passed in.
class Proofs {
public:
    static constexpr int kWrongInARow = 3;
    static constexpr size_t kCodesPerHour = 5;
    static constexpr size_t kStrangersCodesPerDay = 10;
    static constexpr size_t kStrangersCodesBoundPerHour = 2 * kCodesPerHour;
    static constexpr size_t kStrangersCodesBoundPerDay = 2 * kStrangersCodesPerDay;
    static constexpr size_t kNumberCodesPerHour = kStrangersCodesBoundPerHour + kCodesPerHour;
    static constexpr size_t kNumberCodesPerDay = kStrangersCodesBoundPerDay + kStrangersCodesPerDay;
    static constexpr double kCodeWindowSeconds = 60 * 60;
    static constexpr double kDaySeconds = 24 * 60 * 60;
    static constexpr detail::StrangersShare::Window kStrangersCodesHour{kCodeWindowSeconds, kCodesPerHour,
                                                                        kStrangersCodesBoundPerHour};
    static constexpr detail::StrangersShare::Window kStrangersCodesDay{kDaySeconds, kStrangersCodesPerDay,
                                                                       kStrangersCodesBoundPerDay};
    // How long an SMS code answers, whatever keeps the token that asked for it in use. A number's
    // codes of the day bind its counts for a day, so its count outlives every code of it: no
    // answer is judged that is not counted.
    static constexpr double kCodeLifetimeSeconds = 5 * 60;
    static_assert(kCodeLifetimeSeconds <= kDaySeconds);
    static constexpr double kLongestFreezeSeconds = 7 * kDaySeconds;
    static constexpr double kQuietSeconds = 90 * kDaySeconds;
    // The strangers' freezes double from at least this, however short the configured one.
    static constexpr double kShortestGrowingFreezeSeconds = 2 * 60;
    // Numbers no person holds whose counts are kept in memory at once, and the new ones that
    // may be counted in an hour, in all and per client address.
    static constexpr size_t kNumbersHeld = 16384;
    static constexpr size_t kNewNumbersPerHour = 1024;
    static constexpr size_t kNewNumbersPerClientPerHour = 64;
    // Stored rows written again smaller (their codes of the day over) by one request that reaches
    // the store, those due first first: a day's rows (24 576 at most) come due together, and
    // rewritten at once they would hold the world's lock for seconds. The rest wait for the next
    // requests; meanwhile a row not yet rewritten costs only its bytes on disk, since whatever
    // reads it for a change drops what is past its day first (prune). A row comes to the store
    // with a request, and each request that counts rewrites up to this many: however many came
    // due at once, the requests that follow catch up within a few hundred.
    static constexpr size_t kRowsTrimmedPerRequest = 64;

    Proofs();
    ~Proofs();
    Proofs(const Proofs&) = delete;
    Proofs& operator=(const Proofs&) = delete;

    // Whether a number is a person's: set by the world; a person's counts are never held
    // within numbersInMemory, nor stored (persons are bounded by their registrations).
    std::function<bool(const std::string& number)> isPerson;
    // Numbers of no person held in memory at most (a test's smaller figure shows the store).
    size_t numbersInMemory = kNumbersHeld;

    // How long the strangers' wrong proof number `wrong` (of their current count) freezes them;
    // 0 before the third.
    static double strangersFreeze(int wrong, double freezeSeconds);
    // One asker's count of wrong proofs and its freeze, as every road counts them.
    struct WrongCount {
        int wrong = 0;  // a phone's: in a row; the strangers': since their count started
        double frozenUntil = 0;
        double lastWrong = 0;
        // A wrong proof; true when it froze the asker. Her own phones freeze for the configured
        // time every third in a row; the strangers' freeze grows (strangersFreeze).
        bool countWrong(bool strangers, double now, double freezeSeconds);
        // The strangers' count starts again once it has been quiet long enough.
        void settle(double now);
    };

    bool frozen(const std::string& number, const ProofAsker& asker, double now) const;
    // A wrong proof of the asker; true when it froze the asker's proofs. A number no person holds
    // that is not counted (no code was sent to it) counts nothing.
    bool countWrong(const std::string& number, const ProofAsker& asker, double now, double freezeSeconds);
    // A right proof: the asker's count starts again.
    void countRight(const std::string& number, const ProofAsker& asker, double now);
    // Which cap withholds a code (an SMS code, or a BankID page's): the asking phone's own (her
    // registered or a proved phone), the strangers' (their share, that of the asking address or
    // all of theirs), or the number's; and from when one may go again (the latest of the caps
    // met).
    enum class Cap { None, Phone, Strangers, Number };
    struct CapVerdict {
        Cap cap = Cap::None;
        double retryAt = 0;
        bool sent() const { return cap == Cap::None; }
        // A cap met that lifts at `until`.
        void meet(Cap which, double until) {
            if (sent() || until >= retryAt) *this = {which, until};
        }
    };
    // Whether a new SMS code may go to the number for the asker (from the client address) now;
    // counts it when it may. When it is Capped, `capped` says which cap and until when.
    enum class CodeVerdict { Sent, Capped, NoPlace };
    CodeVerdict mayIssueCode(const std::string& number, const ProofAsker& asker, double now, const std::string& client,
                             CapVerdict* capped = nullptr);

    // A right SMS code: counted right, and the phone is a proved phone of the number for a day.
    void countRightCode(const std::string& number, const ProofAsker& asker, double now);
    bool provedPhone(const std::string& number, const std::string& phone, double now) const;

    // The number's proofs are counted now. A number idle past `windowSeconds` keeps only the
    // counts still within their time (a freeze, the strangers' count until its quiet window,
    // the codes of the day, the proved phones) and goes when none is left.
    void touch(const std::string& number, double now, double windowSeconds);
    size_t numbers() const;
    // Numbers of no person counted in memory now, and about what all the numbers' counts take in
    // memory in bytes (the store's cache included).
    size_t held() const { return heldOrder_.size(); }
    size_t bytes() const;
    // Numbers whose counts are in the store, and about what they take on disk (ProofStore::bytesInUse).
    size_t stored() const;
    uint64_t storedBytes() const;
    // Stored rows due by `now` to be written again smaller and not yet written (for tests).
    size_t storedToTrim(double now) const;
    // What does not hold of the index of the held numbers, of their idle times and of the store
    // (each number in one place, its place following its counts); empty when all holds. For
    // tests and property targets: it walks everything.
    std::string checkConsistent() const;

private:
    // One of her phones' counts: its wrong proofs and its codes.
    struct Counts : WrongCount {
        std::vector<double> codesSent;  // of the last day
    };
    struct Number {
        WrongCount strangers;                        // their codes are counted in strangerCodes
        detail::StrangersShare strangerCodes{kStrangersCodesHour, kStrangersCodesDay};
        std::map<std::string, Counts> phones;        // her phones' (by ProofAsker::key)
        std::vector<double> codesSent;               // to the number, of the last day
        std::map<std::string, double> provedPhones;  // phone -> when it proved the number
        bool held = false;                           // in heldOrder_ (no person's)
        double bindsUntil = 0;                       // its key there
    };
    using Numbers = std::map<std::string, Number>;
    // A number's counts opened for a change: the only way to change them. When it closes, the
    // number is placed again (place), so its place follows every change by construction.
    class Change;
    // The number's counts to read: in memory, or read from the store into `scratch`; none for
    // a number not counted.
    const Number* peek(const std::string& number, Number& scratch) const;
    static const WrongCount* counts(const Number& number, const ProofAsker& asker);
    // A right proof of the asker: its count starts again.
    static void startAgain(Number& number, const ProofAsker& asker);
    static WrongCount& counts(Number& number, const ProofAsker& asker);
    // The number's counts opened for a change, brought into memory from the store when they are
    // there; made anew for a person's number (or `make`), else none.
    std::optional<Change> open(const std::string& number, double now, bool make = false);
    // Until when something of the number still binds; spent from then on.
    static double bindsUntil(const Number& number);
    // Until when something other than the strangers' count binds (codes of the day and her
    // phones' counts among them): past it the number's stored row holds the strangers' count
    // alone, so the store writes it again smaller then (trimStored).
    static double othersUntil(const Number& number);
    // Lets go of the counts that nothing counts any more (codes and sends past their day among
    // them); false when nothing of the number is left. Run wherever a number is kept: as it is
    // opened, placed and written to the store.
    static bool prune(Number& number, double now);
    // The one place that sets whether a number is held and when its counts end, and keeps the
    // index and the idle times with them; then, past numbersInMemory, lets the spent go and
    // moves the held numbers whose counts end soonest to the store. `it` is not used after.
    void place(Numbers::iterator it, double now);
    void forget(Numbers::iterator it);
    // Moves the number's counts to the store; false when there is no store to take them.
    bool spill(Numbers::iterator it, double now);
    // Writes again, without what no longer binds, at most kRowsTrimmedPerRequest of the stored
    // rows whose codes of the day are over, those due first first.
    void trimStored(double now);
    ProofStore* store();
    // Whether the client may have a code go to a number no person holds that is not counted: a
    // place of the hour (and room in memory, when no store can be made). Takes it when it may.
    bool admitNewNumber(const std::string& client, double now);
    // The number's row in the store, and back (ProofRows.cpp).
    static plat::Bytes encode(const Number& number);
    static std::optional<Number> decode(const plat::Bytes& bytes);

    Numbers numbers_;                                      // in memory
    std::set<std::pair<double, std::string>> heldOrder_;  // (bindsUntil, number) of the held in memory
    detail::IdleTimes times_;                              // of every number in memory
    std::unique_ptr<ProofStore> store_;                    // made when memory is first full
    bool noStore_ = false;                                 // none could be made
    // The places of the last hour taken for new numbers: by when, and per client address.
    std::deque<std::pair<double, std::string>> newNumbers_;
    std::map<std::string, size_t> newNumbersByClient_;
};

}  // namespace tovan::service
