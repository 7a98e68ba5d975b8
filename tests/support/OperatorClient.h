#pragma once
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "platform/base/JsonReader.h"
#include "platform/base/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"
#include "service/world/OperatorWorld.h"
#include "tests/support/LocalService.h"

namespace tovan::test {

// A client of the operator's protocol written apart from the app, as anyone could write one: the
// channel exchange, the request token and the encrypted fields, straight on OpenSSL. It speaks
// for the device it names, so tests can play any phone.
class OperatorClient {
public:
    OperatorClient(RunningService& running, std::string deviceID)
        : running_(running), deviceID_(std::move(deviceID)) {}

    // Opens a channel and asks for a request token; false when any step fails.
    bool connect() {
        const plat::Json open = post("OPEN_CHANNEL_FOR_DHA_URL", {{"deviceID", deviceID_}});
        if (code(open) != 9000) return false;
        using Bn = std::unique_ptr<BIGNUM, decltype(&BN_clear_free)>;
        auto number = [](const std::string& base64Digits) {
            BIGNUM* bn = nullptr;
            const std::string digits = unbase64(base64Digits);
            if (digits.empty() || BN_dec2bn(&bn, digits.c_str()) != int(digits.size())) BN_free(bn), bn = nullptr;
            return Bn(bn, BN_clear_free);
        };
        Bn p = number(open.value("modulo", "")), g = number(open.value("primitiveRootModulo", ""));
        Bn b = number(open.value("publicKey", ""));
        Bn x(BN_new(), BN_clear_free), a(BN_new(), BN_clear_free), k(BN_new(), BN_clear_free);
        std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
        if (!p || !g || !b || BN_rand(x.get(), 256, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) != 1 ||
            BN_mod_exp(a.get(), g.get(), x.get(), p.get(), ctx.get()) != 1 ||
            BN_mod_exp(k.get(), b.get(), x.get(), p.get(), ctx.get()) != 1)
            return false;
        const std::string aDigits = decimal(a.get()), kDigits = decimal(k.get());
        plat::Bytes salt(16), channelKey(32);
        RAND_bytes(salt.data(), int(salt.size()));
        PKCS5_PBKDF2_HMAC(kDigits.data(), int(kDigits.size()), salt.data(), int(salt.size()), 256, EVP_sha1(), 32,
                          channelKey.data());
        const plat::Json finalized = post("FINALIZE_CHANNEL_FOR_DHA_URL",
                                          {{"deviceID", deviceID_},
                                           {"publicKey", base64(plat::toBytes(aDigits))},
                                           {"cNonce", base64(salt)}});
        if (code(finalized) != 9000) return false;
        channelKey_ = channelKey;
        return newToken();
    }
    // A new request token on the channel opened before, as the app asks one at each login and
    // after an idle logout; false when refused.
    bool newToken() {
        payloadKey_.assign(32, 0);
        RAND_bytes(payloadKey_.data(), 32);
        token.clear();
        const plat::Json issued = post("REQUEST_UNAUTHORIZED_TOKEN_URL",
                                       {{"deviceID", deviceID_}, {"encryptionKey", base64(cipher(channelKey_, payloadKey_))}});
        token = issued.value("tokenID", "");
        return code(issued) == 9000 && !token.empty();
    }

    // A field as the protocol sends it: AES-256-CBC under the payload key and the field IV.
    std::string seal(const std::string& text) const { return base64(cipher(payloadKey_, plat::toBytes(text))); }
    // A fresh 32-byte key, sealed: the "encryptionKey" of a login.
    std::string sealedNewKey() const {
        plat::Bytes key(32);
        RAND_bytes(key.data(), 32);
        return base64(cipher(payloadKey_, key));
    }

    // The PIN login: on success the client goes on under the session's token and the key it
    // sent with the login, as a phone does. The login's code.
    int logIn(const std::string& mobileNumber, const std::string& pin) {
        return logInWith(mobileNumber, {{"pinNumber", seal(pin)}});
    }
    // The fingerprint login with the fingerprint token (clear text) of the device id it names:
    // its proof is the token keyed with the payload key, and no PIN goes with it.
    int logInByFingerprint(const std::string& mobileNumber, const std::string& fingerprintToken) {
        return logInWith(mobileNumber, {{"pinNumber", ""}, {"touchToken", hmac(payloadKey_, plat::toBytes(fingerprintToken))}});
    }
    // Switches fingerprint login on for the device id in the session, proving the PIN as the app
    // does: the PIN sealed under the payload key, keyed with a fresh sealed nonce. The code.
    int enableFingerprint(const std::string& pin) {
        plat::Bytes nonce(32);
        RAND_bytes(nonce.data(), 32);
        const std::string sealedNonce = base64(cipher(payloadKey_, nonce));
        return call("touchId/enableTouchId", {{"clientNonce", sealedNonce},
                                              {"deviceId", deviceID_},
                                              {"touchToken", hmac(plat::toBytes(sealedNonce), cipher(payloadKey_, plat::toBytes(pin)))}});
    }

    // Posts a JSON body to an endpoint key (or path) under the person-to-person base path, with
    // this client's token when the body names none. The reply's JSON; null when it is none.
    plat::Json post(const std::string& keyOrPath, plat::Json body) {
        if (!token.empty() && !body.contains("tokenID")) body["tokenID"] = token;
        if (!from.empty()) {
            service::Request request;
            request.method = "POST";
            request.basePath = service::kP2PBasePath;
            request.path = running_.service.world().path(keyOrPath);
            // The host the phone reached the service at, as the front passes it on.
            const std::string root = running_.service.rootUrl();
            request.headers = {{"Content-Type", "application/json"},
                               {"Host", root.substr(8, root.size() - 9)}};
            if (!language.empty()) request.headers.emplace_back("Accept-Language", language);
            request.body = body.dump();
            request.peer = from;
            auto json = plat::readJsonObject(running_.service.answer(std::move(request)).body);
            return json ? *json : plat::Json();
        }
        plat::net::HttpRequest request;
        request.method = "POST";
        request.url = running_.url(running_.service.world().path(keyOrPath));
        request.headers = {{"Content-Type", "application/json"}};
        if (!language.empty()) request.headers.emplace_back("Accept-Language", language);
        request.body = plat::toBytes(body.dump());
        const auto result = plat::net::HttpClient::sendBlocking(request, running_.trustsOwnCertificate());
        if (!result.ok()) return nullptr;
        auto json = plat::readJsonObject(plat::toString(result.response.body));
        return json ? *json : plat::Json();
    }
    // The BankID page's form posted as a person sends it: the page's id from the address (as
    // utility/getBankIdURL gave it), an identity number and a BankID code. What comes back: the
    // Location of the operator's redirect (empty when it stays on a page of its own) and the page.
    struct PageAnswer {
        std::string location;
        std::string page;
    };
    PageAnswer answerBankIdPage(const std::string& address, const std::string& identityNumber,
                                const std::string& bankIdCode) {
        const size_t at = address.find("id=", std::min(address.find('?'), address.size()));
        plat::net::HttpRequest request;
        request.method = "POST";
        request.url = running_.url("pages/bankid/approve");
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        if (!language.empty()) request.headers.emplace_back("Accept-Language", language);
        request.body = plat::toBytes(plat::net::formEncode({{"id", at == std::string::npos ? std::string()
                                                                                      : address.substr(at + 3)},
                                                            {"socialSecurityNumber", identityNumber},
                                                            {"bankIdCode", bankIdCode}}));
        const auto result = plat::net::HttpClient::sendBlocking(request, running_.trustsOwnCertificate());
        if (!result.ok()) return {};
        return {plat::net::headerValue(result.response.headers, "Location"), plat::toString(result.response.body)};
    }
    // The person completes the BankID page at the address with what only she holds: her
    // identity number and the BankID code the operator sent her last. Where the operator sends
    // the page then; empty when it stays on a page of its own.
    std::string approveBankIdPage(const std::string& address) {
        const auto sent = running_.service.world().lastBankIdCode();
        const auto person = sent ? running_.service.world().person(sent->first) : std::nullopt;
        return answerBankIdPage(address, person ? person->socialSecurityNumber : std::string(),
                                sent ? sent->second : std::string())
            .location;
    }

    // The post's result code ("errorCode" as a number or a text); -1 when there is none.
    int call(const std::string& keyOrPath, plat::Json body) { return code(post(keyOrPath, std::move(body))); }

    static int code(const plat::Json& reply) {
        if (!reply.is_object() || !reply.contains("errorCode")) return -1;
        const plat::Json& c = reply["errorCode"];
        if (c.is_number_integer()) return c.get<int>();
        if (c.is_string()) return std::atoi(c.get<std::string>().c_str());
        return -1;
    }

    std::string token;
    std::string language;  // the phone's Accept-Language; none when empty
    // The client address the service sees. Empty: the requests go over TLS from 127.0.0.1.
    // Otherwise they are answered in process as the front hands them on from that address, so
    // that a test plays clients of many addresses.
    std::string from;

private:
    int logInWith(const std::string& mobileNumber, plat::Json proof) {
        plat::Bytes next(32);
        RAND_bytes(next.data(), 32);
        plat::Json body = std::move(proof);
        body["deviceID"] = deviceID_;
        body["encryptionKey"] = base64(cipher(payloadKey_, next));
        body["mobileNumber"] = seal(mobileNumber);
        const plat::Json reply = post("LOGIN_P2P_USER_URL", std::move(body));
        if (code(reply) == 9000 && !reply.value("tokenID", "").empty()) {
            token = reply.value("tokenID", "");
            payloadKey_ = next;
        }
        return code(reply);
    }
    static std::string hmac(const plat::Bytes& key, const plat::Bytes& message) {
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!HMAC(EVP_sha512(), key.data(), int(key.size()), message.data(), message.size(), mac, &length)) return {};
        return base64(plat::Bytes(mac, mac + length));
    }
    static std::string decimal(const BIGNUM* bn) {
        char* text = BN_bn2dec(bn);
        std::string out = text ? text : "";
        OPENSSL_free(text);
        return out;
    }
    static std::string base64(const plat::Bytes& bytes) {
        std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), int(bytes.size()));
        out.resize(n < 0 ? 0 : size_t(n));
        return out;
    }
    static std::string unbase64(const std::string& text) {
        if (text.empty() || text.size() % 4) return {};
        std::string out(text.size() / 4 * 3, '\0');
        const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        if (n < 0) return {};
        out.resize(size_t(n));
        while (!out.empty() && out.back() == '\0') out.pop_back();  // the padding's zero bytes
        return out;
    }
    static plat::Bytes cipher(const plat::Bytes& key, const plat::Bytes& input) {
        const std::string iv = plat::Settings::string("fieldIV");
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
        plat::Bytes out(input.size() + 32);
        int n1 = 0, n2 = 0;
        if (iv.size() < 16 ||
            EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(),
                               reinterpret_cast<const unsigned char*>(iv.data())) != 1 ||
            EVP_EncryptUpdate(ctx.get(), out.data(), &n1, input.data(), int(input.size())) != 1 ||
            EVP_EncryptFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
            return {};
        out.resize(size_t(n1 + n2));
        return out;
    }

    RunningService& running_;
    std::string deviceID_;
    plat::Bytes channelKey_, payloadKey_;
};

}  // namespace tovan::test
