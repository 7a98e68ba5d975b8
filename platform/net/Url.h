#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::net {

// The parts of an absolute URL "scheme://host[:port]/path?query#fragment". Scheme and host
// are lower-cased; port is 0 when the URL names none. A URL without "//" after its scheme
// (for instance "mailto:x") has an empty host and the rest as its path.
struct UrlParts {
    std::string scheme;
    // The user part of the authority, as written; none when the authority names none (an
    // empty one before "@" is still a user part).
    std::optional<std::string> userInfo;
    std::string host;
    int port = 0;
    std::string path;
    std::string query;     // without "?"
    std::string fragment;  // without "#"

    // The port, or the scheme's usual one (443 for https, 80 for http, else 0).
    int effectivePort() const;
};

// The value of a hexadecimal digit (either case), -1 for any other character.
int hexDigit(char c);

// nullopt when the text is no absolute URL: no scheme, a scheme with characters other than
// letters, digits, "+", "-" and ".", a port that is not 1 to 65535, or blanks or control
// characters anywhere.
std::optional<UrlParts> parseUrl(std::string_view text);

// Whether the text is an absolute URL written as the URI syntax allows, character by character:
// a scheme; an authority with at most one user part, a host that is a name, an IPv4 address or
// a bracketed IPv6 or future address literal, and a port of digits only; path, query and
// fragment of their own characters; every "%" followed by two hexadecimal digits. Nothing
// outside ASCII, no blanks, no backslash. Addresses the readers of this system hand something
// on to are checked so, since readers disagree on whatever the syntax leaves open.
bool isWellFormedUrl(std::string_view text);

// The path of a URL with an authority as it is compared: escapes of letters, digits and
// "-._~" decoded (they mean the same), other escapes in capitals, "." and ".." segments
// removed; an empty path is "/".
std::string normalizedPath(std::string_view path);

// The absolute URL a reference on a page at base leads to: absolute references stay as they
// are; "//host/...", "/path", "?query", "#fragment" and relative paths resolve against base
// ("." and ".." segments removed). Empty when base is no absolute URL with a host and the
// reference is not absolute.
std::string resolveUrl(const std::string& base, const std::string& reference);

// Replaces each "%XX" by its byte (and, for form data, "+" by a blank). nullopt for a "%"
// not followed by two hexadecimal digits, or for a result that is not valid UTF-8, as the
// platform's percent decoding refuses both.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsBlank = false);

// Form encoding (application/x-www-form-urlencoded): names and values with every byte
// except letters, digits and "*-._" escaped, blanks as "+", joined with "=" and "&".
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace plat::net
