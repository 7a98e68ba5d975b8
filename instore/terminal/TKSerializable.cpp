#include "instore/terminal/TKSerializable.h"

#include "platform/base/LooseValue.h"

namespace tovan {

namespace tkfield {

std::string integerText(int64_t value) { return std::to_string(static_cast<uint64_t>(value)); }

int64_t integerOf(const TKDictionary& dictionary, const std::string& field) {
    const auto found = dictionary.find(field);
    return found == dictionary.end() ? 0 : plat::loose::integerValue(found->second);
}

std::optional<std::string> textOf(const TKDictionary& dictionary, const std::string& field) {
    const auto found = dictionary.find(field);
    if (found == dictionary.end()) return std::nullopt;
    return found->second;
}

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

void TKTransactionRequest::updateFromDictionary(const TKDictionary& dictionary) {
    appId = textOf(dictionary, "appId");
    userId = textOf(dictionary, "userId");
    clientData = dictionaryFromEncodedString(textOf(dictionary, "clientData").value_or(""));
}

TKDictionary TKTransactionRequest::toDictionary() const {
    TKDictionary dictionary;
    putText(dictionary, "appId", appId);
    putText(dictionary, "userId", userId);
    dictionary["clientData"] = encodedStringFromDictionary(clientData);
    dictionary["sdkVersion"] = kTKSdkVersion;
    return dictionary;
}

std::string TKTransactionRequest::encodedStringFromDictionary(const TKDictionary& dictionary) {
    std::string text;
    for (const auto& [key, value] : dictionary) {
        text += key;
        text += '\0';
        text += value;
        text += '\0';
    }
    return text;
}

TKDictionary TKTransactionRequest::dictionaryFromEncodedString(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t zero; (zero = text.find('\0', start)) != std::string::npos; start = zero + 1)
        pieces.push_back(text.substr(start, zero - start));
    pieces.push_back(text.substr(start));
    TKDictionary dictionary;
    if (pieces.size() == 1) return dictionary;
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

void TKTransaction::updateFromDictionary(const TKDictionary& dictionary) {
    transactionId = textOf(dictionary, "transactionId");
    type = integerOf(dictionary, "type");
    merchantId = textOf(dictionary, "merchantId");
    terminalSessionId = textOf(dictionary, "terminalSessionId");
    amountInCents = static_cast<uint64_t>(integerOf(dictionary, "amountInCents"));
    currencyISOCode = textOf(dictionary, "currencyISOCode");
}

TKDictionary TKTransaction::toDictionary() const {
    TKDictionary dictionary;
    putText(dictionary, "transactionId", transactionId);
    dictionary["type"] = integerText(type);
    putText(dictionary, "merchantId", merchantId);
    putText(dictionary, "terminalSessionId", terminalSessionId);
    dictionary["amountInCents"] = std::to_string(amountInCents);
    putText(dictionary, "currencyISOCode", currencyISOCode);
    return dictionary;
}

void TKTransactionStatusReportRequest::updateFromDictionary(const TKDictionary& dictionary) {
    status = integerOf(dictionary, "transactionStatus");
}
TKDictionary TKTransactionStatusReportRequest::toDictionary() const {
    return {{"transactionStatus", integerText(status)}};
}

void TKTransactionTerminalResultResponse::updateFromDictionary(const TKDictionary& dictionary) {
    terminalResult = integerOf(dictionary, "transactionStatus");
}
TKDictionary TKTransactionTerminalResultResponse::toDictionary() const {
    return {{"transactionStatus", integerText(terminalResult)}};
}

void TKCancelTransactionRequest::updateFromDictionary(const TKDictionary& dictionary) {
    transactionId = textOf(dictionary, "transactionId");
}
TKDictionary TKCancelTransactionRequest::toDictionary() const {
    TKDictionary dictionary;
    putText(dictionary, "transactionId", transactionId);
    return dictionary;
}

void TKDisconnectionEvent::updateFromDictionary(const TKDictionary& dictionary) {
    disconnectReason = integerOf(dictionary, "disconnectReason");
}
TKDictionary TKDisconnectionEvent::toDictionary() const {
    return {{"disconnectReason", integerText(disconnectReason)}};
}

void TKLoopbackRequest::updateFromDictionary(const TKDictionary& dictionary) {
    loopbackData = textOf(dictionary, "loopbackData");
}
TKDictionary TKLoopbackRequest::toDictionary() const {
    TKDictionary dictionary;
    putText(dictionary, "loopbackData", loopbackData);
    return dictionary;
}

void TKLoopbackResponse::updateFromDictionary(const TKDictionary& dictionary) {
    loopbackData = textOf(dictionary, "loopbackData");
}
TKDictionary TKLoopbackResponse::toDictionary() const {
    TKDictionary dictionary;
    putText(dictionary, "loopbackData", loopbackData);
    return dictionary;
}

}  // namespace tovan
