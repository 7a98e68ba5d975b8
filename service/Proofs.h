#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "service/detail/IdleTimes.h"

namespace tovan::service {

// Who asks for a proof of a number (an SMS code, card digits, a BankID answer): the phone the
// number's profile is registered on, a phone that proved the number by an SMS code sent to it
// within the last day, or any other phone. Each phone counts on its own, so that what one phone
// does freezes or spends nothing of another's.
struct ProofAsker {
    enum class Kind { RegisteredPhone, ProvedPhone, OtherPhone };
    Kind kind = Kind::RegisteredPhone;
    // The asking phone: its device id, or its token when its channel named none. Empty for the
    // registered phone as the session and the console name it.
    std::string phone;

    // What its counts are kept under: the registered phone's are the person's own phone's,
    // whatever its device id; every other phone's are its own.
    std::string key() const { return kind == Kind::RegisteredPhone ? std::string() : "phone:" + phone; }
};

// The proofs of each number by asker: wrong ones in a row and the freeze they lead to, the SMS
// codes sent in the last hour, the wrong BankID answers of the last day. Two counts of a number
// are shared, so that guessing stays bounded however many phones a stranger names:
// - the wrong BankID answers that named the person's own identity number from phones that are
//   neither her registered phone nor one that proved her SMS code (only those could be a
//   stranger who knows her identity number guessing the code), at most
//   kBankIdWrongAnswersPerDay of them in a day, past which no answer of such a phone is judged;
// - the wrong SMS codes from phones other than her registered one in the last day: past
//   kWrongCodesBeforeProofsShare, a right code still proves the number for the road it serves
//   but makes its phone no proved phone (its BankID answers count with the other phones').
// Not thread-safe: the operator world's lock guards it. Times are plat::Clock's, passed in.
class Proofs {
public:
    static constexpr int kWrongInARow = 3;
    static constexpr size_t kCodesPerHour = 5;
    static constexpr double kCodeWindowSeconds = 60 * 60;
    static constexpr double kDaySeconds = 24 * 60 * 60;
    static constexpr size_t kBankIdWrongAnswersPerDay = 9;
    static constexpr size_t kWrongCodesBeforeProofsShare = 1000;

    bool frozen(const std::string& number, const ProofAsker& asker, double now) const;
    // A wrong proof of the asker; true when it is the one that froze the asker's proofs for
    // freezeSeconds.
    bool countWrong(const std::string& number, const ProofAsker& asker, double now, double freezeSeconds);
    void countRight(const std::string& number, const ProofAsker& asker, double now);
    // Whether a new SMS code may go to the number for the asker now; counts it when it may.
    bool mayIssueCode(const std::string& number, const ProofAsker& asker, double now);

    // A wrong SMS code: counted as a wrong proof of the asker, and, from any phone but the
    // registered one, in the number's day of wrong codes. True when it froze the asker.
    bool countWrongCode(const std::string& number, const ProofAsker& asker, double now, double freezeSeconds);
    // A right SMS code: the asker's count starts again, and the phone is a proved phone of the
    // number for a day unless the day's wrong codes passed kWrongCodesBeforeProofsShare.
    void countRightCode(const std::string& number, const ProofAsker& asker, double now);
    bool provedPhone(const std::string& number, const std::string& phone, double now) const;

    // Whether the asker's BankID answers are spent for the day: its own, or, for any other
    // phone, those the other phones share.
    bool bankIdSpent(const std::string& number, const ProofAsker& asker, double now) const;
    // A wrong BankID answer: counted for the asker's day, and for the other phones' shared day
    // when it named the person's identity number from one of them; then as a wrong proof.
    // True when it froze the asker.
    bool countWrongBankId(const std::string& number, const ProofAsker& asker, bool rightIdentityNumber, double now,
                          double freezeSeconds);

    // The number's proofs were counted now. What nothing counts any more goes: a number idle
    // past `windowSeconds` is let go whole when it is no person's; a person's keeps only the
    // counts still within their time (a freeze, the hour's codes, the day's answers).
    void touch(const std::string& number, double now, double windowSeconds,
               const std::function<bool(const std::string& number)>& isPerson);
    size_t numbers() const { return numbers_.size(); }

private:
    struct Counts {
        int wrongInARow = 0;
        double frozenUntil = 0;
        std::deque<double> codesSent;        // of the last hour
        std::deque<double> wrongBankIdAnswers;  // of the last day
    };
    struct Number {
        std::map<std::string, Counts> askers;       // by ProofAsker::key
        std::deque<double> strangersBankIdAnswers;  // the other phones' shared day
        std::deque<double> wrongCodes;              // from phones other than the registered one
        std::map<std::string, double> provedPhones;  // phone -> when it proved the number
        size_t pruneAt = kPruneFloor;  // askers counted when the number is pruned next
    };
    static constexpr size_t kPruneFloor = 64;
    const Counts* counts(const std::string& number, const ProofAsker& asker) const;
    // Lets go of the counts that nothing counts any more; false when nothing of the number is
    // left.
    static bool prune(Number& number, double now);

    std::map<std::string, Number> numbers_;
    detail::IdleTimes times_;
};

}  // namespace tovan::service
