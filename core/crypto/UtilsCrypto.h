#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "platform/base/Types.h"

namespace tovan::Utils {

// n bytes from the system's secure generator; nullopt when it fails.
std::optional<plat::Bytes> generateRandomData(size_t count);
// The 64-byte SHA-512 digest.
plat::Bytes createSHA512(const plat::Bytes& data);
// Base64 of the SHA-512 digest (88 characters).
std::string hashDataWithSHA512(const plat::Bytes& data);

// The old stored-text scheme: AES-256-CBC with the field IV text as both key text (zero
// filled to 32 bytes) and IV; Base64 result. Empty when the IV setting is unusable.
std::string encryptStringold(const std::string& text);
// nullopt for nullopt and for bytes that are not UTF-8; empty text when decryption fails.
std::optional<std::string> decryptStringOld(const std::optional<std::string>& base64);

// A payload key drawn but not yet in use: its Base64 text (44 characters) and the same key
// wrapped under the channel key (Base64 of 48 bytes), the form the token request carries.
struct WrappedPayloadKey {
    std::string key;
    std::string wrapped;
};
// Draws a new 32-byte payload key and wraps it, leaving the session's payload key as it is,
// so that it can be committed together with the token it is sent for. nullopt when the
// random generator or the cipher fails.
std::optional<WrappedPayloadKey> drawWrappedPayloadKey();

// Draws a new 32-byte payload key, keeps it as the session's payload key and returns it
// wrapped under the channel key (Base64 of 48 bytes). Empty text, the session's key left as it
// is, when the random generator or the cipher fails.
std::string generateEncryptionKey();
// Field encryption under the payload key and the field IV (AES-256-CBC, PKCS#7).
std::string encryptData(const std::string& text);
plat::Bytes encryptDataToData(const std::string& text);
std::string encryptKeyData(const plat::Bytes& data);
// nullopt for nullopt and for bytes that are not UTF-8; empty text when the ciphertext does
// not decrypt under the current payload key.
std::optional<std::string> decryptData(const std::optional<std::string>& base64);
// The field IV text, a deployment setting shared with the server ("fieldIV").
std::string getIV();

}  // namespace tovan::Utils
