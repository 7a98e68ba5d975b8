#pragma once
#include <optional>
#include <string>

#include "onboarding/CardInfoBO.h"
#include "platform/base/Types.h"

// Reading the members of the person-to-person service's answers: texts, flags and the card
// object. A value that cannot be read as asked (an object or list where a text is expected, a
// flag that is not a text) throws UnreadableAnswer; the reader that called ends the answer.
namespace tovan::detail {

struct UnreadableAnswer {
    const char* key;
};

// Whether the text "(null)" reads as the empty text (the business objects' rule) or is kept
// (the small parsers' rule). JSON null and "<null>" are always the empty text.
enum class NullText { Empty, Kept };

// The member as text: none when the key is missing; numbers in their text form.
std::optional<std::string> answerText(const plat::Json& object, const char* key, NullText rule);
// The member's text, the empty text when the key is missing.
std::string answerTextOrEmpty(const plat::Json& object, const char* key, NullText rule);
// A flag travels as text and is set when it reads "true" in any case; missing or null is not
// set. A JSON boolean, number, object or list cannot be read.
bool answerFlag(const plat::Json& object, const char* key);

// Fills a new card from a card object of an answer. The security code is not read. The
// number is decrypted with the payload key; a number that does not decrypt stays empty.
// Fields the object does not carry keep their defaults.
CardInfoBO readCardObject(const plat::Json& object, NullText rule);

}  // namespace tovan::detail
