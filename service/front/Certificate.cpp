/*
 * Makes or decodes the service's private key and builds an X.509 certificate that this same key
 * signs. A key from either source goes to makeCertificate, which borrows it; results come back in
 * owning pointers, and failures there throw std::runtime_error.
 */
#include "service/front/Certificate.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace tovan::service::detail {

void KeyDeleter::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

void CertDeleter::operator()(X509* cert) const { X509_free(cert); }

KeyPtr generateKey(LocalService::KeyType type) {
    EVP_PKEY* key = type == LocalService::KeyType::EcP256 ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048);
    if (!key) throw std::runtime_error("local service: key generation failed");
    return KeyPtr(key);
}

KeyPtr keyFromPem(const std::string& pem) {
    // The BIO reads the string's own memory without copying it, so it must not outlive `pem`.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  BIO_free);
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!key) throw std::runtime_error("local service: the given private key does not decode");
    return KeyPtr(key);
}

namespace {

void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject here, being self-signed.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("local service: certificate extension failed");
    // Adds a copy at the end (-1), so the extension is still freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

}  // namespace

CertPtr makeCertificate(EVP_PKEY* key) {
    CertPtr cert(X509_new());
    if (!cert) throw std::runtime_error("local service: certificate allocation failed");
    // Versions count from zero: 2 means v3, which extensions need.
    X509_set_version(cert.get(), 2);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
    if (!serial || BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1)
        throw std::runtime_error("local service: the random generator gave no certificate serial");
    BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()));
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    // In seconds from now: 24 * 60 * 60 = 86400.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24L * 60 * 60);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Copies the name, so its entry must be in by now.
    X509_set_issuer_name(cert.get(), name);
    // Clients match an IP address against this extension rather than the common name.
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1");
    // Comes last because the signature covers every field set above; success returns its size, not
    // 1.
    if (X509_sign(cert.get(), key, EVP_sha256()) <= 0) throw std::runtime_error("local service: signing failed");
    return cert;
}

std::string bnParamHex(EVP_PKEY* key, const char* param) {
    // Left null so that OpenSSL allocates the number, which is then freed below.
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, param, &bn) != 1 || !bn) return {};
    // Whole bytes are written: 65537 gives "010001".
    char* hex = BN_bn2hex(bn);
    std::string text = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
    return text;
}


}  // namespace tovan::service::detail
