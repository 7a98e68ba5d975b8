/*
 * Reduces UTF-8 text to case-folded UTF-16 without non-spacing marks, so that a plain code-unit
 * find between two texts folded alike answers the search.
 */
#include "platform/base/TextSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace plat {

std::u16string foldedForSearch(std::string_view text) {
    icu::UnicodeString folded = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    folded.foldCase();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed;
    if (U_SUCCESS(status)) decomposed = nfd->normalize(folded, status);
    // The search then still ignores case, but precomposed accents keep their marks.
    if (U_FAILURE(status)) decomposed = folded;
    std::u16string out;
    out.reserve(static_cast<size_t>(decomposed.length()));
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        const int32_t width = U16_LENGTH(c);
        // An é is by now e and U+0301, so only e stays; ø has no decomposition and remains ø.
        if (u_charType(c) != U_NON_SPACING_MARK) out.append(decomposed.getBuffer() + i, static_cast<size_t>(width));
        i += width;
    }
    return out;
}

bool containsFolded(std::u16string_view foldedText, std::u16string_view foldedPart) {
    // find() would report an empty part at 0; here it matches nothing, nor does a part of
    // combining marks alone, which folds to empty.
    return !foldedPart.empty() && foldedText.find(foldedPart) != std::u16string_view::npos;
}

bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view part) {
    return containsFolded(foldedForSearch(text), foldedForSearch(part));
}

}  // namespace plat
