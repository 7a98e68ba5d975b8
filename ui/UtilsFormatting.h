#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Decimal.h"
#include "platform/base/Formatters.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ScrollView.h"

// Formatting and device functions of the shared function class: amounts, dates and month
// names to text and back, decimal comparisons, the device's language and uptime, and the
// stored pay-in-store switch and push token. Main thread unless noted.
namespace tovan::Utils {

// --- amounts and numbers ---

// One text for each character of the text, in order.
std::vector<std::string> convertNSStringToNSArray(const std::string& text);
// Amount text for requests, the same whatever the device's locale: exactly two fraction
// digits (half to even), ASCII "-" and ".", no grouping ("-1234.50"); "NaN" for not-a-number.
std::string convertDecimalToTwoDigit(const plat::Decimal& number);
// The text read as a decimal ("." separator, nullopt counts as "0"), then as above.
// A text that is not a number gives "NaN".
std::string convertStringToTwoDigit(const std::optional<std::string>& text);
// True when the text holds no plain space (U+0020).
bool isNonBreakingSpaceExist(const std::string& text);
// Display amount in nb_NO: at least two and at most three fraction digits ("1 234,50").
std::string convertCurrencyToLocale(const plat::Decimal& number);
// The same without a minimum of fraction digits ("1 234", "12,5").
std::string convertCurrencyToLocaleWithoutFraction(const plat::Decimal& number);
// The text as a decimal cut to two decimals, rounding down (toward negative infinity);
// not-a-number for a text that is not a number.
plat::Decimal convertStringToDecimal(const std::string& text);

int compareFirstNumberSecondNumber(const plat::Decimal& first, const plat::Decimal& second);  // -1, 0, 1
bool isFirstNumberEqualsToSecondNumber(const plat::Decimal& first, const plat::Decimal& second);
bool isFirstNumberGreaterThanSecondNumber(const plat::Decimal& first, const plat::Decimal& second);
bool isFirstNumberGreaterThanOrEqualToSecondNumber(const plat::Decimal& first, const plat::Decimal& second);
bool isFirstNumberLessThanSecondNumber(const plat::Decimal& first, const plat::Decimal& second);
bool isFirstNumberLessThanOrEqualToSecondNumber(const plat::Decimal& first, const plat::Decimal& second);

// 32 upper-case hexadecimal characters of a fresh random unique id.
std::string generateRandomString();

// --- dates and texts ---

// Read with the format by an en_US formatter in the device's time zone; nullopt when the
// text does not fit.
std::optional<plat::Date> dateFromStringWithDatFormat(const std::string& text, const std::string& format);
// Written with the format by an en_US formatter in the device's time zone.
std::string relativeDateStringForDateWithFormat(plat::Date date, const std::string& format);
// "TODAY_TEXT" or "YESTERDAY_TEXT" (localised) for a date text of today or yesterday as the
// output format shows it, otherwise the date written with the output format. A text that
// does not fit the input format gives "".
std::string relativeDateStringForDateWithdateForatterToconvert(const std::string& dateText,
                                                               const std::string& inputFormat,
                                                               const std::string& outputFormat);
// Weekday, day and month name, in the English order only when the device's first language
// is exactly "en".
std::string getDateFromString(plat::Date date);
std::string getLocalisedMonthNameForMonthNumber(int month);
// The size of the text's bounding rectangle in the font inside the largest size, laid out
// from the line-fragment origin with the last visible line truncated.
plat::ui::Size getSizeOftheStringWithFontWithSize(const std::string& text, const plat::ui::Font& font,
                                                  plat::ui::Size size);
// A picture of the scroll view's whole content (its content size), drawn from offset zero;
// the view's offset and frame are restored afterwards.
std::shared_ptr<plat::Image> captureScreen(plat::ui::ScrollView& scrollView);

// --- device and process ---

// The first preferred language's code before any "-" (nb from nb-NO); "en" when there is none.
std::string getCurrentLanguageCode();
double systemUpTime();  // seconds since boot, counting sleep
// The cellular radio is on GPRS or EDGE.
bool is2GNetwork();
bool isDeviceVersionGreaterEqualiOS10();
// Whether the person will see push notifications. From version 10 on the answer comes on the
// notification centre's thread, not necessarily the main thread; before that at once.
void checkNotificationisEnable(std::function<void(bool)> completion);
// Only an active application counts; an inactive one (a system pop-up over it) does not.
bool isApplicationforeground();
// The text shown for an in-store end reason.
std::string getTransactionStatus(uint64_t reason);
// The delegate's push token, else the stored one, else "".
std::string getDeviceTokenForRemoteNotification();
void setNotificationToken(const std::string& token);
void setPayInstoreStatusToUserDefault(int value);
std::string retriveInstorePayStausValue();
bool retriveInstorePaystatusFromUserDefault();

}  // namespace tovan::Utils
