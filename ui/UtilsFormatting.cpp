#include "ui/UtilsFormatting.h"

#include <array>
#include <chrono>
#include <cstdio>

#include <unicode/unistr.h>

#include "platform/base/Device.h"
#include "platform/base/Localization.h"
#include "platform/base/LooseValue.h"
#include "platform/base/UserDefaults.h"
#include "platform/notify/ApplicationNotifications.h"
#include "platform/notify/UserNotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ViewRenderer.h"
#include "platform/security/SecureRandom.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMetrics.h"
#include "shell/AppDelegate.h"

namespace tovan::Utils {

namespace {

constexpr const char* kInstorePayValueKey = "InstorePayValue";
constexpr const char* kNotificationTokenKey = "notificationToken";
constexpr const char* kDisplayLocale = "nb_NO";
constexpr const char* kDateLocale = "en_US";

void removeAll(std::string& text, std::string_view piece) {
    for (size_t at; (at = text.find(piece)) != std::string::npos;) text.erase(at, piece.size());
}

plat::NumberFormatter displayFormatter() {
    plat::NumberFormatter formatter(kDisplayLocale);
    formatter.setLenient(true);
    return formatter;
}

std::string firstPreferredLanguage() {
    const auto languages = plat::Device::preferredLanguages();
    return languages.empty() ? "" : languages.front();
}

}  // namespace

std::vector<std::string> convertNSStringToNSArray(const std::string& text) {
    const icu::UnicodeString value =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::vector<std::string> characters;
    for (int32_t i = 0; i < value.length(); i = value.moveIndex32(i, 1)) {
        std::string character;
        icu::UnicodeString(value.char32At(i)).toUTF8String(character);
        characters.push_back(std::move(character));
    }
    return characters;
}

std::string convertDecimalToTwoDigit(const plat::Decimal& number) {
    // Request text: the same in every locale. A locale's formatter would bring its own minus
    // sign (U+2212 in nb_NO), digits and grouping, none of which the server reads.
    if (number.isNaN()) return "NaN";
    std::string text = number.rounded(2, plat::Decimal::Rounding::Bankers).toString();
    const size_t point = text.find('.');
    const size_t fraction = point == std::string::npos ? 0 : text.size() - point - 1;
    if (point == std::string::npos) text += '.';
    return text + std::string(2 - fraction, '0');
}

std::string convertStringToTwoDigit(const std::optional<std::string>& text) {
    return convertDecimalToTwoDigit(plat::Decimal::fromString(text.value_or("0")));
}

bool isNonBreakingSpaceExist(const std::string& text) { return text.find(' ') == std::string::npos; }

// Amounts are formatted for every row and label that shows one, and a formatter is slow to
// set up: each thread keeps its two, which nothing changes after this.
std::string convertCurrencyToLocale(const plat::Decimal& number) {
    thread_local const plat::NumberFormatter formatter = [] {
        plat::NumberFormatter f = displayFormatter();
        f.setMinimumFractionDigits(2);
        return f;
    }();
    return formatter.format(number);
}

std::string convertCurrencyToLocaleWithoutFraction(const plat::Decimal& number) {
    thread_local const plat::NumberFormatter formatter = displayFormatter();
    return formatter.format(number);
}

plat::Decimal convertStringToDecimal(const std::string& text) {
    return plat::Decimal::fromString(text).rounded(2, plat::Decimal::Rounding::Down);
}

int compareFirstNumberSecondNumber(const plat::Decimal& first, const plat::Decimal& second) {
    return first.compare(second);
}
bool isFirstNumberEqualsToSecondNumber(const plat::Decimal& first, const plat::Decimal& second) {
    return first.compare(second) == 0;
}
bool isFirstNumberGreaterThanSecondNumber(const plat::Decimal& first, const plat::Decimal& second) {
    return first.compare(second) > 0;
}
bool isFirstNumberGreaterThanOrEqualToSecondNumber(const plat::Decimal& first, const plat::Decimal& second) {
    return first.compare(second) >= 0;
}
bool isFirstNumberLessThanSecondNumber(const plat::Decimal& first, const plat::Decimal& second) {
    return first.compare(second) < 0;
}
bool isFirstNumberLessThanOrEqualToSecondNumber(const plat::Decimal& first, const plat::Decimal& second) {
    return first.compare(second) <= 0;
}

std::string generateRandomString() {
    // The hexadecimal digits of a random (version 4) unique id, without its hyphens.
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const uint32_t word = plat::secureRandomU32();
        for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    char hex[3];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        text += hex;
    }
    return text;
}

std::optional<plat::Date> dateFromStringWithDatFormat(const std::string& text, const std::string& format) {
    return plat::DateFormatter(kDateLocale, format).parse(text);
}

std::string relativeDateStringForDateWithFormat(plat::Date date, const std::string& format) {
    return plat::DateFormatter(kDateLocale, format).format(date);
}

std::string relativeDateStringForDateWithdateForatterToconvert(const std::string& dateText,
                                                               const std::string& inputFormat,
                                                               const std::string& outputFormat) {
    const auto date = plat::DateFormatter(kDateLocale, inputFormat).parse(dateText);
    if (!date) return "";
    // Both dates are cut to what the output format shows before they are compared.
    const plat::DateFormatter output(kDateLocale, outputFormat);
    const std::string shown = output.format(*date);
    const auto day = output.parse(shown);
    const auto today = output.parse(output.format(plat::Device::currentDate()));
    if (!day || !today) return shown;

    const auto d = plat::Calendar().difference(*day, *today);
    if (d.days < 1 && d.months < 1 && d.weeks < 1 && d.years < 1)
        return plat::Localization::localizedString("TODAY_TEXT");
    if (d.days < 2 && d.weeks < 1 && d.months < 1 && d.years < 1)
        return plat::Localization::localizedString("YESTERDAY_TEXT");
    return shown;
}

std::string getDateFromString(plat::Date date) {
    static constexpr std::array<const char*, 12> kMonthKeys = {
        "JAN_TEXT", "FEB_TEXT", "MAR_TEXT", "APR_TEXT", "MAY_TEXT", "JUNE_TEXT",
        "JULY_TEXT", "AUG_TEXT", "SEP_TEXT", "OCT_TEXT", "NOV_TEXT", "DEC_TEXT"};
    const auto parts = plat::Calendar().components(date);
    const std::string month = plat::Localization::localizedString(kMonthKeys[static_cast<size_t>(parts.month - 1)]);

    std::string weekday = plat::DateFormatter(plat::Device::currentLocale(), "EEE").format(date);
    removeAll(weekday, ".");
    weekday = plat::Localization::localizedString(plat::lowercased(weekday));

    const std::string day = std::to_string(parts.day);
    if (firstPreferredLanguage() == "en") return weekday + ", " + month + " " + day + ".";
    return weekday + ", " + day + ". " + month;
}

std::string getLocalisedMonthNameForMonthNumber(int month) {
    static constexpr std::array<const char*, 12> kMonthNames = {
        "January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December"};
    const std::string key = month >= 1 && month <= 12 ? kMonthNames[static_cast<size_t>(month - 1)]
                                                      : std::to_string(month);
    return plat::capitalized(plat::Localization::localizedString(key));
}

plat::ui::Size getSizeOftheStringWithFontWithSize(const std::string& text, const plat::ui::Font& font,
                                                  plat::ui::Size size) {
    constexpr unsigned kOptions = plat::ui::StringDrawingOptions::UsesLineFragmentOrigin |
                                  plat::ui::StringDrawingOptions::TruncatesLastVisibleLine;
    return plat::ui::TextMetrics::boundingRectWithSize(text, size, kOptions, font).size;
}

std::shared_ptr<plat::Image> captureScreen(plat::ui::ScrollView& scrollView) {
    const double scale = plat::ui::Screen::mainScreen().scale > 1.5 ? 2.0 : 1.0;
    const plat::ui::Size contentSize = scrollView.contentSize;
    const plat::ui::Point savedOffset = scrollView.contentOffset();
    const plat::ui::Rect savedFrame = scrollView.frame;
    scrollView.setContentOffset({0, 0});
    scrollView.frame = {0, 0, contentSize.width, contentSize.height};
    auto picture = plat::renderView(scrollView, contentSize, scale);
    scrollView.setContentOffset(savedOffset);
    scrollView.frame = savedFrame;
    return picture;
}

std::string getCurrentLanguageCode() { return plat::Device::preferredLanguageCode(); }

bool is2GNetwork() {
    const std::string technology = plat::Device::radioAccessTechnology();
    return technology == plat::kRadioAccessTechnologyGPRS || technology == plat::kRadioAccessTechnologyEdge;
}

bool isApplicationforeground() {
    return plat::ui::Application::sharedApplication().applicationState() == plat::ui::ApplicationState::Active;
}

std::string getTransactionStatus(uint64_t reason) {
    const char* key = "PAYMENT_CANCELLED_TEXT";
    if (reason == 0) key = "PAYMENT_CANCELBYUSER_TEXT";
    else if (reason == 2 || reason == 3) key = "ECR_TIMEOUT_TEXT";
    else if (reason == 7) key = "ECR_TECHNICAL_ERROR_TEXT";
    // The link to the terminal went down (or the terminal ended it with a result this phone
    // does not know): nobody cancelled, so it is not worded as a cancel.
    else if (reason == 6 || reason == 9) key = "ECR_CONNECTION_LOST_TEXT";
    return plat::Localization::localizedString(key);
}

std::string getDeviceTokenForRemoteNotification() {
    const std::string& token = AppDelegate::sharedDelegate().strDeviceToken;
    if (!token.empty()) return token;
    return plat::UserDefaults::standard().stringForKey(kNotificationTokenKey);
}

double systemUpTime() { return plat::Device::uptime(); }

bool isDeviceVersionGreaterEqualiOS10() {
    const std::string version = plat::Device::systemVersion();
    if (version.empty() || version[0] < '0' || version[0] > '9') return false;
    std::array<int64_t, 3> parts{};
    size_t start = 0;
    for (size_t i = 0; i < parts.size() && start <= version.size(); ++i) {
        const size_t dot = version.find('.', start);
        parts[i] = plat::loose::integerValue(std::string_view(version).substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts >= std::array<int64_t, 3>{10, 0, 0};
}

void checkNotificationisEnable(std::function<void(bool)> completion) {
    if (!plat::notify::ApplicationNotifications::isRegisteredForRemoteNotifications()) {
        completion(false);
        return;
    }
    if (isDeviceVersionGreaterEqualiOS10()) {
        plat::notify::UserNotificationCenter::currentNotificationCenter().getNotificationSettingsWithCompletionHandler(
            [completion = std::move(completion)](const plat::notify::NotificationSettings& settings) {
                const bool shown = settings.authorizationStatus == plat::notify::AuthorizationStatus::Authorized &&
                                   (settings.alertStyle == plat::notify::AlertStyle::Alert ||
                                    settings.alertStyle == plat::notify::AlertStyle::Banner);
                completion(shown);
            });
        return;
    }
    const auto settings = plat::notify::ApplicationNotifications::currentUserNotificationSettings();
    completion(settings.types != plat::notify::UserNotificationTypeNone);
}

void setNotificationToken(const std::string& token) {
    if (token.empty()) return;
    auto& defaults = plat::UserDefaults::standard();
    defaults.setObject(kNotificationTokenKey, token);
    defaults.synchronize();
}

void setPayInstoreStatusToUserDefault(int value) {
    auto& defaults = plat::UserDefaults::standard();
    defaults.setObject(kInstorePayValueKey, std::to_string(value));
    defaults.synchronize();
}

std::string retriveInstorePayStausValue() {
    const auto value = plat::UserDefaults::standard().objectForKey(kInstorePayValueKey);
    return plat::loose::nullSafe(value ? &*value : nullptr);
}

bool retriveInstorePaystatusFromUserDefault() {
    return plat::loose::integerValue(retriveInstorePayStausValue()) != 0;
}

}  // namespace tovan::Utils
