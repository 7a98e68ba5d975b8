/*
 * Converts the terminal protocol's messages to and from dictionaries of text fields. The tkfield
 * helpers hold the shared rules for numbers and missing text, and each message class maps its
 * members to field names through them. Reading replaces the members of an existing object, while
 * writing builds a fresh dictionary. The transaction request also nests a whole dictionary in one
 * field, packed as text with zero characters between the pieces.
 */
#include "instore/terminal/TKSerializable.h"

#include <limits>

namespace tovan {

namespace tkfield {

namespace {

// Unlike std::isspace, this depends on no locale and accepts negative char values.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Both readInteger overloads come through here with their own upper limit. The result is built in
// a local and stored at the end, so a refused number leaves out as it was.
bool readUnsigned(const TKDictionary& dictionary, const std::string& field, uint64_t largest, uint64_t& out) {
    const auto found = dictionary.find(field);
    if (found == dictionary.end()) {
        // Absence overwrites out with 0, so an object that is filled a second time does not keep
        // the number of the earlier message.
        out = 0;
        return true;
    }
    const std::string& text = found->second;
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    // Only a sign ahead of the digits is refused: " -5" fails, whereas "12-5" reads as 12 because
    // the digit loop stops at the minus.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) return false;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<uint64_t>(text[i] - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. With the limit
        // 9223372036854775807 and value 922337203685477580, a next digit 7 gives the bound
        // 922337203685477580 and passes; a digit 8 gives 922337203685477579 and is refused. The
        // limit must be at least 9, or the subtraction itself would wrap.
        if (value > (largest - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

}  // namespace

std::string integerText(int64_t value) { return std::to_string(value); }
std::string integerText(uint64_t value) { return std::to_string(value); }

bool readInteger(const TKDictionary& dictionary, const std::string& field, int64_t& out) {
    uint64_t value = 0;
    // The signed maximum as limit makes the cast below lossless, and the separate local keeps out
    // untouched on failure.
    if (!readUnsigned(dictionary, field, std::numeric_limits<int64_t>::max(), value)) return false;
    out = static_cast<int64_t>(value);
    return true;
}

bool readInteger(const TKDictionary& dictionary, const std::string& field, uint64_t& out) {
    return readUnsigned(dictionary, field, std::numeric_limits<uint64_t>::max(), out);
}

// Keeps an absent field (no value) apart from a field that is present but empty.
std::optional<std::string> textOf(const TKDictionary& dictionary, const std::string& field) {
    const auto found = dictionary.find(field);
    if (found == dictionary.end()) return std::nullopt;
    return found->second;
}

// Without a value the dictionary is left alone: a key it already holds is not erased.
void putText(TKDictionary& dictionary, const std::string& field, const std::optional<std::string>& value) {
    if (value) dictionary[field] = *value;
}

}  // namespace tkfield

using namespace tkfield;

TKTransactionRequest::TKTransactionRequest(std::optional<std::string> appId, std::optional<std::string> userId,
                                           TKDictionary clientData)
    : appId(std::move(appId)), userId(std::move(userId)), clientData(std::move(clientData)) {}

std::shared_ptr<TKTransactionRequest> TKTransactionRequest::initWithAppIdUserIdClientData(
    std::optional<std::string> appId, std::optional<std::string> userId, TKDictionary clientData) {
    return std::make_shared<TKTransactionRequest>(std::move(appId), std::move(userId), std::move(clientData));
}

// Has no number to refuse, so it succeeds for any dictionary; text fields that are absent lose
// their earlier value.
bool TKTransactionRequest::updateFromDictionary(const TKDictionary& dictionary) {
    appId = textOf(dictionary, "appId");
    userId = textOf(dictionary, "userId");
    clientData = dictionaryFromEncodedString(textOf(dictionary, "clientData").value_or(""));
    return true;
}

TKDictionary TKTransactionRequest::toDictionary() const {
    TKDictionary dictionary;
    putText(dictionary, "appId", appId);
    putText(dictionary, "userId", userId);
    dictionary["clientData"] = encodedStringFromDictionary(clientData);
    // Written for the receiver only: updateFromDictionary does not read it back, so it is lost in
    // a round trip.
    dictionary["sdkVersion"] = kTKSdkVersion;
    return dictionary;
}

// The map iterates in key order, so equal dictionaries give equal text. Separators are not
// escaped, so keys and values must not contain U+0000 themselves or the pairs shift on reading.
std::string TKTransactionRequest::encodedStringFromDictionary(const TKDictionary& dictionary) {
    std::string text;
    for (const auto& [key, value] : dictionary) {
        text += key;
        // Appended as a char, because the string literal "\0" would count as an empty C string and
        // add nothing.
        text += '\0';
        text += value;
        text += '\0';
    }
    return text;
}

TKDictionary TKTransactionRequest::dictionaryFromEncodedString(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // Cuts at each zero character and leaves start behind the last one. The text a, zero, b, zero
    // gives the pieces "a", "b" and an empty rest.
    for (size_t zero; (zero = text.find('\0', start)) != std::string::npos; start = zero + 1)
        pieces.push_back(text.substr(start, zero - start));
    pieces.push_back(text.substr(start));
    TKDictionary dictionary;
    if (pieces.size() == 1) return dictionary;
    // Needing i + 1 in range drops the unpaired piece: of "a", "b" and the empty rest, only a = b
    // is stored.
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) dictionary[pieces[i]] = pieces[i + 1];
    return dictionary;
}

TKTransaction::TKTransaction(std::optional<std::string> transactionId, int64_t type,
                             std::optional<std::string> merchantId, std::optional<std::string> terminalSessionId,
                             uint64_t amountInCents, std::optional<std::string> currencyISOCode)
    : transactionId(std::move(transactionId)),
      type(type),
      merchantId(std::move(merchantId)),
      terminalSessionId(std::move(terminalSessionId)),
      amountInCents(amountInCents),
      currencyISOCode(std::move(currencyISOCode)) {}

// The texts are replaced before the numbers are checked, and a bad type stops the amount from
// being read. After false the object is a mix of old and new values, so the caller must discard
// it.
bool TKTransaction::updateFromDictionary(const TKDictionary& dictionary) {
    transactionId = textOf(dictionary, "transactionId");
    merchantId = textOf(dictionary, "merchantId");
    terminalSessionId = textOf(dictionary, "terminalSessionId");
    currencyISOCode = textOf(dictionary, "currencyISOCode");
    return readInteger(dictionary, "type", type) && readInteger(dictionary, "amountInCents", amountInCents);
}

// Both numbers are written even when they are 0, while texts without a value are left out.
TKDictionary TKTransaction::toDictionary() const {
    TKDictionary dictionary;
    putText(dictionary, "transactionId", transactionId);
    dictionary["type"] = integerText(type);
    putText(dictionary, "merchantId", merchantId);
    putText(dictionary, "terminalSessionId", terminalSessionId);
    dictionary["amountInCents"] = integerText(amountInCents);
    putText(dictionary, "currencyISOCode", currencyISOCode);
    return dictionary;
}

bool TKTransactionStatusReportRequest::updateFromDictionary(const TKDictionary& dictionary) {
    return readInteger(dictionary, "transactionStatus", status);
}
TKDictionary TKTransactionStatusReportRequest::toDictionary() const {
    return {{"transactionStatus", integerText(status)}};
}

// Uses the same field name as the status report, so the dictionary alone does not tell the two
// messages apart; the class does.
bool TKTransactionTerminalResultResponse::updateFromDictionary(const TKDictionary& dictionary) {
    return readInteger(dictionary, "transactionStatus", terminalResult);
}
TKDictionary TKTransactionTerminalResultResponse::toDictionary() const {
    return {{"transactionStatus", integerText(terminalResult)}};
}

// An absent id is not a failure: the request then simply names no transaction.
bool TKCancelTransactionRequest::updateFromDictionary(const TKDictionary& dictionary) {
    transactionId = textOf(dictionary, "transactionId");
    return true;
}
TKDictionary TKCancelTransactionRequest::toDictionary() const {
    TKDictionary dictionary;
    putText(dictionary, "transactionId", transactionId);
    return dictionary;
}

// An absent reason reads as 0; only a leading sign or a number too large gives false.
bool TKDisconnectionEvent::updateFromDictionary(const TKDictionary& dictionary) {
    return readInteger(dictionary, "disconnectReason", disconnectReason);
}
TKDictionary TKDisconnectionEvent::toDictionary() const {
    return {{"disconnectReason", integerText(disconnectReason)}};
}

bool TKLoopbackRequest::updateFromDictionary(const TKDictionary& dictionary) {
    loopbackData = textOf(dictionary, "loopbackData");
    return true;
}
// Missing data stays missing and empty data stays empty, so reading this dictionary back gives the
// same value.
TKDictionary TKLoopbackRequest::toDictionary() const {
    TKDictionary dictionary;
    putText(dictionary, "loopbackData", loopbackData);
    return dictionary;
}

bool TKLoopbackResponse::updateFromDictionary(const TKDictionary& dictionary) {
    loopbackData = textOf(dictionary, "loopbackData");
    return true;
}
TKDictionary TKLoopbackResponse::toDictionary() const {
    TKDictionary dictionary;
    putText(dictionary, "loopbackData", loopbackData);
    return dictionary;
}

}  // namespace tovan
