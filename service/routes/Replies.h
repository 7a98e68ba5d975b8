#pragma once
#include <openssl/evp.h>

#include <cctype>
#include <optional>
#include <string>

#include "platform/base/JsonReader.h"
#include "platform/base/Types.h"
#include "service/LocalService.h"
#include "service/world/detail/WorldCrypto.h"

// Reading requests and writing replies, shared by the service's route files.
namespace tovan::service::detail {

// Result codes of the operator's answers.
inline constexpr int kSuccess = 9000;
inline constexpr int kSessionExpired = 1003;  // unknown or missing request token
inline constexpr int kRefused = 1024;         // the general refusal: a step out of order
inline constexpr int kProofsFrozen = 2006;    // too many wrong proofs of the number: wait

// The one envelope of the operator's answers: "errorCode" for the connection transport's
// parsers with the result's members beside it (where the older parsers read them), and
// "responseInfo" with "result" for the data handlers. A refusal may carry its reason, worded;
// the lists of the newer services say "Success".
inline Reply envelope(int code, plat::Json result = plat::Json::object(), const std::string& message = "") {
    plat::Json reply = plat::Json::object();
    reply["errorCode"] = code;
    if (result.is_object()) {
        for (auto& [key, value] : result.items())
            if (key != "errorCode" && key != "responseInfo" && key != "result") reply[key] = value;
    }
    reply["responseInfo"] = {{"responseCode", std::to_string(code)}, {"responseMessage", message}};
    reply["result"] = std::move(result);
    return Reply::json(reply);
}
// The envelope with no message, as most routes answer.
inline Reply answer(int code, plat::Json result = plat::Json::object()) { return envelope(code, std::move(result)); }

// The body as a JSON object; an empty object when it is not one.
inline plat::Json bodyOf(const Request& request) {
    auto body = plat::readJsonObject(request.body);
    return body ? std::move(*body) : plat::Json::object();
}

// A string member of an object; empty when absent, not a string, or not an object.
inline std::string member(const plat::Json& body, const char* key) {
    if (!body.is_object()) return {};
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The request token of a call: "tokenID" in the body, else the "Authorization" header.
inline std::string tokenOf(const Request& request, const plat::Json& body) {
    std::string token = member(body, "tokenID");
    if (!token.empty()) return token;
    const std::string header = request.header("Authorization");
    const std::string prefix = "Token ";
    return header.rfind(prefix, 0) == 0 ? header.substr(prefix.size()) : std::string();
}

// Whether an Accept-Language asks for Norwegian: a first choice of nb, no or nn.
inline bool prefersNorwegian(std::string first) {
    first = first.substr(0, first.find_first_of(",;"));
    first = first.substr(0, first.find_first_of("-_"));
    std::string lower;
    for (char c : first)
        if (c != ' ' && c != '\t') lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower == "nb" || lower == "no" || lower == "nn";
}
// Whether the phone asks for Norwegian in its request's Accept-Language.
inline bool prefersNorwegian(const Request& request) { return prefersNorwegian(request.header("Accept-Language")); }

// What a refusal by HTTP status says, in the phone's language.
inline std::string statusRefusalText(int status, bool norwegian) {
    const char* english = "The request was refused.";
    const char* bokmal = "Forespørselen ble avvist.";
    switch (status) {
        case 400:
            english = "The request could not be read.";
            bokmal = "Forespørselen kunne ikke leses.";
            break;
        case 404:
            english = "The service does not know this request.";
            bokmal = "Tjenesten kjenner ikke denne forespørselen.";
            break;
        case 408:
            english = "The request took too long to arrive. Try again.";
            bokmal = "Forespørselen brukte for lang tid. Prøv igjen.";
            break;
        case 413:
            english = "The request is too large.";
            bokmal = "Forespørselen er for stor.";
            break;
        case 415:
            english = "The request's format is not supported.";
            bokmal = "Forespørselens format støttes ikke.";
            break;
        case 431:
            english = "The request's header fields are too large.";
            bokmal = "Forespørselens hodefelt er for store.";
            break;
        case 500:
            english = "Something went wrong in the service. Try again.";
            bokmal = "Noe gikk galt i tjenesten. Prøv igjen.";
            break;
        case 503:
            english = "The service is busy. Try again shortly.";
            bokmal = "Tjenesten er opptatt. Prøv igjen om litt.";
            break;
        default:
            break;
    }
    return norwegian ? bokmal : english;
}

// A request refused by its HTTP status before or outside any route (the front's 400, 408, 413,
// 415, 431 and 503, a path no route serves, a route that failed): the operator's envelope with
// the status as its code, worded in the phone's language, and the status as the HTTP status.
// `detailText`, when given, follows the worded reason in parentheses.
inline Reply statusRefusal(int status, bool norwegian, const std::string& detailText = {}) {
    std::string text = statusRefusalText(status, norwegian);
    if (!detailText.empty()) text += " (" + detailText + ")";
    Reply reply = envelope(status, plat::Json::object(), text);
    reply.status = status;
    return reply;
}

// The reasons of a card refusal (4070, OperatorWorld::kNoSuchCard), in the phone's language,
// one for every road that pays: an approve naming a card that is not one of the person's
// usable cards, and the authenticate of a passed 3-D Secure check whose card has been replaced,
// deleted or has expired since the check (OperatorWorld::usableCardAsChecked).
inline const char* notOwnCardText(bool norwegian) {
    return norwegian ? "Betal med et av dine egne kort." : "Pay with one of your own cards.";
}
inline const char* checkedCardGoneText(bool norwegian) {
    return norwegian ? "Kortet som kortutstederen kontrollerte, er byttet ut, slettet eller utløpt siden. Betal på "
                       "nytt med et av kortene dine."
                     : "The card the card issuer checked has been replaced, deleted or has expired since. Pay again "
                       "with one of your cards.";
}

// Sale unit n as the operator lists it: id 100 + n, serial "S<n>", type 1, a mini store when n
// is even, and a logo not yet set.
inline plat::Json saleUnit(int64_t n, const std::string& name) {
    return {{"saleUnitId", std::to_string(100 + n)},
            {"saleUnitName", name},
            {"serialNumber", "S" + std::to_string(n)},
            {"saleUnitType", "1"},
            {"subType", n % 2 == 0 ? "MINISTORE" : "P2B"},
            {"imageLogo", {{"logoId", 0}, {"updatedOn", nullptr}}}};
}

inline std::string base64(const plat::Bytes& bytes) {
    // EVP_EncodeBlock writes a terminating NUL after the text.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

// The bytes of a standard Base64 text; none when it is not one.
inline std::optional<plat::Bytes> unbase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return plat::Bytes{};
    plat::Bytes out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    size_t length = static_cast<size_t>(n);
    if (text[text.size() - 1] == '=') --length;
    if (text[text.size() - 2] == '=') --length;
    out.resize(length);
    return out;
}

// A one-time code of decimal digits, each digit equally likely.
inline std::string randomDigits(size_t count) {
    std::string out;
    while (out.size() < count) {
        uint8_t byte = 0;
        randomBytes(&byte, 1);
        if (byte < 250) out.push_back(char('0' + byte % 10));
    }
    return out;
}

}  // namespace tovan::service::detail
