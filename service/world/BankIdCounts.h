#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "service/world/Proofs.h"
#include "service/world/detail/StrangersShare.h"

namespace tovan::service {

// BankID's own counts, kept as a bank keeps them: wrong answers per identity number named,
// whoever's it is, so that no answer, text or freeze differs between her identity number and
// any other; only the count of her identity number guards her road. Each identity number is
// counted per mobile number whose page it was named on and per asker of that page (ProofAsker):
// her registered phone and each phone that proved the number count on their own, every other
// phone with the number's strangers. The freeze rule is the SMS codes' (Proofs): the third wrong
// answer in a row freezes the asker for the configured freeze; the strangers' freeze then
// doubles with each further wrong answer up to Proofs::kLongestFreezeSeconds until a right
// answer or Proofs::kQuietSeconds without a wrong one after the last freeze; past
// kWrongAnswersPerDay wrong answers in 24 hours no answer of that asker naming that identity
// number is judged.
//
// Pages, each with a fresh code, are capped per mobile number as SMS codes are: each of her
// phones kPagesPerHour an hour; the strangers' pages shared by the client address that asked
// (detail::StrangersShare: kPagesPerHour places an hour and kStrangersPagesPerDay a day, an
// address at most as many, all addresses together at most kStrangersPagesBoundPerHour and
// kStrangersPagesBoundPerDay); the number kNumberPagesPerHour an hour and kNumberPagesPerDay a
// day whoever asks, which leaves her phones kPagesPerHour an hour and kStrangersPagesPerDay a
// day whatever the strangers did; and a page takes at most kAnswersPerPage answers. So a
// number's pages take at most kNumberPagesPerDay * kAnswersPerPage answers a day, the
// strangers' kStrangersPagesBoundPerDay * kAnswersPerPage, and every identity number they name
// is one count: what bounds the memory.
// Every count is kept while it binds (a freeze, the strangers' count until its quiet window, the
// answers of the day, a page's code until it expired) and goes once nothing of it binds.
// Not thread-safe: the operator world's lock guards it. Times are plat::Clock's, passed in.
class BankIdCounts {
public:
    static constexpr size_t kPagesPerHour = 5;
    static constexpr size_t kStrangersPagesPerDay = 10;
    static constexpr size_t kStrangersPagesBoundPerHour = 2 * kPagesPerHour;
    static constexpr size_t kStrangersPagesBoundPerDay = 2 * kStrangersPagesPerDay;
    static constexpr size_t kNumberPagesPerHour = kStrangersPagesBoundPerHour + kPagesPerHour;
    static constexpr size_t kNumberPagesPerDay = kStrangersPagesBoundPerDay + kStrangersPagesPerDay;
    static constexpr size_t kAnswersPerPage = 5;
    static constexpr size_t kWrongAnswersPerDay = 9;

    // Whether a page with a code may be opened for the number and the asker, asking from the
    // client address, now; counted when it may. The number's page counts bind at least until the
    // code expires (codeUntil).
    // Which cap withholds the page's code, and from when a page may get one again: as for SMS
    // codes.
    using Cap = Proofs::Cap;
    using PageVerdict = Proofs::CapVerdict;
    PageVerdict mayOpenPage(const std::string& number, const ProofAsker& asker, const std::string& client, double now,
                            double codeUntil);

    // Why an answer of the asker naming the identity number on a page of the number is not
    // judged now; None when it is.
    enum class Refusal { None, Frozen, Spent };
    Refusal refusal(const std::string& number, const std::string& identityNumber, const ProofAsker& asker,
                    double now) const;
    // A wrong answer: counted for the identity number named; true when it froze the asker there.
    bool countWrong(const std::string& number, const std::string& identityNumber, const ProofAsker& asker, double now,
                    double freezeSeconds);
    // A right answer: the asker's count of the identity number starts again.
    void countRight(const std::string& number, const std::string& identityNumber, const ProofAsker& asker, double now);

    // What is kept now (what binds no more goes first): the counts of identity numbers, the
    // numbers with pages counted, and about what they take in bytes.
    size_t counts(double now);
    size_t numbers(double now);
    size_t bytes(double now);

private:
    struct Counts : Proofs::WrongCount {
        bool strangers = false;
        std::vector<double> wrongOfDay;  // oldest first
        double bindsUntil = 0;           // its key in ends_
    };
    struct Pages {
        std::vector<double> all;                             // opened in the last day, oldest first
        detail::StrangersShare strangers{{Proofs::kCodeWindowSeconds, kPagesPerHour, kStrangersPagesBoundPerHour},
                                         {Proofs::kDaySeconds, kStrangersPagesPerDay, kStrangersPagesBoundPerDay}};
        std::map<std::string, std::vector<double>> phones;  // by ProofAsker::key
        double codesUntil = 0;
        double bindsUntil = 0;
    };
    // A count's key: the mobile number, the identity number named and the asker's count.
    static std::string keyOf(const std::string& number, const std::string& identityNumber, const ProofAsker& asker);
    static double bindsUntil(const Counts& c);
    static double bindsUntil(const Pages& p);
    void dropEnded(double now);
    void place(const std::string& key, Counts& c);
    void place(const std::string& number, Pages& p);

    std::map<std::string, Counts> counts_;
    std::map<std::string, Pages> pages_;  // by mobile number
    // When each entry stops binding: (until, key) of counts_ and of pages_ (the latter's keys
    // marked by a leading '#', which no count's key has).
    std::set<std::pair<double, std::string>> ends_;
};

}  // namespace tovan::service
