/*
 * Wraps OpenSSL for the service: one AES routine serves both directions, decimal text goes to and
 * from big numbers, and random bytes feed the hexadecimal ids. Bad input and failed calls come
 * back as null, no value or an empty string, which callers must check; only a failing random
 * generator ends the process.
 */
#include "service/world/detail/WorldCrypto.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "platform/base/Settings.h"
#include "service/routes/Replies.h"

namespace tovan::service::detail {

namespace {

plat::Bytes fieldIV() {
    const std::string iv = plat::Settings::string("fieldIV");
    return plat::Bytes(iv.begin(), iv.end());
}

std::optional<plat::Bytes> aesCipher(const plat::Bytes& key, const plat::Bytes& input, bool encrypt) {
    const plat::Bytes iv = fieldIV();
    // The cipher reads exactly 16 bytes of IV: a longer one is let through with its rest unused, a
    // shorter one would be read past its end.
    if (key.size() != 32 || iv.size() < 16) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // Padding adds 1 to 16 bytes, so 16 bytes of input encrypt to 32, and the 32 spare bytes cover
    // both directions.
    plat::Bytes out(input.size() + 32);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, input.data(), static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) {
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

}  // namespace

BnPtr newBn() { return BnPtr(BN_new()); }

BnPtr bnFromDecimal(const std::string& text) {
    if (text.empty() || text.size() > 4096) return nullptr;
    // BN_dec2bn alone would take a leading minus and stop quietly at the first character that is
    // no digit, reading 12x as 12.
    for (char c : text) {
        if (c < '0' || c > '9') return nullptr;
    }
    BIGNUM* bn = nullptr;
    if (BN_dec2bn(&bn, text.c_str()) != static_cast<int>(text.size())) {
        BN_free(bn);
        return nullptr;
    }
    return BnPtr(bn);
}

std::string bnDecimal(const BIGNUM* bn) {
    char* text = BN_bn2dec(bn);
    std::string out = text ? text : "";
    OPENSSL_free(text);
    return out;
}

std::optional<plat::Bytes> aesDecrypt(const plat::Bytes& key, const plat::Bytes& input) {
    return aesCipher(key, input, false);
}

std::optional<plat::Bytes> aesEncrypt(const plat::Bytes& key, const plat::Bytes& input) {
    return aesCipher(key, input, true);
}

std::string hmacSha512(const plat::Bytes& key, const plat::Bytes& message) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), mac, &length)) {
        return {};
    }
    return base64(plat::Bytes(mac, mac + length));
}

void randomBytes(uint8_t* out, size_t count) {
    while (count > 0) {
        // RAND_bytes takes its count as an int, so large requests go in pieces of at most 1048576
        // bytes.
        const int chunk = static_cast<int>(std::min<size_t>(count, 1 << 20));
        if (RAND_bytes(out, chunk) != 1) {
            char reason[256] = "unknown";
            ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
            std::fprintf(stderr, "local service: the random generator failed (%s); stopping rather than handing out "
                                 "guessable tokens and codes\n", reason);
            std::abort();
        }
        out += chunk;
        count -= static_cast<size_t>(chunk);
    }
}

std::string randomHex(size_t bytes) {
    plat::Bytes raw(bytes);
    randomBytes(raw.data(), raw.size());
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : raw) {
        // The high half goes first: 0xAF gives af, and 16 bytes give 32 characters.
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

}  // namespace tovan::service::detail
