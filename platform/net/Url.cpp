#include "platform/net/Url.h"

#include <cctype>
#include <cstring>

#include "platform/base/Types.h"

namespace plat::net {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

// Removes "." and ".." segments of an absolute path.
std::string removeDotSegments(const std::string& path) {
    std::vector<std::string> segments;
    if (path.empty() || path[0] != '/') return path;
    size_t start = 1;
    bool trailingSlash = false;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            trailingSlash = true;
        } else if (segment == ".") {
            trailingSlash = true;
        } else {
            segments.push_back(segment);
            trailingSlash = false;
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& s : segments) out += "/" + s;
    if (trailingSlash || out.empty()) out += "/";
    return out;
}

std::string authorityOf(const UrlParts& p) {
    std::string out = p.host;
    if (p.port != 0) out += ":" + std::to_string(p.port);
    return out;
}

std::string compose(const UrlParts& p) {
    std::string out = p.scheme + ":";
    if (!p.host.empty()) out += "//" + authorityOf(p);
    out += p.path;
    if (!p.query.empty()) out += "?" + p.query;
    if (!p.fragment.empty()) out += "#" + p.fragment;
    return out;
}

bool hasScheme(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Unreserved characters, percent escapes, sub-delimiters, ":" and "@" of user information and
// port, and the brackets of an address literal.
bool isAuthorityText(std::string_view authority) {
    for (char c : authority) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || u == 0) return false;
        if (!std::isalnum(u) && !std::strchr("-._~%!$&'()*+,;=:@[]", c)) return false;
    }
    return true;
}

bool isUnreserved(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c) { return c != 0 && std::strchr("!$&'()*+,;=", c) != nullptr; }

bool isDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isHexDigits(std::string_view text) {
    for (char c : text)
        if (hexDigit(c) < 0) return false;
    return true;
}

// Each character unreserved, a sub-delimiter or one of extra, and each "%" the start of "%XX".
bool isMadeOf(std::string_view text, const char* extra) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (text.size() - i < 3 || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0) return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelimiter(c) && (c == 0 || std::strchr(extra, c) == nullptr)) {
            return false;
        }
    }
    return true;
}

// 0 to 255 in decimal, without a leading zero.
bool isDecimalOctet(std::string_view text) {
    if (text.empty() || text.size() > 3 || !isDigits(text) || (text.size() > 1 && text[0] == '0')) return false;
    return std::stoi(std::string(text)) <= 255;
}

bool isIpv4Address(std::string_view text) {
    for (int i = 0; i < 3; ++i) {
        const size_t dot = text.find('.');
        if (dot == std::string_view::npos || !isDecimalOctet(text.substr(0, dot))) return false;
        text.remove_prefix(dot + 1);
    }
    return isDecimalOctet(text);
}

// Groups of one to four hexadecimal digits between ":", the last two may be an IPv4 address,
// and at most one "::" standing for one or more groups of zeros: eight groups in all.
bool isIpv6Address(std::string_view text) {
    const size_t gap = text.find("::");
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos) return false;
    int groups = 0;
    auto count = [&groups](std::string_view side, bool last) {
        if (side.empty()) return true;
        while (true) {
            const size_t colon = side.find(':');
            const std::string_view group = side.substr(0, colon);
            if (colon == std::string_view::npos && last && group.find('.') != std::string_view::npos) {
                groups += 2;
                return isIpv4Address(group);
            }
            if (group.empty() || group.size() > 4 || !isHexDigits(group)) return false;
            ++groups;
            if (colon == std::string_view::npos) return true;
            side.remove_prefix(colon + 1);
        }
    };
    if (gap == std::string_view::npos) return count(text, true) && groups == 8;
    return count(text.substr(0, gap), false) && count(text.substr(gap + 2), true) && groups <= 7;
}

// "v" hexadecimal digits "." then unreserved characters, sub-delimiters and ":".
bool isFutureAddress(std::string_view text) {
    if (text.size() < 4 || (text[0] != 'v' && text[0] != 'V')) return false;
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == text.size()) return false;
    const std::string_view rest = text.substr(dot + 1);
    return isHexDigits(text.substr(1, dot - 1)) && rest.find('%') == std::string_view::npos && isMadeOf(rest, ":");
}

bool isWellFormedAuthority(std::string_view authority) {
    if (const size_t at = authority.find('@'); at != std::string_view::npos) {
        if (!isMadeOf(authority.substr(0, at), ":")) return false;
        authority.remove_prefix(at + 1);
    }
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        const std::string_view literal = authority.substr(1, close - 1);
        if (!isIpv6Address(literal) && !isFutureAddress(literal)) return false;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return false;
        port = after.empty() ? after : after.substr(1);
    } else {
        const size_t colon = authority.find(':');
        // A name, also one of digits and dots only: such a host is a name when it is no IPv4
        // address.
        if (!isMadeOf(authority.substr(0, colon), "")) return false;
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    return isDigits(port);
}

}  // namespace

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isWellFormedUrl(std::string_view text) {
    if (!hasScheme(text)) return false;
    std::string_view rest = text.substr(text.find(':') + 1);
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        if (!isMadeOf(rest.substr(hash + 1), ":@/?")) return false;
        rest = rest.substr(0, hash);
    }
    const size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        if (!isMadeOf(rest.substr(question + 1), ":@/?")) return false;
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (!isWellFormedAuthority(rest.substr(0, slash))) return false;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    return isMadeOf(rest, ":@/");
}

std::string normalizedPath(std::string_view path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && path.size() - i >= 3 && hexDigit(path[i + 1]) >= 0 && hexDigit(path[i + 2]) >= 0) {
            const char c = static_cast<char>(hexDigit(path[i + 1]) * 16 + hexDigit(path[i + 2]));
            if (isUnreserved(c)) {
                out.push_back(c);
            } else {
                out.push_back('%');
                out.push_back(kHex[(static_cast<unsigned char>(c) >> 4) & 15]);
                out.push_back(kHex[c & 15]);
            }
            i += 2;
        } else {
            out.push_back(path[i]);
        }
    }
    return removeDotSegments(out.empty() ? "/" : out);
}

int UrlParts::effectivePort() const {
    if (port != 0) return port;
    if (scheme == "https") return 443;
    if (scheme == "http") return 80;
    return 0;
}

std::optional<UrlParts> parseUrl(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    if (!hasScheme(text)) return std::nullopt;
    UrlParts p;
    const size_t colon = text.find(':');
    p.scheme = lowered(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        p.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const size_t question = rest.find('?'); question != std::string_view::npos) {
        p.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        const size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        p.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
        // Only what an authority may hold: readers disagree on the rest ("\\" ends the host for
        // some and belongs to the user name for others), so such an address names no host.
        if (!isAuthorityText(authority)) return std::nullopt;
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
            p.userInfo = std::string(authority.substr(0, at));
            authority = authority.substr(at + 1);
        }
        std::string_view host = authority;
        const size_t portColon = authority.rfind(':');
        const bool bracketed = !authority.empty() && authority.front() == '[';
        if (portColon != std::string_view::npos && (!bracketed || authority.find(']') < portColon)) {
            host = authority.substr(0, portColon);
            const std::string_view digits = authority.substr(portColon + 1);
            if (!digits.empty()) {
                if (digits.size() > 5) return std::nullopt;
                int port = 0;
                for (char c : digits) {
                    if (c < '0' || c > '9') return std::nullopt;
                    port = port * 10 + (c - '0');
                }
                if (port < 1 || port > 65535) return std::nullopt;
                p.port = port;
            }
        }
        p.host = lowered(host);
    } else {
        p.path = std::string(rest);
    }
    return p;
}

std::string resolveUrl(const std::string& base, const std::string& reference) {
    if (hasScheme(reference)) return reference;
    const auto b = parseUrl(base);
    if (!b || b->host.empty()) return {};
    UrlParts out = *b;
    out.fragment.clear();
    std::string_view ref = reference;
    std::string fragment;
    if (const size_t hash = ref.find('#'); hash != std::string_view::npos) {
        fragment = std::string(ref.substr(hash + 1));
        ref = ref.substr(0, hash);
    }
    if (ref.substr(0, 2) == "//") {
        auto parsed = parseUrl(b->scheme + ":" + std::string(ref));
        if (!parsed) return {};
        parsed->fragment = fragment;
        parsed->path = removeDotSegments(parsed->path.empty() ? "/" : parsed->path);
        return compose(*parsed);
    }
    std::string query;
    bool hasQuery = false;
    if (const size_t question = ref.find('?'); question != std::string_view::npos) {
        query = std::string(ref.substr(question + 1));
        hasQuery = true;
        ref = ref.substr(0, question);
    }
    if (ref.empty()) {
        if (hasQuery) out.query = query;
    } else if (ref.front() == '/') {
        out.path = removeDotSegments(std::string(ref));
        out.query = query;
    } else {
        std::string directory = out.path.empty() ? "/" : out.path.substr(0, out.path.rfind('/') + 1);
        out.path = removeDotSegments(directory + std::string(ref));
        out.query = query;
    }
    out.fragment = fragment;
    if (out.path.empty()) out.path = "/";
    return compose(out);
}

std::optional<std::string> percentDecode(std::string_view text, bool plusIsBlank) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsBlank) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    static const char* kHex = "0123456789ABCDEF";
    auto escape = [](const std::string& text) {
        std::string out;
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
                out.push_back(static_cast<char>(c));
            } else if (c == ' ') {
                out.push_back('+');
            } else {
                out.push_back('%');
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            }
        }
        return out;
    };
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out.push_back('&');
        out += escape(name) + "=" + escape(value);
    }
    return out;
}

}  // namespace plat::net
