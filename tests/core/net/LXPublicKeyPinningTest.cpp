/*
 * Builds certificates in memory with OpenSSL and checks which of them the pinning code accepts. A
 * server's leaf passes when its RSA modulus and exponent, written as hex, equal the two texts held
 * in Settings. The suite creates two RSA keys once, and SetUp writes the pins of the first before
 * each test, so a test may change them freely. The later tests call the DER, hex and local
 * certificate helpers directly, mostly with short, cut or odd input.
 */
#include "core/net/LXPublicKeyPinning.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "platform/base/Settings.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The size matters to the tests: 2048 bits make a modulus of 256 bytes, or 512 hex digits.
KeyPtr rsaKey(unsigned bits = 2048) { return KeyPtr(EVP_RSA_gen(bits), EVP_PKEY_free); }
KeyPtr ecKey() { return KeyPtr(EVP_EC_gen("P-256"), EVP_PKEY_free); }

// A self-signed certificate for the subject key, signed by the issuer key.
plat::Bytes certificate(EVP_PKEY* subject, EVP_PKEY* issuer, const char* commonName) {
    X509* x = X509_new();
    // The version field counts from zero, so 2 means X.509 v3.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
    // Both times are offsets in seconds from now, which makes the certificate valid for one hour.
    X509_gmtime_adj(X509_getm_notBefore(x), 0);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, subject);
    // This pointer belongs to the certificate: editing it changes the subject in place, and it
    // must not be freed.
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // The issuer name repeats the subject even when another key signs, so only the signature tells
    // such a certificate from a self-signed one.
    X509_set_issuer_name(x, name);
    // Signing has to come last, because the signature covers the fields set above.
    X509_sign(x, issuer, EVP_sha256());
    // A null pointer makes i2d_X509 allocate the buffer itself, which is why OPENSSL_free releases
    // it after the copy.
    unsigned char* out = nullptr;
    const int length = i2d_X509(x, &out);
    plat::Bytes der(out, out + length);
    OPENSSL_free(out);
    X509_free(x);
    return der;
}

// Gives one number of the key as uppercase hex with two digits per byte, so 65537 becomes
// "010001". That is the form the pins are compared in.
std::string hexParam(EVP_PKEY* key, const char* name) {
    // Starting from null lets the getter allocate the number, which this function then has to
    // free.
    BIGNUM* bn = nullptr;
    EVP_PKEY_get_bn_param(key, name, &bn);
    char* hex = BN_bn2hex(bn);
    std::string text(hex);
    OPENSSL_free(hex);
    BN_free(bn);
    return text;
}

class LXPublicKeyPinningTest : public test::TovanTest {
protected:
    // RSA key generation is slow, so both keys are made once for the suite. release() gives up the
    // smart pointers' ownership, and TearDownTestSuite frees the keys.
    static void SetUpTestSuite() {
        pinned = rsaKey().release();
        other = rsaKey().release();
    }
    static void TearDownTestSuite() {
        EVP_PKEY_free(pinned);
        EVP_PKEY_free(other);
    }
    void SetUp() override {
        TovanTest::SetUp();
        plat::Settings::set("pinnedModulus", hexParam(pinned, OSSL_PKEY_PARAM_RSA_N));
        plat::Settings::set("pinnedExponent", hexParam(pinned, OSSL_PKEY_PARAM_RSA_E));
    }
    static bool allows(const ProtectionSpace& space) {
        return LXPublicKeyPinning::shouldAllowServerTrustForProtectionSpace(space);
    }

    static inline EVP_PKEY* pinned = nullptr;
    static inline EVP_PKEY* other = nullptr;
};

TEST_F(LXPublicKeyPinningTest, TextFormOfModulusAndExponent) {
    const auto der = certificate(pinned, pinned, "pinned");
    const std::string modulus = LXPublicKeyPinning::getModulusFromRSA(LXPublicKeyPinning::getRSAFromCertificateDataBytes(der));
    // 2048 bits are 256 bytes, at two digits each.
    EXPECT_EQ(modulus.size(), 512u);
    EXPECT_EQ(modulus.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // 65537 is 01 00 01: the first byte keeps its leading zero digit.
    EXPECT_EQ(LXPublicKeyPinning::getExponentFromRSA(LXPublicKeyPinning::getRSAFromCertificateDataBytes(der)), "010001");
}

TEST_F(LXPublicKeyPinningTest, OnlyThePinnedRsaLeafPasses) {
    auto ec = ecKey();
    const auto pinnedSelfSigned = certificate(pinned, pinned, "127.0.0.1");
    // Holds the pinned key but is signed by the other one, to show that the signer plays no part.
    const auto pinnedByUnknownIssuer = certificate(pinned, other, "tovan.example");
    const auto otherKey = certificate(other, other, "127.0.0.1");
    const auto ecLeaf = certificate(ec.get(), ec.get(), "127.0.0.1");

    EXPECT_TRUE(allows(ProtectionSpace::forServerLeaf(pinnedSelfSigned)));  // the trust verdict is not consulted
    EXPECT_TRUE(allows(ProtectionSpace::forServerLeaf(pinnedByUnknownIssuer)));
    EXPECT_FALSE(allows(ProtectionSpace::forServerLeaf(otherKey)));
    EXPECT_FALSE(allows(ProtectionSpace::forServerLeaf(ecLeaf)));
    EXPECT_EQ(LXPublicKeyPinning::getRSAFromCertificateDataBytes(ecLeaf), nullptr);

    // Only the leaf counts, wherever the pinned key stands in the chain.
    EXPECT_FALSE(allows({ProtectionSpace::kAuthenticationMethodServerTrust,
                         std::vector<plat::Bytes>{otherKey, pinnedSelfSigned}}));
    // The same two certificates in the other order: the pinned one is now first and counts as the
    // leaf.
    EXPECT_TRUE(allows({ProtectionSpace::kAuthenticationMethodServerTrust,
                        std::vector<plat::Bytes>{pinnedSelfSigned, otherKey}}));
}

TEST_F(LXPublicKeyPinningTest, RefusesWhatIsNotAPinnedServerTrust) {
    // This certificate passes as a server trust, so the first two refusals below come from the
    // authentication method alone.
    const auto good = certificate(pinned, pinned, "127.0.0.1");
    EXPECT_FALSE(allows({"NSURLAuthenticationMethodHTTPBasic", std::vector<plat::Bytes>{good}}));
    EXPECT_FALSE(allows({"NSURLAuthenticationMethodClientCertificate", std::vector<plat::Bytes>{good}}));
    // No chain at all, as against the empty chain on the next line.
    EXPECT_FALSE(allows({ProtectionSpace::kAuthenticationMethodServerTrust, std::nullopt}));
    EXPECT_FALSE(allows({ProtectionSpace::kAuthenticationMethodServerTrust, std::vector<plat::Bytes>{}}));
    EXPECT_FALSE(allows(ProtectionSpace::forServerLeaf({})));
    EXPECT_FALSE(allows(ProtectionSpace::forServerLeaf(plat::toBytes("not a certificate"))));
    // Half of a valid certificate: its outer DER length promises more bytes than are there.
    EXPECT_FALSE(allows(ProtectionSpace::forServerLeaf(plat::Bytes(good.begin(), good.begin() + good.size() / 2))));
}

TEST_F(LXPublicKeyPinningTest, PinnedTextsCompareExactly) {
    const auto good = certificate(pinned, pinned, "127.0.0.1");
    const std::string modulus = hexParam(pinned, OSSL_PKEY_PARAM_RSA_N);
    const size_t letter = modulus.find_first_of("ABCDEF");
    // Without a letter there would be no case to change, and npos would index outside the string.
    ASSERT_NE(letter, std::string::npos);
    std::string lowered = modulus;
    // Moves one digit to lower case, for example 'C' to 'c'. The number stays the same and only
    // its text differs.
    lowered[letter] = static_cast<char>(lowered[letter] - 'A' + 'a');
    plat::Settings::set("pinnedModulus", lowered);
    EXPECT_FALSE(allows(ProtectionSpace::forServerLeaf(good)));

    // Puts the right modulus back, so that the exponent alone causes the next refusal.
    plat::Settings::set("pinnedModulus", modulus);
    plat::Settings::set("pinnedExponent", "10001");  // without the leading zero digit
    EXPECT_FALSE(allows(ProtectionSpace::forServerLeaf(good)));

    plat::Settings::set("pinnedModulus", "");
    plat::Settings::set("pinnedExponent", "");
    EXPECT_FALSE(allows(ProtectionSpace::forServerLeaf(good)));  // no pin configured: nothing passes
}

// A certificate already accepted is remembered only with the key it matched: once the pin
// changes, the same bytes are judged again and refused, and a changed byte is never waved through.
TEST_F(LXPublicKeyPinningTest, AnAcceptedCertificatePassesAgainOnlyUnderTheSamePin) {
    const auto good = certificate(pinned, pinned, "127.0.0.1");
    ASSERT_TRUE(allows(ProtectionSpace::forServerLeaf(good)));
    EXPECT_TRUE(allows(ProtectionSpace::forServerLeaf(good)));

    auto altered = good;
    // Flips a single bit in the middle, so the altered copy keeps its length and differs in one
    // byte.
    altered[altered.size() / 2] ^= 0x01;
    EXPECT_FALSE(allows(ProtectionSpace::forServerLeaf(altered)));

    const std::string modulus = plat::Settings::string("pinnedModulus");
    // Only the modulus has to change: EVP_RSA_gen gives both keys the exponent 65537.
    plat::Settings::set("pinnedModulus", hexParam(other, OSSL_PKEY_PARAM_RSA_N));
    EXPECT_FALSE(allows(ProtectionSpace::forServerLeaf(good)));
    plat::Settings::set("pinnedModulus", modulus);
    // The refusal under the other pin does not stick to the certificate.
    EXPECT_TRUE(allows(ProtectionSpace::forServerLeaf(good)));
}

TEST_F(LXPublicKeyPinningTest, DerHelpersReadThePublicKeyAndRefuseTruncation) {
    unsigned char* out = nullptr;
    // The PKCS#1 RSAPublicKey form: SEQUENCE { INTEGER n, INTEGER e }.
    const int length = i2d_PublicKey(pinned, &out);
    ASSERT_GT(length, 0);
    plat::Bytes der(out, out + length);
    OPENSSL_free(out);

    auto modulus = LXPublicKeyPinning::getPublicKeyMod(der);
    auto exponent = LXPublicKeyPinning::getPublicKeyExp(der);
    ASSERT_TRUE(modulus && exponent);
    // DER puts a zero byte before a modulus whose top bit is set, making 257 bytes. The expected
    // 256 means that the helper drops it.
    EXPECT_EQ(modulus->size(), 256u);
    EXPECT_EQ(LXPublicKeyPinning::hexRepresentationWithSpaces_ASWithdata(false, *modulus), hexParam(pinned, OSSL_PKEY_PARAM_RSA_N));
    EXPECT_EQ(*exponent, (plat::Bytes{0x01, 0x00, 0x01}));

    EXPECT_EQ(LXPublicKeyPinning::getPublicKeyMod(std::nullopt), std::nullopt);
    // The cuts fall at different points of the header 30 82 01 0A 02: nothing, the tag alone,
    // inside the length, after the whole sequence header, and after the first INTEGER tag. The cut
    // at 100 ends inside the modulus.
    for (size_t cut : {0u, 1u, 2u, 4u, 5u, 100u}) {
        const plat::Bytes shorter(der.begin(), der.begin() + static_cast<long>(cut));
        EXPECT_EQ(LXPublicKeyPinning::getPublicKeyMod(shorter), std::nullopt) << cut;
        EXPECT_EQ(LXPublicKeyPinning::getPublicKeyExp(shorter), std::nullopt) << cut;
    }
    // The last three bytes are the exponent 01 00 01, so its tag and length remain with no content
    // behind them.
    const plat::Bytes noExponent(der.begin(), der.end() - 3);
    EXPECT_EQ(LXPublicKeyPinning::getPublicKeyExp(noExponent), std::nullopt);
}

TEST_F(LXPublicKeyPinningTest, DerLengths) {
    struct Case {
        plat::Bytes bytes;
        std::optional<uint32_t> length;
        // Where the read position must stand afterwards; it stays at 0 when the length is refused.
        size_t next;
    };
    // A first byte up to 0x80 is taken as the length itself. Above that, its low bits count the
    // bytes that follow: 82 01 0A means two bytes, 1 * 256 + 10 = 266, and the position moves to
    // 3.
    const Case cases[] = {
        {{0x05}, 5, 1},
        {{0x80}, 0x80, 1},
        {{0x81, 0xC8}, 0xC8, 2},
        {{0x82, 0x01, 0x0A}, 0x010A, 3},
        {{0x84, 0x01, 0x02, 0x03, 0x04}, 0x01020304, 5},
        {{0x85, 1, 2, 3, 4, 5}, std::nullopt, 0},  // does not fit 32 bits
        {{0x82, 0x01}, std::nullopt, 0},           // runs past the end
        {{}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        size_t position = 0;
        EXPECT_EQ(LXPublicKeyPinning::derEncodingGetSizeFromAt(c.bytes, position), c.length);
        EXPECT_EQ(position, c.next);
    }
}

TEST_F(LXPublicKeyPinningTest, HexRepresentation) {
    EXPECT_EQ(LXPublicKeyPinning::hexRepresentationWithSpaces_ASWithdata(true, {1, 2, 3, 4, 5}), "01020304 05");
    // The space follows each full group of four bytes, even when no more bytes come.
    EXPECT_EQ(LXPublicKeyPinning::hexRepresentationWithSpaces_ASWithdata(true, {0xAB, 0xCD, 0xEF, 0x0F}), "ABCDEF0F ");
    // After sixteen bytes a line break takes the place of the group's space.
    plat::Bytes sixteen(16, 0xFF);
    EXPECT_EQ(LXPublicKeyPinning::hexRepresentationWithSpaces_ASWithdata(true, sixteen),
              "FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF\n");
    EXPECT_EQ(LXPublicKeyPinning::hexRepresentationWithSpaces_ASWithdata(false, {0x0F}), "0F");
}

TEST_F(LXPublicKeyPinningTest, LocalCertificateNeverLeavesTheResources) {
    EXPECT_EQ(LXPublicKeyPinning::getLocalCertificateFileForHostName("no-such-host.example"), std::nullopt);
    // A name that climbs out of the directory must find nothing, just like an unknown host.
    EXPECT_EQ(LXPublicKeyPinning::getLocalCertificateFileForHostName("../settings"), std::nullopt);
    EXPECT_EQ(LXPublicKeyPinning::localCertificateForHost(""), std::nullopt);
}

}  // namespace
}  // namespace tovan
