#include "core/net/LXPublicKeyPinning.h"

#include <filesystem>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "platform/base/Files.h"
#include "platform/base/ProcessState.h"
#include "platform/base/Settings.h"

namespace tovan {

namespace {

std::string hexOfParam(EVP_PKEY* key, const char* name) {
    BIGNUM* bn = nullptr;
    if (key == nullptr || EVP_PKEY_get_bn_param(key, name, &bn) != 1 || bn == nullptr) return {};
    std::string text;
    if (char* hex = BN_bn2hex(bn)) {
        text = hex;
        OPENSSL_free(hex);
    }
    BN_free(bn);
    return text;
}

// The last leaf certificate that matched the pinned key, with the key it matched. Every
// connection is still judged, but a certificate byte for byte the same as one already judged
// against the same pinned key carries the same key, so the costly decoding is skipped.
struct AcceptedLeaf {
    plat::Bytes der;
    std::string modulus;
    std::string exponent;
};
plat::ProcessLocal<AcceptedLeaf> gAcceptedLeaf;

}  // namespace

void LXPublicKeyPinning::KeyFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

bool LXPublicKeyPinning::shouldAllowServerTrustForProtectionSpace(const ProtectionSpace& space) {
    if (space.authenticationMethod != ProtectionSpace::kAuthenticationMethodServerTrust) return false;
    if (!space.serverTrust || space.serverTrust->empty()) return false;
    const plat::Bytes& leaf = space.serverTrust->front();  // intermediates are not looked at
    if (leaf.empty()) return false;

    const std::string pinnedModulus = plat::Settings::string("pinnedModulus");
    const std::string pinnedExponent = plat::Settings::string("pinnedExponent");
    if (pinnedModulus.empty()) return false;
    {
        std::lock_guard lock(gAcceptedLeaf.mutex());
        const AcceptedLeaf& accepted = gAcceptedLeaf.get();
        if (accepted.der == leaf && accepted.modulus == pinnedModulus && accepted.exponent == pinnedExponent) {
            return true;
        }
    }

    RSAKey key = getRSAFromCertificateDataBytes(leaf);
    if (!key) return false;
    const std::string modulus = hexOfParam(key.get(), OSSL_PKEY_PARAM_RSA_N);
    if (modulus.empty()) return false;
    const std::string exponent = hexOfParam(key.get(), OSSL_PKEY_PARAM_RSA_E);
    if (exponent.empty()) return false;

    if (pinnedModulus != modulus || pinnedExponent != exponent) return false;
    std::lock_guard lock(gAcceptedLeaf.mutex());
    gAcceptedLeaf.get() = AcceptedLeaf{leaf, pinnedModulus, pinnedExponent};
    return true;
}

LXPublicKeyPinning::RSAKey LXPublicKeyPinning::getRSAFromCertificateDataBytes(const plat::Bytes& der) {
    if (der.empty()) return nullptr;
    const unsigned char* p = der.data();
    X509* certificate = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (certificate == nullptr) return nullptr;
    RSAKey key(X509_get_pubkey(certificate));
    X509_free(certificate);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return nullptr;
    return key;
}

std::string LXPublicKeyPinning::getModulusFromRSA(RSAKey key) {
    return hexOfParam(key.get(), OSSL_PKEY_PARAM_RSA_N);
}

std::string LXPublicKeyPinning::getExponentFromRSA(RSAKey key) {
    return hexOfParam(key.get(), OSSL_PKEY_PARAM_RSA_E);
}

namespace {

// Position at the start of the modulus INTEGER's content, and its length.
std::optional<std::pair<size_t, uint32_t>> modulusContent(const plat::Bytes& der) {
    if (der.size() < 2 || der[0] != 0x30) return std::nullopt;
    size_t pos = 1;
    if (!LXPublicKeyPinning::derEncodingGetSizeFromAt(der, pos)) return std::nullopt;
    if (pos >= der.size() || der[pos] != 0x02) return std::nullopt;
    ++pos;
    auto length = LXPublicKeyPinning::derEncodingGetSizeFromAt(der, pos);
    if (!length || *length > der.size() - pos) return std::nullopt;
    return std::make_pair(pos, *length);
}

}  // namespace

std::optional<plat::Bytes> LXPublicKeyPinning::getPublicKeyExp(const std::optional<plat::Bytes>& der) {
    if (!der) return std::nullopt;
    auto modulus = modulusContent(*der);
    if (!modulus) return std::nullopt;
    size_t pos = modulus->first + modulus->second;
    if (pos >= der->size() || (*der)[pos] != 0x02) return std::nullopt;
    ++pos;
    auto length = derEncodingGetSizeFromAt(*der, pos);
    if (!length || *length > der->size() - pos) return std::nullopt;
    return plat::Bytes(der->begin() + pos, der->begin() + pos + *length);
}

std::optional<plat::Bytes> LXPublicKeyPinning::getPublicKeyMod(const std::optional<plat::Bytes>& der) {
    if (!der) return std::nullopt;
    auto modulus = modulusContent(*der);
    if (!modulus) return std::nullopt;
    auto begin = der->begin() + modulus->first;
    auto end = begin + modulus->second;
    if (begin != end && *begin == 0x00) ++begin;  // the sign byte of a positive modulus
    return plat::Bytes(begin, end);
}

std::optional<uint32_t> LXPublicKeyPinning::derEncodingGetSizeFromAt(const plat::Bytes& bytes, size_t& position) {
    if (position >= bytes.size()) return std::nullopt;
    const uint8_t first = bytes[position];
    if (first <= 0x80) {
        ++position;
        return first;
    }
    const size_t count = first - 0x80;
    if (count > 4 || count > bytes.size() - position - 1) return std::nullopt;
    uint32_t length = 0;
    for (size_t i = 1; i <= count; ++i) length = (length << 8) | bytes[position + i];
    position += 1 + count;
    return length;
}

std::string LXPublicKeyPinning::hexRepresentationWithSpaces_ASWithdata(bool spaced, const plat::Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
        if (!spaced) continue;
        const size_t count = i + 1;
        if (count % 16 == 0) out += '\n';
        else if (count % 4 == 0) out += ' ';
    }
    return out;
}

std::optional<std::string> LXPublicKeyPinning::getLocalCertificateFileForHostName(const std::string& host) {
    if (host.empty() || host.find('/') != std::string::npos || host.find("..") != std::string::npos) {
        return std::nullopt;  // a host name never names another folder
    }
    const auto path = plat::files::resourcePath(host + ".der");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path.string();
}

std::optional<plat::Bytes> LXPublicKeyPinning::localCertificateForHost(const std::string& host) {
    auto path = getLocalCertificateFileForHostName(host);
    if (!path) return std::nullopt;
    return plat::files::readFile(*path);
}

}  // namespace tovan
