#pragma once
#include <openssl/types.h>

#include <memory>
#include <string>

#include "service/LocalService.h"

// The service's key and its self-signed certificate, made afresh at each start.
namespace tovan::service::detail {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const;
};
struct CertDeleter {
    void operator()(X509* cert) const;
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;

KeyPtr generateKey(LocalService::KeyType type);
KeyPtr keyFromPem(const std::string& pem);
// A certificate for 127.0.0.1, valid for a day from now, signed by its own key.
CertPtr makeCertificate(EVP_PKEY* key);
// A number parameter of the key in upper-case hexadecimal; empty when the key has none.
std::string bnParamHex(EVP_PKEY* key, const char* param);

}  // namespace tovan::service::detail
