#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "service/detail/IdleTimes.h"

namespace tovan::service {

// Who asks for a proof of a number (an SMS code, card digits, a BankID answer): the phone the
// number's profile is registered on, a phone that proved the number by an SMS code sent to it
// within the last day, or any other phone. Device ids are whatever a client names, so the
// phones of the last kind are one asker for what is counted: the number's strangers.
struct ProofAsker {
    enum class Kind { RegisteredPhone, ProvedPhone, OtherPhone };
    Kind kind = Kind::RegisteredPhone;
    // The asking phone: its device id, or its token when its channel named none. Empty for the
    // registered phone as the session and the console name it.
    std::string phone;

    // The phone itself, for what is kept per phone (the code sent to it, its BankID pages): the
    // registered phone's is the person's own phone's, whatever its device id; every other
    // phone's is its own.
    std::string key() const { return kind == Kind::RegisteredPhone ? std::string() : "phone:" + phone; }
};

// The proofs of each number: what was counted, and under whom. Her registered phone and each
// phone that proved the number keep their own counts: the third wrong proof in a row freezes
// that phone for the configured freeze, and at most kCodesPerHour SMS codes go to it an hour.
// Every other phone counts for the number's strangers, one count and one freeze whatever
// device ids they name, so that guessing is bounded per number however many phones ask:
// - their third wrong proof freezes them all for the configured freeze, and every wrong proof
//   after it freezes them again for twice the last freeze, up to kLongestFreezeSeconds; no
//   proof of theirs is judged meanwhile. A right proof, or kQuietSeconds after the last freeze
//   ended without a wrong one, starts the count again;
// - they get at most kCodesPerHour SMS codes an hour and kStrangersCodesPerDay a day together;
// - their wrong BankID answers of a day are one day's, at most kBankIdWrongAnswersPerDay.
// Nothing a stranger sends freezes, or uses up the codes of, her registered phone or a proved
// phone. Whoever asks, a number gets at most kNumberCodesPerHour codes an hour and
// kNumberCodesPerDay a day, the strangers' share leaving room for hers.
// Not thread-safe: the operator world's lock guards it. Times are plat::Clock's, passed in.
class Proofs {
public:
    static constexpr int kWrongInARow = 3;
    static constexpr size_t kCodesPerHour = 5;
    static constexpr size_t kStrangersCodesPerDay = 10;
    static constexpr size_t kNumberCodesPerHour = 10;
    static constexpr size_t kNumberCodesPerDay = 20;
    static constexpr double kCodeWindowSeconds = 60 * 60;
    static constexpr double kDaySeconds = 24 * 60 * 60;
    static constexpr double kLongestFreezeSeconds = 7 * kDaySeconds;
    static constexpr double kQuietSeconds = 90 * kDaySeconds;
    // The strangers' freezes double from at least this, however short the configured one.
    static constexpr double kShortestGrowingFreezeSeconds = 2 * 60;
    static constexpr size_t kBankIdWrongAnswersPerDay = 9;
    // Numbers no person holds whose counts are kept at most; past them the one whose strangers
    // made the fewest wrong proofs (the oldest among equals) goes.
    static constexpr size_t kNumbersHeld = 16384;

    // How long the strangers' wrong proof number `wrong` (of their current count) freezes them;
    // 0 before the third.
    static double strangersFreeze(int wrong, double freezeSeconds);

    bool frozen(const std::string& number, const ProofAsker& asker, double now) const;
    // A wrong proof of the asker; true when it froze the asker's proofs.
    bool countWrong(const std::string& number, const ProofAsker& asker, double now, double freezeSeconds);
    // A right proof: the asker's count starts again.
    void countRight(const std::string& number, const ProofAsker& asker, double now);
    // Whether a new SMS code may go to the number for the asker now; counts it when it may.
    bool mayIssueCode(const std::string& number, const ProofAsker& asker, double now);

    // A right SMS code: counted right, and the phone is a proved phone of the number for a day.
    void countRightCode(const std::string& number, const ProofAsker& asker, double now);
    bool provedPhone(const std::string& number, const std::string& phone, double now) const;

    // Whether the asker's wrong BankID answers of the day are spent.
    bool bankIdSpent(const std::string& number, const ProofAsker& asker, double now) const;
    // A wrong BankID answer: counted for the asker's day, then as a wrong proof. True when it
    // froze the asker.
    bool countWrongBankId(const std::string& number, const ProofAsker& asker, double now, double freezeSeconds);

    // The number's proofs are counted now. A number idle past `windowSeconds` keeps only the
    // counts still within their time (a freeze, the strangers' count until its quiet window,
    // the codes of the day, the day's answers, the proved phones) and goes when none is left;
    // past kNumbersHeld numbers of no person, the least guarded goes.
    void touch(const std::string& number, double now, double windowSeconds,
               const std::function<bool(const std::string& number)>& isPerson);
    size_t numbers() const { return numbers_.size(); }

private:
    struct Counts {
        int wrong = 0;  // a phone's: in a row; the strangers': since their count started
        double frozenUntil = 0;
        double lastWrong = 0;
        std::vector<double> codesSent;           // of the last day
        std::vector<double> wrongBankIdAnswers;  // of the last day
    };
    // Where a number of no person stands among those that may go: fewest wrong proofs first,
    // then the longest untouched.
    using HeldKey = std::tuple<int, uint64_t, std::string>;
    struct Number {
        Counts strangers;
        std::map<std::string, Counts> phones;        // by ProofAsker::key: hers and the proved
        std::vector<double> codesSent;               // to the number, of the last day
        std::map<std::string, double> provedPhones;  // phone -> when it proved the number
        bool held = false;                           // in heldOrder_ (no person's)
        HeldKey heldKey;
    };
    const Counts* counts(const std::string& number, const ProofAsker& asker) const;
    Counts& counts(Number& number, const ProofAsker& asker);
    // The strangers' count starts again once it has been quiet long enough.
    static void settle(Counts& strangers, double now);
    // Lets go of the counts that nothing counts any more; false when nothing of the number is
    // left.
    static bool prune(Number& number, double now);
    void place(const std::string& number, Number& n, bool held);
    void forget(std::map<std::string, Number>::iterator it);

    std::map<std::string, Number> numbers_;
    std::set<HeldKey> heldOrder_;
    uint64_t touches_ = 0;
    detail::IdleTimes times_;
};

}  // namespace tovan::service
