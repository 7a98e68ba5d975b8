#pragma once
#include <string>
#include <string_view>

// Text comparison that ignores letter case and diacritics, as the platform's "contains[cd]"
// search does: accents and other combining marks are dropped ("Åse" reads "ase"), and so is
// the stroke of ø, đ and ł ("Øystein" reads "oystein"); ligatures such as æ stay letters of
// their own. Safe on any thread.
namespace plat {

// The folded form of UTF-8 text (lower case, NFC); ill-formed bytes become U+FFFD.
std::string foldedForSearch(std::string_view text);
// The lower case of UTF-8 text as the root locale has it (Norwegian has no rules of its own),
// whole: "İ" gives "i" and a combining dot above.
std::string lowerCased(std::string_view text);
// The folded text holds the folded part; an empty part is held by every text.
bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view part);
// The same with a part folded beforehand (foldedForSearch), for one part against many texts.
bool containsFolded(std::string_view text, std::string_view foldedPart);

}  // namespace plat
