#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace plat::ui {

// A range of a text in UTF-16 units, as the platform counts.
struct Range {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const Range&) const = default;
    size_t end() const { return location + length; }
};

// A text with attribute runs over UTF-16 ranges.
struct AttributedString {
    struct Run {
        Range range;
        std::optional<Font> font;
        std::optional<Color> foregroundColor;
        std::optional<Color> backgroundColor;
        bool underline = false;
        bool strikethrough = false;
        double kern = 0;
        double lineSpacing = 0;
        std::string link;
    };

    std::string string;
    std::vector<Run> runs;

    AttributedString() = default;
    explicit AttributedString(std::string text) : string(std::move(text)) {}

    // The whole text in one colour, as a field's placeholder in a colour of its own.
    static AttributedString inColor(std::string text, Color color);

    void addAttributes(const Run& run) { runs.push_back(run); }
    size_t length() const;  // UTF-16 units
    // The last run covering a UTF-16 position (later runs win), or null.
    const Run* runAt(size_t position) const;
};

// UTF-16 helpers for ranges over UTF-8 texts.
namespace utf16 {
size_t length(const std::string& text);
// The byte offset of a UTF-16 position (the end when beyond); a position inside a surrogate
// pair maps to the start of its character.
size_t byteOffset(const std::string& text, size_t position);
// The text with the UTF-16 range replaced; a range beyond the end is clamped.
std::string replace(const std::string& text, Range range, const std::string& replacement);
std::string substring(const std::string& text, Range range);
// The UTF-16 length of the last composed character (1 or 2; 0 for the empty text).
size_t lastCharacterLength(const std::string& text);
// The range cut to the text's end.
Range clamp(const std::string& text, Range range);
// The caret (an empty range) after the replacement took the place of the range; `edited` is
// the text after the edit.
Range caretAfterReplacing(const std::string& edited, Range range, const std::string& replacement);
// What a backspace removes: the selection, else the composed character before the caret;
// nullopt at the start of the text.
std::optional<Range> backwardDeletionRange(const std::string& text, Range selection);
// Code points of the text (invalid bytes become U+FFFD).
std::vector<char32_t> codePoints(const std::string& text);
std::string fromCodePoints(const std::vector<char32_t>& points);
}  // namespace utf16

}  // namespace plat::ui
