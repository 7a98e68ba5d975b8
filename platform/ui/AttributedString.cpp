/*
 * Edits and measures UTF-8 text by positions counted in UTF-16 units, the unit its ranges,
 * selections and carets use. byteOffset turns such a position into a byte index, and replace and
 * substring cut the string with it. decode is the shared reader beneath them and keeps going over
 * malformed bytes. lastCharacterLength groups code points into what a user sees as one character,
 * so that backward deletion removes it whole.
 */
#include "platform/ui/AttributedString.h"

#include <algorithm>
#include <utility>

#include "platform/base/Types.h"

namespace plat::ui {

size_t AttributedString::length() const { return utf16::length(string); }

AttributedString AttributedString::inColor(std::string text, Color color) {
    AttributedString coloured(std::move(text));
    Run run;
    run.range = {0, coloured.length()};
    run.foregroundColor = color;
    coloured.addAttributes(run);
    return coloured;
}

// The last matching run wins where runs overlap, and null means no run covers the position. The
// pointer refers into runs, so it is good only until that list changes.
const AttributedString::Run* AttributedString::runAt(size_t position) const {
    const Run* found = nullptr;
    for (const auto& run : runs)
        if (position >= run.range.location && position < run.range.end()) found = &run;
    return found;
}

namespace utf16 {

namespace {
// Decodes one code point at text[i]; sets len (at least 1). Invalid bytes give U+FFFD.
char32_t decode(const std::string& text, size_t i, size_t& len) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    len = 1;
    if (b0 < 0x80) return b0;
    // The lead byte gives the sequence length and the top bits. For C3 A9, n is 2 and cp starts as
    // 3; the loop then makes (3 << 6) | 0x29, which is E9.
    size_t n;
    char32_t cp;
    if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07; }
    else return 0xFFFD;
    if (i + n > text.size()) return 0xFFFD;
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Set only once every continuation byte has passed, so after a broken sequence the caller
    // moves on by one byte.
    len = n;
    return cp;
}
// Code points from 0x10000 up need a surrogate pair in UTF-16.
size_t unitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }
}  // namespace

size_t length(const std::string& text) { return plat::utf16Length(text); }

size_t byteOffset(const std::string& text, size_t position) {
    size_t units = 0, i = 0;
    while (i < text.size()) {
        size_t len;
        const char32_t cp = decode(text, i, len);
        const size_t u = cp == 0xFFFD && len == 1 && static_cast<unsigned char>(text[i]) >= 0x80 ? 1 : unitsOf(cp);
        // A position inside a surrogate pair falls back to the start of its character. In "a", a
        // four-byte emoji and "b", positions 1 and 2 both give byte 1, and position 3 gives byte
        // 5.
        if (units + u > position) return i;
        units += u;
        i += len;
    }
    return text.size();
}

// Positions past the end stop at the end, so a location beyond the text appends the replacement.
std::string replace(const std::string& text, Range range, const std::string& replacement) {
    const size_t start = byteOffset(text, range.location);
    const size_t end = byteOffset(text, range.location + range.length);
    std::string out = text.substr(0, start);
    out += replacement;
    if (end < text.size()) out += text.substr(end);
    return out;
}

std::string substring(const std::string& text, Range range) {
    const size_t start = byteOffset(text, range.location);
    const size_t end = byteOffset(text, range.location + range.length);
    return text.substr(start, end > start ? end - start : 0);
}

size_t lastCharacterLength(const std::string& text) {
    // Marks, variation selectors, skin tones and joined emoji belong to the character before.
    auto extends = [](char32_t cp) {
        return (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
               (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0x1F3FB && cp <= 0x1F3FF) || cp == 0x200D ||
               (cp >= 0xE0020 && cp <= 0xE007F);
    };
    auto regional = [](char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; };
    size_t groupUnits = 0;
    char32_t previous = 0;
    int regionalRun = 0;
    // Walks from the front because joining depends on what came before; only the size of the
    // latest group is kept.
    for (char32_t cp : codePoints(text)) {
        // Regional indicators pair up into flags, so one joins only after an odd run. Four in a
        // row form two groups, and the result is 4 units for the second flag.
        const bool join = groupUnits > 0 &&
                          (extends(cp) || previous == 0x200D || (regional(cp) && regional(previous) && regionalRun % 2 == 1));
        if (join)
            groupUnits += unitsOf(cp);
        else
            groupUnits = unitsOf(cp);
        regionalRun = regional(cp) ? regionalRun + 1 : 0;
        previous = cp;
    }
    return groupUnits;
}

Range clamp(const std::string& text, Range range) {
    const size_t length = utf16::length(text);
    // The location is limited first so that the subtraction below cannot wrap. For a text of
    // length 3, {5, 2} becomes {3, 0} and {2, 5} becomes {2, 1}.
    if (range.location > length) range.location = length;
    if (range.end() > length) range.length = length - range.location;
    return range;
}

// Replacing {2, 3} with "xy" puts the caret at 4, or at the end of the edited text if that is
// shorter.
Range caretAfterReplacing(const std::string& edited, Range range, const std::string& replacement) {
    return {std::min(range.location + length(replacement), length(edited)), 0};
}

// A selection is deleted as it stands, and a caret at 0 has nothing to delete. For "e" plus a
// combining accent with the caret at 2, the range is {0, 2}, so the accent is not removed alone.
std::optional<Range> backwardDeletionRange(const std::string& text, Range selection) {
    if (selection.length > 0) return selection;
    if (selection.location == 0) return std::nullopt;
    const size_t back = lastCharacterLength(substring(text, {0, selection.location}));
    return Range{selection.location - back, back};
}

std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t len;
        out.push_back(decode(text, i, len));
        i += len;
    }
    return out;
}

std::string fromCodePoints(const std::vector<char32_t>& points) {
    std::string out;
    for (char32_t cp : points) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Six bits go into each trailing byte and the rest into the lead: 20AC becomes E2 82
            // AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace utf16

}  // namespace plat::ui
