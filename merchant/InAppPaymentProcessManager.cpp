/*
 * Turns a URL opened by another application into a checked payment request and builds the URL that
 * answers it. readRequestURL drives the reading: the scheme is checked first, then the query is
 * split and decoded, the items fill the fields of the one shared manager, and the checks run over
 * those fields. A broken item or a conflicting caller is only flagged while parsing and refuses
 * the request in the checks, so the other fields are filled by then. The answer is built from the
 * same fields and must therefore be made before clearAllData empties them.
 */
#include "merchant/InAppPaymentProcessManager.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstdlib>

#include "platform/base/ProcessState.h"
#include "platform/base/Settings.h"
#include "platform/base/Types.h"

namespace tovan {

namespace {

plat::ProcessLocal<InAppPaymentProcessManager> gManager;

constexpr size_t kMaximumOrderIdLength = 200;
constexpr size_t kMaximumSerialNumberLength = 6;
constexpr size_t kMaximumMessageLength = 200;
constexpr size_t kMaximumDataLength = 128;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Separators of every kind, tab, the line-break controls and NEL: what the platform's
// whitespace-and-newline set holds.
bool isWhitespaceOrNewline(UChar32 c) {
    // Tab to carriage return and NEL have the category of control characters, so the category test
    // below would miss them.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const int8_t type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// The limits count UTF-16 units, not bytes: "ø" takes two bytes in UTF-8 but counts as one, while
// most emoji count as two.
size_t length(const std::string& text) { return plat::utf16Length(text); }

std::string_view schemeOf(std::string_view url) {
    // An empty result means no scheme: no colon, nothing before it, a first character that is not
    // a letter, or a character a scheme cannot hold.
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    const std::string_view scheme = url.substr(0, colon);
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(scheme.front())) return {};
    for (char c : scheme) {
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
    }
    return scheme;
}

// Percent-encodes everything but letters, digits, "-", ".", "_" and "~".
std::string encodeQuery(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Unsigned, so that a byte above 0x7F gives a table index from 8 to 15 and not a negative one:
    // 0xC3 becomes "%C3".
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

}  // namespace

InAppPaymentProcessManager& InAppPaymentProcessManager::sharedManager() { return gManager.instance(); }

int InAppPaymentProcessManager::readRequestURL(std::string_view url, const std::string& sourceApplication) {
    // Another application's URL is none of this request's business.
    if (!isRegisteredScheme(url)) return kStatusInvalidRequest;
    // Must come before the parsing, which compares the query's appIdentifier with it. The setter
    // takes its argument by value, so a caller may pass the field itself, as handleOpenUrl does.
    setAppIdentifierString(sourceApplication);
    parseUrlComponents(queryItemsOfURL(url));
    if (!isInAppDataValid()) return kStatusInvalidRequest;
    if (!isActionSale()) return kStatusUnknownAction;
    return 0;
}

bool InAppPaymentProcessManager::isRegisteredScheme(std::string_view url) {
    std::string registered = plat::Settings::string(kSchemeSettingKey);
    if (registered.empty()) registered = kDefaultScheme;
    const std::string_view scheme = schemeOf(url);
    return !scheme.empty() && plat::equalsIgnoringAsciiCase(scheme, registered);
}

std::vector<URLQueryItem> InAppPaymentProcessManager::queryItemsOfURL(std::string_view url) {
    const size_t question = url.find('?');
    if (question == std::string_view::npos) return {};
    std::string_view query = url.substr(question + 1);
    // Without a "#" find gives npos, and substr then keeps the whole query.
    query = query.substr(0, query.find('#'));
    std::vector<URLQueryItem> items;
    if (query.empty()) return items;
    size_t start = 0;
    while (true) {
        const size_t amp = query.find('&', start);
        // For the last item amp is npos, which makes substr run to the end. An empty item, as in
        // "a=1&&b=2" or after a trailing "&", is kept with an empty name, which parseUrlComponents
        // ignores.
        const std::string_view raw = query.substr(start, amp == std::string_view::npos ? amp : amp - start);
        URLQueryItem item;
        const size_t equals = raw.find('=');
        auto name = decodeURLString(raw.substr(0, equals));
        item.undecodable = !name;
        item.name = std::move(name).value_or("");
        if (equals != std::string_view::npos) {
            auto value = decodeURLString(raw.substr(equals + 1));
            if (!value) item.undecodable = true;
            item.value = std::move(value).value_or("");
        }
        items.push_back(std::move(item));
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return items;
}

std::optional<std::string> InAppPaymentProcessManager::decodeURLString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must be there: in "%4" i is 0 and the size 2, so it is refused, while "%41"
        // has size 3 and gives "A".
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // Checked on the finished text, because one character can span several escapes: "%C3%B8" is a
    // single "ø".
    if (!plat::isValidUtf8(out)) return std::nullopt;
    return out;
}

void InAppPaymentProcessManager::parseUrlComponents(const std::vector<URLQueryItem>& items) {
    clearAllData();
    versionNumberString.clear();
    callerConflict_ = false;
    undecodable_ = false;
    // The platform's identifier of the opener; the query may not name another one.
    const std::string opener = appIdentifierString;
    for (const auto& item : items) {
        // What did not decode counts as no value at all.
        if (item.undecodable) undecodable_ = true;
        const std::string value = item.undecodable ? std::string() : item.value.value_or("");
        if (item.name == "version") {
            versionNumberString = value;
        } else if (item.name == "action") {
            // Any other action leaves the field empty, which isActionSale turns into a status of
            // its own, apart from the parameter checks.
            if (value == "inAppPayment") actionString = "sale";
            else if (value == "inAppReserve") actionString = "reserve";
            else actionString.clear();
        } else if (item.name == "appID") {
            appIdString = value;
        } else if (item.name == "amount") {
            // Read once, here: "1 000" is 1000 for the check, the screen and the service alike.
            amountString.clear();
            for (char c : value)
                if (c != ' ') amountString.push_back(c);
        } else if (item.name == "orderID") {
            orderIdString = value;
        } else if (item.name == "message") {
            messageString = value;
        } else if (item.name == "merchantSerialNumber") {
            merchantSerialNumberString = value;
        } else if (item.name == "data") {
            dataString = value;
        } else if (item.name == "fallbackURL") {
            // A fallback URL whose second decoding fails has no usable value.
            fallbackUrlString = decodeURLString(value).value_or("");
        } else if (item.name == "appIdentifier") {
            // Tests the opener saved before the loop, not the field: when the platform named none,
            // a second appIdentifier item replaces the first and does not conflict with it.
            if (opener.empty()) {
                appIdentifierString = value;
            } else if (value != opener) {
                // Stays set for the rest of the items; a later one that matches the opener does
                // not undo it.
                callerConflict_ = true;
            }
        }
    }
}

// Runs before each parsing and again once a request has been answered. The version, the caller's
// identifier, the transaction id, the error message and the two refusal flags are not touched
// here, so whoever needs them reset does it separately.
void InAppPaymentProcessManager::clearAllData() {
    actionString.clear();
    appIdString.clear();
    amountString.clear();
    orderIdString.clear();
    messageString.clear();
    merchantSerialNumberString.clear();
    dataString.clear();
    fallbackUrlString.clear();
}

bool InAppPaymentProcessManager::isInAppDataValid() {
    errorMessageString = "";
    if (versionNumberString.empty()) versionNumberString = "1";
    if (versionNumberString != "1") return false;
    if (appIdString.empty() || isWhiteSpacePresent(appIdString)) return false;
    if (!isAmountValid(amountString)) return false;
    if (orderIdString.empty() || length(orderIdString) > kMaximumOrderIdLength || isWhiteSpacePresent(orderIdString))
        return false;
    if (merchantSerialNumberString.empty() || length(merchantSerialNumberString) > kMaximumSerialNumberLength ||
        isWhiteSpacePresent(merchantSerialNumberString))
        return false;
    if (fallbackUrlString.empty() || isWhiteSpacePresent(fallbackUrlString)) return false;
    // Message and data may be empty and may hold blanks; only their length is limited.
    if (length(messageString) > kMaximumMessageLength) return false;
    if (length(dataString) > kMaximumDataLength) return false;
    // The calling application is the one the platform named.
    if (callerConflict_) return false;
    return !undecodable_;
}

bool InAppPaymentProcessManager::isAmountValid(const std::string& amount) {
    std::string digits;
    digits.reserve(amount.size());
    for (char c : amount) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') return false;
        digits.push_back(c);
    }
    // The amount is judged as the platform's single-precision arithmetic sees it: amounts above
    // 2^24 øre are rounded first.
    const float minor = digits.empty() ? 0.0f : std::strtof(digits.c_str(), nullptr);
    const float kroner = minor / 100.0f;
    char printed[64];
    const int written = std::snprintf(printed, sizeof printed, "%.2f", static_cast<double>(kroner));
    if (written <= 0 || static_cast<size_t>(written) >= sizeof printed) return false;
    const std::string text(printed);
    const size_t point = text.find('.');
    // A digit string too large for a float becomes infinity, prints as "inf" and is refused here
    // for want of a point.
    if (point == std::string::npos || text.find('.', point + 1) != std::string::npos) return false;
    // At most six digits may stand before the point. 99999999 øre rounds to 100000000, prints as
    // "1000000.00" with the point at 7 and is refused; 99999992 øre prints as "999999.94" and
    // passes.
    if (point > 6 || text.size() - point - 1 > 2) return false;
    // The lower limit is one krone: "100" prints as "1.00" and passes, "99" gives "0.99" and
    // fails, and an empty amount counts as 0.
    return std::strtof(text.c_str(), nullptr) >= 1.0f;
}

// True for a reservation as well as a sale; parsing leaves the field empty for an unknown or
// absent action, and that is what fails.
bool InAppPaymentProcessManager::isActionSale() const { return actionString == "sale" || actionString == "reserve"; }

bool InAppPaymentProcessManager::isWhiteSpacePresent(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto size = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < size) {
        UChar32 c = 0;
        // Moves i past one whole character and gives a negative c for a malformed sequence, which
        // is skipped. Reading characters, not bytes, is what finds blanks of several bytes, such
        // as the no-break space C2 A0.
        U8_NEXT(bytes, i, size, c);
        if (c >= 0 && isWhitespaceOrNewline(c)) return true;
    }
    return false;
}

std::string InAppPaymentProcessManager::getFallbackUrlWithIsSuccessStatusWithErrorCode(
    bool success, const std::string& errorCode) const {
    std::string query;
    if (success) {
        query += "?status=" + std::to_string(kStatusPaid);
        if (length(transactionIdString) >= 2) query += "&transactionId=" + transactionIdString;
    } else {
        query += "?status=" + errorCode;
        if (errorMessageString) query += "&errorMessage=" + *errorMessageString;
    }
    if (!dataString.empty()) query += "&data=" + dataString;
    if (!orderIdString.empty()) query += "&orderID=" + orderIdString;
    // The separators are encoded along with the values: a success for order "A1", with no
    // transaction id and no data, appends "%3Fstatus%3D100%26orderID%3DA1" to the fallback URL.
    return fallbackUrlString + encodeQuery(query);
}

}  // namespace tovan
