#include <string>

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include "platform/base/TextFolding.h"

namespace {

using plat::foldedForSearch;

std::string utf8(UChar32 c) {
    std::string out;
    icu::UnicodeString(c).toUTF8String(out);
    return out;
}

TEST(TextFoldingTest, CaseAndDiacriticsAreDroppedLigaturesStay) {
    const std::pair<std::string, std::string> cases[] = {
        {"Per OLSEN 42", "per olsen 42"},
        {"Øystein Ødegård", "oystein odegard"},
        {"ÅSE", "ase"},
        {"Ærling Dæhli", "ærling dæhli"},
        {"Élise Märta Ümit", "elise marta umit"},
        {"Đorđe Łukasz", "dorde lukasz"},
        {"Straße", "strasse"},
        {"İda", "ida"},
        {"e\xCC\x81mil", "emil"},  // a combining acute after the letter
        {"Юрий", "юрии"},
        {"\xC7\x84", "\xC7\x86"},  // DŽ, beyond the Latin letters of Western names
        {"a\xFF", "a\xEF\xBF\xBD"},  // an ill-formed byte reads as U+FFFD
        {"", ""},
    };
    for (const auto& [text, folded] : cases) EXPECT_EQ(foldedForSearch(text), folded) << text;
    EXPECT_TRUE(plat::containsIgnoringCaseAndDiacritics("Bjørn Øy", "BJORN oy"));
    // Lower case alone keeps every mark.
    EXPECT_EQ(plat::lowerCased("ÅSE Østby Élise İda ŁUKASZ"), "åse østby élise i\xCC\x87" "da łukasz");
    EXPECT_FALSE(plat::containsIgnoringCaseAndDiacritics("Bjørn Øy", "bjørnø"));
}

// Latin text is folded and lower-cased a character at a time; a text with any other character
// goes through the whole-text mapping. Both must agree for every Latin character in any
// neighbourhood.
TEST(TextFoldingTest, LatinCharactersMapAsTheWholeTextDoes) {
    const std::string other = "\xE4\xB8\x80";  // U+4E00: unchanged by folding, joins nothing
    const std::string neighbours[] = {"a", "Z", " ", "0", "\xC3\xB8", "\xC3\x85", "\xC3\x9F", "\xC4\xB0",
                                      "\xC5\x89", "e\xCC\x81", "\xC5\xBF", "\xC3\xA6"};
    for (UChar32 c = 0; c < 0x180; ++c) {
        for (const auto& n : neighbours) {
            for (const std::string& text : {utf8(c) + n + utf8(c), n + utf8(c) + n}) {
                const std::string folded = foldedForSearch(text + other);
                ASSERT_EQ(foldedForSearch(text), folded.substr(0, folded.size() - other.size())) << "U+" << std::hex << c;
                const std::string lower = plat::lowerCased(text + other);
                ASSERT_EQ(plat::lowerCased(text), lower.substr(0, lower.size() - other.size())) << "U+" << std::hex << c;
            }
        }
    }
}

}  // namespace
