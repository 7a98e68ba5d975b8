#include "platform/security/SecretWipe.h"

#include <openssl/crypto.h>

namespace plat {

void wipeSecret(std::string& secret) {
    // Growing to the capacity reaches every byte through the string itself.
    secret.resize(secret.capacity());
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

void wipeSecret(Bytes& secret) {
    secret.resize(secret.capacity());
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

}  // namespace plat
