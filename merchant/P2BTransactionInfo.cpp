/*
 * Fills merchant transaction records from JSON replies and turns their raw values into the texts
 * the screens show. A service tag among the parameters selects either a short reply of a few
 * members or a whole transaction. Both are read member by member, so a member that is absent or
 * null normally leaves what an earlier reply wrote, and one object can be filled by several
 * replies in turn. Entries of the transaction log are read by their own class, with their own date
 * and amount formats. The status and card helpers translate stored codes into colours and image
 * names.
 */
#include "merchant/P2BTransactionInfo.h"

#include "core/crypto/UtilsCrypto.h"
#include "core/net/ServiceValueConverter.h"
#include "platform/base/Localization.h"
#include "platform/base/LooseValue.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

// The services' time stamps.
constexpr const char* kServerDateFormat = "dd.MM.yyyy HH:mm:ss:SSS";
// A stamp rewritten in this form has lost its seconds and no longer matches the server pattern, so
// it cannot be parsed a second time: "05.03.2024 14:07:09:120" becomes "05.03.2024 - 14:07".
constexpr const char* kDisplayDateFormat = "dd.MM.yyyy - HH:mm";

// Missing and null members both give a null pointer, so callers need one test only. The pointer
// refers into the reply itself and must not be kept beyond it.
const plat::Json* present(const plat::Json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && !it->is_null() ? &*it : nullptr;
}

std::string text(const plat::Json& value) { return plat::loose::textOf(value); }

// Goes through the text form, so a number sent as a JSON number and one sent as a string are read
// the same way.
int64_t integer(const plat::Json& value) { return plat::loose::integerValue(plat::loose::textOf(value)); }
int32_t integer32(const plat::Json& value) { return plat::loose::intValue(plat::loose::textOf(value)); }

// The month group of a date: the English month name through the string table, and the year.
std::string monthLabel(plat::Date date) {
    return plat::Localization::localizedString(Utils::relativeDateStringForDateWithFormat(date, "MMMM")) + " " +
           Utils::relativeDateStringForDateWithFormat(date, "yyyy");
}

// A service time stamp as a date. The pattern is 23 characters long: a longer text cannot
// match, and the date parser takes time that grows with the square of a long run of digits.
std::optional<plat::Date> serverDate(const std::string& text) {
    // The limit is looser than the pattern: texts of 24 to 64 characters still reach the parser,
    // which decides on them. Callers treat a refused length like any unreadable date.
    if (text.size() > 64) return std::nullopt;
    return Utils::dateFromStringWithDatFormat(text, kServerDateFormat);
}

// Parameters that are not an object, such as null, count as carrying no tag, so the reply is then
// read as a whole transaction.
bool hasTag(const plat::Json& params, const char* tag) { return params.is_object() && params.contains(tag); }

}  // namespace

// --- SubTransactionInfo

plat::Json SubTransactionInfo::readObject(const plat::Json&) { return plat::Json::object(); }

// Only the day of the stamp is kept. An unreadable stamp leaves the date as it was, which is empty
// for a new log entry.
void SubTransactionInfo::writeToObjectWithParams(const plat::Json& json, const plat::Json&) {
    if (!json.is_object()) return;
    if (auto* v = present(json, "transactionTimeStamp")) {
        if (auto date = serverDate(text(*v))) {
            dateTime = Utils::relativeDateStringForDateWithFormat(*date, "dd.MM.yyyy");
        }
    }
    if (auto* v = present(json, "tovanTransactionId")) tovanTransactionId = text(*v);
    if (auto* v = present(json, "tovanTransactionStatus")) enumTransactionStatus = integer32(*v);
    if (auto* v = present(json, "amount")) {
        // Øre become kroner first and are then written for the locale: "12345" gives "123.45",
        // then "123,45". The decimal type avoids binary rounding on the way.
        amount = Utils::convertCurrencyToLocale(plat::Decimal::fromString(convertOerAmountToDecimal(text(*v))));
    }
}

// --- P2BTransactionInfo

P2BTransactionInfo::TransactionStatus P2BTransactionInfo::getTransactionStatus(int64_t status) {
    using plat::ui::Color;
    const Color magenta = Color::rgb255(224, 1, 119), teal = Color::rgb255(0, 114, 114),
                darkGrey = Color::rgb255(102, 102, 102), black = Color::blackColor();
    // A number without a case of its own, also the 0 of a transaction never filled, takes the last
    // branch. That is the one result without a status colour, so callers must be ready for none.
    // Statuses 3 and 6 share an image, but 6 is dimmed and hides the card row.
    switch (status) {
        case 2: case 13: case 17: return {magenta, "icnrefundnew", "0", magenta};
        case 3: case 10: return {black, "delivered", "1", teal};
        case 6: return {Color::white(0.5), "delivered", "0", teal};
        case 4: case 7: case 14: case 16: return {magenta, "rejected", "0", magenta};
        case 5: case 11: case 12: return {black, "PendingTransaction", "0", darkGrey};
        case 20: return {black, "icnHistoryArchive", "0", black};
        default: return {black, "icnTimeout", "1", std::nullopt};  // expired or failed
    }
}

std::string P2BTransactionInfo::getCardType() const {
    // Case is ignored, so "Visa" and "VISA" give the same image.
    if (isEqualToStringCaseInsencitive(cardType, "MASTERCARD")) return "logo_mastercard_small";
    if (isEqualToStringCaseInsencitive(cardType, "VISA")) return "logo_visa_small";
    return "";
}

// A missing value can also arrive as printed text, which would otherwise pass for a real id. An
// empty string is not treated as missing and comes back unchanged.
std::optional<plat::Json> P2BTransactionInfo::nilCheckConverter(const plat::Json& value) {
    if (value.is_null() || value.is_discarded()) return std::nullopt;
    if (value.is_string() && (value == "<null>" || value == "(null)")) return std::nullopt;
    return value;
}

std::string P2BTransactionInfo::relativeDateStringForDateWithFormat(plat::Date date, const std::string& format) {
    return Utils::relativeDateStringForDateWithFormat(date, format);
}

plat::Json P2BTransactionInfo::readObject(const plat::Json&) { return plat::Json::object(); }

void P2BTransactionInfo::writeToObjectWithParams(const plat::Json& json, const plat::Json& params) {
    if (!json.is_object()) return;
    // Only the presence of a tag counts, not its value; with several present, the first in this
    // list wins.
    for (const char* tag : {"P2bSendApprove", "P2bSendAutheticate", "P2bInappApprove"}) {
        if (hasTag(params, tag)) {
            writeShortReply(json, tag);
            return;
        }
    }
    writeFullReply(json);
}

// The replies spell the same facts differently, so each tag reads its own keys.
// "P2bSendAutheticate" matches neither branch and takes only the transaction id.
void P2BTransactionInfo::writeShortReply(const plat::Json& json, const std::string& tag) {
    if (tag == "P2bSendApprove") {
        if (auto* v = present(json, "terminalUrl")) secure3dUrl = text(*v);
        if (auto* v = present(json, "secureValidationRequired")) is3DAuthenticationRequired = toBool(text(*v));
    } else if (tag == "P2bInappApprove") {
        if (auto* v = present(json, "terminalURL")) secure3dUrl = text(*v);
        if (auto* v = present(json, "is3DRequired")) is3DAuthenticationRequired = toBool(text(*v));
        if (auto* v = present(json, "tovanTransactionStatus")) tovanTransactionStatus = integer32(*v);
    }
    if (auto* v = present(json, "tovanTransactionId")) tovanTransactionId = text(*v);
}

void P2BTransactionInfo::writeFullReply(const plat::Json& json) {
    if (auto* v = present(json, "amount")) amount = convertOerAmountToDecimal(text(*v));
    if (auto* v = present(json, "category")) category = integer(*v);
    if (auto* v = present(json, "orderId")) orderId = text(*v);
    // Read after the top-level order id, so the nested one wins when a reply carries both.
    if (auto* support = present(json, "transactionSupportData"); support && support->is_object()) {
        if (auto* v = present(*support, "orderId")) orderId = text(*v);
    }
    if (auto* v = present(json, "statusText")) statusText = text(*v);
    if (auto* v = present(json, "totalCapturedAmount")) totalCapturedAmount = text(*v);
    if (auto* v = present(json, "transactionText")) transactionText = text(*v);
    if (auto* v = present(json, "transactionTimeStamp")) transactionTimeStamp = text(*v);
    if (auto* v = present(json, "transactionType")) transactionType = integer(*v);
    if (auto* v = present(json, "tovanTransactionStatus")) tovanTransactionStatus = integer32(*v);
    if (auto* v = present(json, "tovanTransactionId")) tovanTransactionId = text(*v);
    // Without this, the address of an earlier reply would survive a reply that has none. Of the
    // two spellings below, "terminalUrl" wins when both are present.
    secure3dUrl.clear();
    if (auto* v = present(json, "terminalURL")) secure3dUrl = text(*v);
    if (auto* v = present(json, "terminalUrl")) secure3dUrl = text(*v);
    if (auto* v = present(json, "is3DRequired")) is3DAuthenticationRequired = toBool(text(*v));
    if (auto* v = present(json, "cardType")) cardType = text(*v);
    if (auto* v = present(json, "receiverAccountNumber")) {
        // A number that cannot be decrypted empties the field, whereas the card number below then
        // keeps its earlier text.
        receiverAccountNumber = Utils::decryptData(text(*v)).value_or("");
    }
    if (auto* v = present(json, "senderCardNumber")) {
        // Only the last two digits of the paying card are ever shown.
        std::string digits = text(*v);
        // A decrypted "1234567890123456" is cut to "56" and stored as "x.xx56".
        if (!digits.empty()) digits = Utils::decryptData(digits).value_or("");
        if (digits.size() >= 4) digits = digits.substr(digits.size() - 2);
        if (!digits.empty()) senderCardNumber = "x.xx" + digits;
    }
    // Tests the reply and not the field, which may still hold display text from an earlier reply.
    if (present(json, "transactionTimeStamp")) {
        // A time that does not read stays as received, without a date or month group.
        if (auto date = serverDate(transactionTimeStamp)) {
            transactionDate = date;
            transactionTimeStamp = Utils::relativeDateStringForDateWithFormat(*date, kDisplayDateFormat);
            transactionMonth = monthLabel(*date);
        }
    }
    if (auto* v = present(json, "isCheckedOut")) checkOutStatus = toCheckOutStatus(text(*v));
    if (auto* v = present(json, "checkOutTime")) {
        checkOutTime = text(*v);
        if (auto date = serverDate(checkOutTime)) {
            checkOutTime = Utils::relativeDateStringForDateWithFormat(*date, kDisplayDateFormat);
        }
    }
    // The list is replaced, not extended, so loading the same receipt again does not double its
    // entries. A value that is no array leaves the log empty.
    if (auto* v = present(json, "transactionLogHistory")) {
        transactionLogHistory.clear();
        if (v->is_array()) {
            for (const auto& element : *v) {
                if (!element.is_object()) continue;
                transactionLogHistory.emplace_back().writeToObjectWithParams(element, nullptr);
            }
        }
    }
    if (auto* v = present(json, "dueDate")) {
        dueDate = text(*v);
        if (auto date = serverDate(dueDate)) {
            dueDateFromServer = date;
            dueDate = Utils::relativeDateStringForDateWithFormat(*date, kDisplayDateFormat);
            duePaymentMonth = monthLabel(*date);
        }
    }
    // Has to follow both dates: a transaction without a due month is grouped under the month it
    // was made in.
    if (duePaymentMonth.empty()) duePaymentMonth = transactionMonth;
    if (auto* v = present(json, "invoiceURL")) invoiceURL = text(*v);
    // An id that only spells out a missing value must end up empty, because a set invoice id
    // replaces the transaction id in approve requests. The second branch cleans such a text
    // already in the field.
    if (auto* v = present(json, "tovanInvoiceID")) {
        auto value = nilCheckConverter(*v);
        tovanInvoiceId = value ? text(*value) : std::string();
    } else if (tovanInvoiceId == "(null)") {
        tovanInvoiceId.clear();
    }
    if (auto* v = present(json, "dueIn")) dueIn = std::to_string(integer(*v));
    if (auto* v = present(json, "zudodedReceiptUrl")) zudodedReceiptURL = text(*v);
    if (auto* v = present(json, "transactionSource")) transactionSource = text(*v);
}

}  // namespace tovan
