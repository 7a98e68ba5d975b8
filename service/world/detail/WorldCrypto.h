#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <openssl/bn.h>

#include "platform/base/Types.h"

// The operator world's own cryptography on OpenSSL: big numbers of the channel exchange, the
// field cipher and the fingerprint proofs.
namespace tovan::service::detail {

struct BnDeleter {
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;
struct CtxDeleter {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};

BnPtr newBn();
// A decimal text of at most 4096 digits; null for anything else.
BnPtr bnFromDecimal(const std::string& text);
std::string bnDecimal(const BIGNUM* bn);

// AES-256-CBC with PKCS#7 padding under the field IV, the cipher of every encrypted field.
std::optional<plat::Bytes> aesDecrypt(const plat::Bytes& key, const plat::Bytes& input);
std::optional<plat::Bytes> aesEncrypt(const plat::Bytes& key, const plat::Bytes& input);

// Base64 of HMAC-SHA512 over the message: the proofs of the fingerprint requests.
std::string hmacSha512(const plat::Bytes& key, const plat::Bytes& message);

// That many bytes of OpenSSL's generator. Should the generator fail, the process stops with the
// reason on stderr: every token, key, id and code the service hands out comes from here, and
// one made of zeros is one anybody can guess.
void randomBytes(uint8_t* out, size_t count);

// Lower-case hexadecimal of that many random bytes: ids and tokens.
std::string randomHex(size_t bytes);

}  // namespace tovan::service::detail
