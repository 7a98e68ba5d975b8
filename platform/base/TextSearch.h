#pragma once
#include <string>
#include <string_view>

namespace plat {

// The platform's case- and diacritic-insensitive text matching (a predicate's "contains[cd]").
// A text is case folded, canonically decomposed and stripped of its combining marks, so "É"
// and "e" match, and "Å" matches "a"; letters that have no decomposition (ø, æ, ß) stay
// letters of their own. Any thread.
std::u16string foldedForSearch(std::string_view text);
// Whether the folded text holds the folded part; an empty part is held by nothing.
bool containsFolded(std::u16string_view foldedText, std::u16string_view foldedPart);
bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view part);

}  // namespace plat
