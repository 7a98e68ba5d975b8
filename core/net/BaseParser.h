#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/Types.h"

namespace tovan {

// Base of the small parsers of connection-based answers: each reads one reply text and
// returns its integer result code (9000 success).
class BaseParser {
public:
    virtual ~BaseParser() = default;

    // The text "<null>" and JSON null become the empty text; every other value, the text
    // "(null)" included, is returned unchanged.
    static plat::Json strConvertNulltoString(const plat::Json& value);
    // The integer value of a JSON value: numbers truncated (0 when out of range), texts read
    // as the platform reads them, true 1; null, objects and arrays 0.
    static int64_t integerValue(const plat::Json& value);

protected:
    // The common steps: no text, a top-level value that is not an object, or a reader that
    // meets a value it cannot take give 8787; text that is not JSON gives 0 and reads
    // nothing; otherwise `read` runs on the object and the code is the integer value of
    // "errorCode" (0 when missing).
    static int64_t parse(const std::optional<std::string>& text, const std::function<void(const plat::Json&)>& read);

    // A member through strConvertNulltoString: its text ("" when missing or null; numbers in
    // decimal). Objects and arrays are refused (the reader fails).
    static std::string textOf(const plat::Json& object, const char* key);
    // integerValue of a member, 0 when missing. Objects and arrays are refused.
    static int64_t integerOf(const plat::Json& object, const char* key);
};

}  // namespace tovan
