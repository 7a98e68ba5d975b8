#include "core/crypto/UtilsCrypto.h"

#include <openssl/evp.h>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/GZOEncryptDecrypt.h"
#include "core/net/UtilsSession.h"
#include "platform/base/Settings.h"
#include "platform/security/SecureRandom.h"
#include "platform/security/SecretWipe.h"

namespace tovan::Utils {

namespace {

plat::Bytes decodedKey(const std::string& base64) {
    return GZOEncodeDecode::decodeBase64WithString(base64).value_or(plat::Bytes{});
}

plat::Bytes ivBytes() { return plat::toBytes(getIV()); }

std::optional<std::string> utf8Text(const plat::Bytes& bytes) {
    std::string text = plat::toString(bytes);
    if (!plat::isValidUtf8(text)) return std::nullopt;
    return text;
}

}  // namespace

std::optional<plat::Bytes> generateRandomData(size_t count) { return plat::secureRandomBytes(count); }

plat::Bytes createSHA512(const plat::Bytes& data) {
    plat::Bytes digest(64);
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &len, EVP_sha512(), nullptr) != 1) return {};
    digest.resize(len);
    return digest;
}

std::string hashDataWithSHA512(const plat::Bytes& data) {
    return GZOEncodeDecode::encodeByBase64(createSHA512(data));
}

std::string encryptStringold(const std::string& text) {
    const std::string iv = getIV();
    const auto cipher = GZOEncryptDecrypt::AES128EncryptWith256KeyOldTheDataInitialVector(iv, plat::toBytes(text),
                                                                                         plat::toBytes(iv));
    return cipher ? GZOEncodeDecode::encodeByBase64(*cipher) : std::string();
}

std::optional<std::string> decryptStringOld(const std::optional<std::string>& base64) {
    if (!base64) return std::nullopt;
    const std::string iv = getIV();
    const auto plain = GZOEncryptDecrypt::AES128DecryptWith256KeyOldEncreptionTheDataInitialVector(
        iv, decodedKey(*base64), plat::toBytes(iv));
    if (!plain) return std::string();
    return utf8Text(*plain);
}

std::optional<WrappedPayloadKey> drawWrappedPayloadKey() {
    const plat::Bytes channelKey = decodedKey(getSHA512EncryptedKey());
    const auto payloadKey = generateRandomData(32);
    if (!payloadKey) return std::nullopt;
    const plat::Bytes wrapped =
        GZOEncryptDecrypt::AES128EncryptWith256KeyTheDataInitialVector(channelKey, *payloadKey, ivBytes());
    if (wrapped.empty()) return std::nullopt;
    return WrappedPayloadKey{GZOEncodeDecode::encodeByBase64(*payloadKey), GZOEncodeDecode::encodeByBase64(wrapped)};
}

std::string generateEncryptionKey() {
    auto drawn = drawWrappedPayloadKey();
    if (!drawn) return {};
    // The new key is in place before anything that carries it is sent.
    setRandomKey(std::move(drawn->key));
    return std::move(drawn->wrapped);
}

plat::Bytes encryptDataToData(const std::string& text) {
    // The clear text is often a PIN or an identity number: its copy is wiped, not just freed.
    plat::Bytes clear = plat::toBytes(text);
    plat::Bytes sealed =
        GZOEncryptDecrypt::AES128EncryptWith256KeyTheDataInitialVector(decodedKey(getRandomKey()), clear, ivBytes());
    plat::wipeSecret(clear);
    return sealed;
}

std::string encryptData(const std::string& text) { return GZOEncodeDecode::encodeByBase64(encryptDataToData(text)); }

std::string encryptKeyData(const plat::Bytes& data) {
    return GZOEncodeDecode::encodeByBase64(
        GZOEncryptDecrypt::AES128EncryptWith256KeyTheDataInitialVector(decodedKey(getRandomKey()), data, ivBytes()));
}

std::optional<std::string> decryptData(const std::optional<std::string>& base64) {
    if (!base64) return std::nullopt;
    const plat::Bytes plain = GZOEncryptDecrypt::AES128DecryptWith256KeyTheDataInitialVector(
        decodedKey(getRandomKey()), decodedKey(*base64), ivBytes());
    return utf8Text(plain);
}

std::string getIV() { return plat::Settings::string("fieldIV"); }

}  // namespace tovan::Utils
