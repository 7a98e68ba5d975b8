#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Types.h"

namespace tovan {

// The message a BankID page sends by navigating to "js2ios://" (any letter case) followed by
// a percent-escaped UTF-8 JSON object. Its "functionname" (any value, null too) makes it a
// message; "args", "success" and "error" are carried as they came.
class Js2iosMessage {
public:
    static constexpr const char* kScheme = "js2ios://";

    plat::Json functionname;
    plat::Json args;     // null when missing
    plat::Json success;  // null when missing
    plat::Json error;    // null when missing

    // True when the address starts with the scheme, in any letter case.
    static bool isMessageURL(const std::string& url);
    // The message of a js2ios address: nullopt for another address, bad percent escapes or
    // UTF-8, text that is no JSON object, or an object without "functionname".
    static std::optional<Js2iosMessage> read(const std::string& url);

    // The BankID status the page reported: with two or more "args", the integer value of the
    // first (a number, or a text read as a decimal integer); otherwise, and for args that are
    // not an array or a first entry of another kind, 0.
    int64_t status() const;
    // The person left the page by its own Cancel: a status other than 1 whose second "args"
    // entry is the text "CANCELLED". Such a page ends as its bar's Cancel does, not as a
    // failed identification.
    bool cancelled() const;
    // The service refused the step, with no code sent (a cap was met, which the page named with
    // when to try again): a status other than 1 whose second "args" entry is the text
    // "REFUSED". Neither the person's cancel nor a failed identification.
    bool refused() const;
};

}  // namespace tovan
