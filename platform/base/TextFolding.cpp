#include "platform/base/TextFolding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace plat {

namespace {

// Letters whose stroke the platform treats as a diacritic; Unicode does not decompose them.
UChar32 withoutStroke(UChar32 c) {
    switch (c) {
        case 0x00D8: return 'O';
        case 0x00F8: return 'o';
        case 0x0110: return 'D';
        case 0x0111: return 'd';
        case 0x0141: return 'L';
        case 0x0142: return 'l';
        default: return c;
    }
}

// The folding itself: decomposed, marks and strokes dropped, case folded, recomposed.
std::string foldedByIcu(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString decomposed = nfd->normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    // Without marks and strokes: never longer than the decomposed text, and every letter that
    // loses its stroke stays in the same plane, so the code units are written in place.
    icu::UnicodeString bare;
    char16_t* units = bare.getBuffer(std::max<int32_t>(decomposed.length(), 1));
    int32_t length = 0;
    if (units) {
        for (int32_t i = 0; i < decomposed.length();) {
            const UChar32 c = decomposed.char32At(i);
            i += U16_LENGTH(c);
            if (u_charType(c) == U_NON_SPACING_MARK) continue;
            U16_APPEND_UNSAFE(units, length, withoutStroke(c));
        }
        bare.releaseBuffer(length);
    }
    bare.foldCase();
    const icu::UnicodeString composed = nfc->normalize(bare, status);
    std::string out;
    (U_FAILURE(status) ? bare : composed).toUTF8String(out);
    return out;
}

// The lower case of the text, as the root locale (and Norwegian) has it.
std::string lowerCasedByIcu(std::string_view text) {
    icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    source.toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// Below U+0180 (ASCII, Latin-1 and Latin Extended-A) both mappings work character by
// character: each character decomposes into itself or a letter with marks that are all
// dropped, case mappings need no context there, and what remains never recomposes with a
// neighbour. So each such character's result is looked up instead of running the text
// through ICU; searches fold every name they look at, and most names are written in these
// letters alone.
constexpr UChar32 kLatinEnd = 0x180;
using LatinTable = std::array<std::string, kLatinEnd>;

LatinTable latinTable(std::string (*map)(std::string_view)) {
    LatinTable table;
    for (UChar32 c = 0; c < kLatinEnd; ++c) {
        std::string one;
        icu::UnicodeString(c).toUTF8String(one);
        table[static_cast<size_t>(c)] = map(one);
    }
    return table;
}

// The mapping of a well-formed text of such characters only (ASCII maps to its lower case
// in both); none for any other text.
std::optional<std::string> mappedLatin(std::string_view text, const LatinTable& table) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        if (bytes[i] < 0x80) {
            const char c = static_cast<char>(bytes[i++]);
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || c >= kLatinEnd) return std::nullopt;
        out += table[static_cast<size_t>(c)];
    }
    return out;
}

}  // namespace

std::string foldedForSearch(std::string_view text) {
    static const LatinTable folds = latinTable(foldedByIcu);
    if (auto latin = mappedLatin(text, folds)) return std::move(*latin);
    return foldedByIcu(text);
}

std::string lowerCased(std::string_view text) {
    static const LatinTable lowers = latinTable(lowerCasedByIcu);
    if (auto latin = mappedLatin(text, lowers)) return std::move(*latin);
    return lowerCasedByIcu(text);
}

bool containsFolded(std::string_view text, std::string_view foldedPart) {
    if (foldedPart.empty()) return true;
    return foldedForSearch(text).find(foldedPart) != std::string::npos;
}

bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view part) {
    return containsFolded(text, foldedForSearch(part));
}

}  // namespace plat
