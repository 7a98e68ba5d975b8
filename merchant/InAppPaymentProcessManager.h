#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovan {

// One item of a URL's query: a name and, when the item has an "=", a value. An item whose name
// or value does not decode (a broken escape, text that is not UTF-8) is kept, marked, with
// whatever of it did decode.
struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;
    bool undecodable = false;
};

// The one payment request that a merchant's application hands over by opening a URL of this
// application: its query read into fields, the parameter checks, and the answer URL that goes
// back to the caller's fallback URL with a status. It shows nothing and sends nothing; the
// in-app payment flow drives it. Main thread only.
//
// The request URL: <scheme>:...?version=1&action=inAppPayment&appID=..&amount=..&orderID=..
// &message=..&merchantSerialNumber=..&data=..&fallbackURL=..[&appIdentifier=..], item names
// matched exactly and case-sensitively.
class InAppPaymentProcessManager {
public:
    // Status codes of the answer to the calling application.
    static constexpr int kStatusPaid = 100;
    static constexpr int kStatusInvalidRequest = 201;      // no URL, or a parameter check failed
    static constexpr int kStatusUserCancelled = 202;       // cancelled on the payment screen
    static constexpr int kStatusMerchantRefused = 301;     // merchant service 8107 or 8108
    static constexpr int kStatusNotRegistered = 302;       // no user on this phone, or data removed
    static constexpr int kStatusPinAttemptsUsed = 303;     // PIN attempts used up at the login
    static constexpr int kStatusUnknownAction = 304;       // action neither payment nor reserve
    static constexpr int kStatusTimedOut = 401;            // the in-app time-out expired
    static constexpr int kStatusValidationRefused = 402;   // 6001 to 6006, 9135 or 9137
    static constexpr int kStatusPaymentFailed = 403;       // failed or closed payment screen
    static constexpr int kStatusServiceRefused = 451;      // 7000 or 8105
    static constexpr int kStatusOtherFailure = 999;        // anything else, no network too

    // The setting that names the URL scheme this application is opened with.
    static constexpr const char* kSchemeSettingKey = "inAppURLScheme";
    static constexpr const char* kDefaultScheme = "tovan";

    static InAppPaymentProcessManager& sharedManager();

    std::string versionNumberString;
    // "sale" or "reserve" after mapping the item `action`, else empty.
    std::string actionString;
    std::string appIdString;
    // Minor units (øre) as the request gave them, blanks removed when read: what the payment
    // shows and what the merchant service is sent both come from these digits.
    std::string amountString;
    std::string orderIdString;
    std::string messageString;
    std::string merchantSerialNumberString;
    // Opaque merchant data, only echoed in the answer.
    std::string dataString;
    std::string fallbackUrlString;
    // The calling application: the identifier the platform reported when it opened the URL;
    // the query item `appIdentifier` only when the platform reported none.
    std::string appIdentifierString;
    // Written by the payment screen on success; put into a success answer.
    std::string transactionIdString;
    // Written while answering; a failure answer carries it once it is set, even empty.
    std::optional<std::string> errorMessageString;
    // Seconds: the configured in-app time-out in minutes × 60; 0 until the configuration is read.
    int64_t inAppTransactionTimeout = 0;

    void setAppIdentifierString(std::string identifier) { appIdentifierString = std::move(identifier); }
    void setTransactionIdString(std::string identifier) { transactionIdString = std::move(identifier); }
    void setErrorMessageString(std::optional<std::string> message) { errorMessageString = std::move(message); }
    void setInAppTransactionTimeout(int64_t seconds) { inAppTransactionTimeout = seconds; }

    // Reads a URL opened by another application, as the platform reported it (the URL and
    // the opening application's identifier, empty when the platform gave none), into the
    // fields, and checks it: 0 when the request may go on, kStatusInvalidRequest when the URL
    // breaks a parameter rule or an item does not decode (a broken escape, text that is not
    // UTF-8), kStatusUnknownAction when only the action is unknown. The items that decode are
    // still read, so a refused request keeps the fallback URL and order id it can be answered
    // with. A URL of another scheme is no request: it changes no field and answers
    // kStatusInvalidRequest.
    int readRequestURL(std::string_view url, const std::string& sourceApplication);

    // The URL's scheme is the one this application is registered under (the setting,
    // compared without regard to case as URL schemes are).
    static bool isRegisteredScheme(std::string_view url);
    // The query items of the URL: the query (after the first "?", up to a "#") split at "&",
    // each item at its first "=", then each name and value percent-decoded once, so an escaped
    // "&" or "=" stays inside its value. A name or value that does not decode marks its item.
    static std::vector<URLQueryItem> queryItemsOfURL(std::string_view url);

    // Every percent escape replaced; nothing when an escape is broken ("%" without two hex
    // digits) or the result is not UTF-8.
    static std::optional<std::string> decodeURLString(std::string_view text);
    // Empties the request fields (version too: a request without `version` is version 1), then
    // fills them from the items in order: a later item of the same name wins, an item without
    // a value leaves its field empty, other names and empty names are ignored. `amount` loses
    // its blanks; `fallbackURL` is decoded once more (merchants escape the whole URL), and
    // `appIdentifier` is taken only when the opener reported no identifier; a different one
    // refuses the request. An undecodable item empties its field and refuses the request.
    void parseUrlComponents(const std::vector<URLQueryItem>& items);
    // Empties action, appID, amount, orderID, message, merchantSerialNumber, data, fallbackURL.
    void clearAllData();

    // The parameter checks in order; the first that fails answers false.
    bool isInAppDataValid();
    static bool isAmountValid(const std::string& amount);
    bool isActionSale() const;
    // The text holds a Unicode whitespace or newline character.
    static bool isWhiteSpacePresent(std::string_view text);

    // The answer: the fallback URL followed by the percent-encoded query "?status=.." with
    // the transaction id (success) or the error message (failure), then data and orderID.
    std::string getFallbackUrlWithIsSuccessStatusWithErrorCode(bool success, const std::string& errorCode) const;

private:
    // The query item `appIdentifier` named another application than the one that opened the URL.
    bool callerConflict_ = false;
    // An item of the request did not decode.
    bool undecodable_ = false;
};

}  // namespace tovan
