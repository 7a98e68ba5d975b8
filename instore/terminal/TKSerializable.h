#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Types.h"

namespace tovan {

// Field name to its text form; a field without a value is absent.
using TKDictionary = std::map<std::string, std::string>;

inline constexpr const char* kTKSdkVersion = "1.0.4";

// A message object of the terminal protocol.
class TKSerializable {
public:
    virtual ~TKSerializable() = default;
    // False when a field cannot be read (a number with a sign, or beyond what the field holds):
    // the whole message is then unreadable.
    virtual bool updateFromDictionary(const TKDictionary& dictionary) = 0;
    virtual TKDictionary toDictionary() const = 0;
    // The class's name, by which the serializer finds its tag.
    virtual const char* className() const = 0;
};

class TKSerializer {
public:
    virtual ~TKSerializer() = default;
    // The payload bytes; none when a value is too long to encode or would not read back.
    virtual std::optional<plat::Bytes> serializeSerializable(const TKSerializable& object) const = 0;
    // A new object of the class the outer tag names; none for anything unreadable.
    virtual std::shared_ptr<TKSerializable> deserializeData(const plat::Bytes& data) const = 0;
};

// The integer text forms: unsigned decimal. Written as the decimal of the value (a negative
// one keeps its sign, which no reader takes, so it is never sent). Read leniently as far as the
// digits go, after leading white space ("12ab" is 12, "abc" and absence are 0), but a sign or a
// number beyond what the field holds makes the field unreadable: false, and out is untouched.
namespace tkfield {
std::string integerText(int64_t value);
std::string integerText(uint64_t value);
bool readInteger(const TKDictionary& dictionary, const std::string& field, int64_t& out);
bool readInteger(const TKDictionary& dictionary, const std::string& field, uint64_t& out);
std::optional<std::string> textOf(const TKDictionary& dictionary, const std::string& field);
void putText(TKDictionary& dictionary, const std::string& field, const std::optional<std::string>& value);
}  // namespace tkfield

// E0, phone to terminal: the first message after connecting.
class TKTransactionRequest : public TKSerializable {
public:
    TKTransactionRequest() = default;
    TKTransactionRequest(std::optional<std::string> appId, std::optional<std::string> userId, TKDictionary clientData);
    static std::shared_ptr<TKTransactionRequest> initWithAppIdUserIdClientData(std::optional<std::string> appId,
                                                                              std::optional<std::string> userId,
                                                                              TKDictionary clientData);
    bool updateFromDictionary(const TKDictionary& dictionary) override;
    TKDictionary toDictionary() const override;
    const char* className() const override { return "TKTransactionRequest"; }

    // Each key, U+0000, its value, U+0000; an empty dictionary gives the empty text.
    static std::string encodedStringFromDictionary(const TKDictionary& dictionary);
    // Pairs of pieces between U+0000; no separator at all gives an empty dictionary, an
    // unpaired last piece is dropped and a later key replaces an earlier one.
    static TKDictionary dictionaryFromEncodedString(const std::string& text);

    std::optional<std::string> appId;
    std::optional<std::string> userId;
    TKDictionary clientData;
};

// E1, terminal to phone: the transaction the cashier keyed.
class TKTransaction : public TKSerializable {
public:
    TKTransaction() = default;
    TKTransaction(std::optional<std::string> transactionId, int64_t type, std::optional<std::string> merchantId,
                  std::optional<std::string> terminalSessionId, uint64_t amountInCents,
                  std::optional<std::string> currencyISOCode);
    bool updateFromDictionary(const TKDictionary& dictionary) override;
    TKDictionary toDictionary() const override;
    const char* className() const override { return "TKTransaction"; }

    std::optional<std::string> transactionId;
    int64_t type = 0;
    std::optional<std::string> merchantId;
    std::optional<std::string> terminalSessionId;
    uint64_t amountInCents = 0;
    std::optional<std::string> currencyISOCode;
};

// E2, phone to terminal: 1 accept, 2 time-out, 5 cancel, 7 decline.
class TKTransactionStatusReportRequest : public TKSerializable {
public:
    TKTransactionStatusReportRequest() = default;
    explicit TKTransactionStatusReportRequest(int64_t status) : status(status) {}
    bool updateFromDictionary(const TKDictionary& dictionary) override;
    TKDictionary toDictionary() const override;
    const char* className() const override { return "TKTransactionStatusReportRequest"; }

    int64_t status = 0;
};

// E3, terminal to phone: the terminal's result, carried in the status field.
class TKTransactionTerminalResultResponse : public TKSerializable {
public:
    TKTransactionTerminalResultResponse() = default;
    bool updateFromDictionary(const TKDictionary& dictionary) override;
    TKDictionary toDictionary() const override;
    const char* className() const override { return "TKTransactionTerminalResultResponse"; }

    int64_t terminalResult = 0;
};

// E4, terminal to phone.
class TKCancelTransactionRequest : public TKSerializable {
public:
    bool updateFromDictionary(const TKDictionary& dictionary) override;
    TKDictionary toDictionary() const override;
    const char* className() const override { return "TKCancelTransactionRequest"; }

    std::optional<std::string> transactionId;
};

// E5: decoded, acted on by no one.
class TKDisconnectionEvent : public TKSerializable {
public:
    bool updateFromDictionary(const TKDictionary& dictionary) override;
    TKDictionary toDictionary() const override;
    const char* className() const override { return "TKDisconnectionEvent"; }

    int64_t disconnectReason = 0;
};

// ED, terminal to phone: answered with the same data.
class TKLoopbackRequest : public TKSerializable {
public:
    bool updateFromDictionary(const TKDictionary& dictionary) override;
    TKDictionary toDictionary() const override;
    const char* className() const override { return "TKLoopbackRequest"; }

    std::optional<std::string> loopbackData;
};

// EE (or E7): the answer to a loopback request.
class TKLoopbackResponse : public TKSerializable {
public:
    TKLoopbackResponse() = default;
    explicit TKLoopbackResponse(std::optional<std::string> loopbackData) : loopbackData(std::move(loopbackData)) {}
    static std::shared_ptr<TKLoopbackResponse> responseWithLoopbackData(std::optional<std::string> loopbackData) {
        return std::make_shared<TKLoopbackResponse>(std::move(loopbackData));
    }
    bool updateFromDictionary(const TKDictionary& dictionary) override;
    TKDictionary toDictionary() const override;
    const char* className() const override { return "TKLoopbackResponse"; }

    std::optional<std::string> loopbackData;
};

}  // namespace tovan
