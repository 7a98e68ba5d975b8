#include "platform/base/TextFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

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

}  // namespace

std::string foldedForSearch(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString decomposed = nfd->normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        bare.append(withoutStroke(c));
    }
    bare.foldCase();
    icu::UnicodeString composed = nfc->normalize(bare, status);
    std::string out;
    (U_FAILURE(status) ? bare : composed).toUTF8String(out);
    return out;
}

bool containsFolded(std::string_view text, std::string_view foldedPart) {
    if (foldedPart.empty()) return true;
    return foldedForSearch(text).find(foldedPart) != std::string::npos;
}

bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view part) {
    return containsFolded(text, foldedForSearch(part));
}

}  // namespace plat
