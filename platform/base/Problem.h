#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace plat {

// What went wrong, kept as a text key and the values its text names rather than as a
// sentence, so that it reaches the person in their language: text() words it through the
// string tables when it is told. A value is a text as it stands (a path, a number, the
// system's own error) or a problem of its own (the reason within a reason), worded in turn.
class Problem {
public:
    Problem() = default;  // none
    explicit Problem(std::string key, std::vector<Problem> values = {});
    // A value given as it stands, never looked up.
    static Problem verbatim(std::string text);

    bool empty() const { return key_.empty() && !isVerbatim_; }
    explicit operator bool() const { return !empty(); }
    const std::string& key() const { return key_; }  // "" for a verbatim value
    const std::vector<Problem>& values() const { return values_; }

    // The key's text in the phone's language with each "%@" filled by the next value. The
    // string tables' text, also while the screens show keys: a line on stderr is read, not
    // matched. A key without a text gives the key and its values, so nothing is lost.
    std::string text() const;

private:
    std::string key_;
    std::string verbatim_;
    bool isVerbatim_ = false;
    std::vector<Problem> values_;
};

// The problem's text(), for messages and test failures.
std::ostream& operator<<(std::ostream& out, const Problem& problem);

// A problem the platform meets on its own, with no caller to hand it to (a damaged file moved
// aside, a write that failed): one line "tovan: TEXT" on stderr.
void tell(const Problem& problem);

}  // namespace plat
