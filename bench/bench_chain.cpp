// The whole start-up chain (open, finalise, request token, configuration) against the local
// service on loopback, beside its floor measured in the same run: the same four requests as
// bare pinned POSTs, with the two modular exponentiations done by OpenSSL (plus the key
// derivation and wrapping the service needs to accept them).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "bench/support/PinnedService.h"
#include "core/crypto/GZOEncodeDecode.h"
#include "core/net/ConnectionUtility.h"
#include "core/net/DelegateChannel.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"
#include "platform/net/HttpClient.h"
#include "service/LocalService.h"
#include "shell/AppDelegate.h"
#include "tests/support/FreshProcess.h"

namespace {

// Times one run of the app's own start-up code per iteration: the opening call starts the chain,
// and the main run loop is then pumped until the FAQ URL is set, which serves as the sign that the
// last step is done.
void BM_Chain(benchmark::State& state) {
    for (auto _ : state) {
        tovan::Utils::setSHA512EncryptedKey("");
        // The wait below ends once this URL is non-empty, so one left from the iteration before
        // would end it at once and the chain would go untimed.
        tovan::Utils::setFaqURL("");
        tovan::DelegateChannel::openChannelforDHA(nullptr);
        if (!tovan::test::runMainUntil([] { return !tovan::Utils::getFaqURL().empty(); }, 30)) {
            state.SkipWithError("the chain did not finish");
            return;
        }
    }
}
BENCHMARK(BM_Chain)->Unit(benchmark::kMillisecond)->MinTime(0.5);

std::string b64(const plat::Bytes& bytes) { return tovan::GZOEncodeDecode::encodeByBase64(bytes); }

// Text that does not decode gives an empty string, not an error.
std::string unb64(const std::string& text) {
    return plat::toString(tovan::GZOEncodeDecode::decodeBase64WithString(text).value_or(plat::Bytes{}));
}

std::string post(const std::string& key, const plat::Json& body) { return tovan::bench::postPinned(key, body); }

void BM_Floor(benchmark::State& state) {
    const std::string device = tovan::deviceVendorIdentifier();
    // CBC reads 16 bytes from this string's data whatever its length, so the setting must hold at
    // least 16.
    const std::string iv = plat::Settings::string("fieldIV");
    BN_CTX* ctx = BN_CTX_new();
    for (auto _ : state) {
        const plat::Json open = plat::Json::parse(post("OPEN_CHANNEL_FOR_DHA_URL", {{"deviceID", device}}));
        // Null pointers make BN_dec2bn allocate the numbers itself; they are freed at the end of
        // the iteration.
        BIGNUM *p = nullptr, *g = nullptr, *b = nullptr;
        BN_dec2bn(&p, unb64(open["modulo"].get<std::string>()).c_str());
        BN_dec2bn(&g, unb64(open["primitiveRootModulo"].get<std::string>()).c_str());
        BN_dec2bn(&b, unb64(open["publicKey"].get<std::string>()).c_str());
        BIGNUM* x = BN_new();
        BIGNUM* a = BN_new();
        BIGNUM* k = BN_new();
        // The size is in bits: a length of 2048 gives (2048 + 1) / 8 = 256, an exponent of 256
        // bits with its top bit set. It decides how much work the two exponentiations do.
        BN_priv_rand(x, static_cast<int>((open["length"].get<int>() + 1) / 8), BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
        // Diffie-Hellman: a goes to the service, k stays here. With p = 23, g = 5, x = 6 and b =
        // 19, a is 8 and k is 2; the service reaches the same k from a and its own exponent.
        BN_mod_exp(a, g, x, p, ctx);
        BN_mod_exp(k, b, x, p, ctx);
        char* aText = BN_bn2dec(a);
        char* kText = BN_bn2dec(k);
        plat::Bytes salt(16), channelKey(32), payloadKey(32), wrapped(64);
        RAND_bytes(salt.data(), 16);
        RAND_bytes(payloadKey.data(), 32);
        // The password is k's decimal digits as text, not its binary form, so both sides must
        // write the number alike to derive the same key.
        PKCS5_PBKDF2_HMAC(kText, static_cast<int>(std::strlen(kText)), salt.data(), 16, 256, EVP_sha1(), 32,
                          channelKey.data());
        EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
        int n1 = 0, n2 = 0;
        EVP_EncryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, channelKey.data(),
                           reinterpret_cast<const unsigned char*>(iv.data()));
        EVP_EncryptUpdate(cipher, wrapped.data(), &n1, payloadKey.data(), 32);
        // The 32 key bytes fill two blocks, so padding adds a whole third one: n1 = 32, n2 = 16,
        // and wrapped shrinks from 64 to 48 bytes.
        EVP_EncryptFinal_ex(cipher, wrapped.data() + n1, &n2);
        wrapped.resize(static_cast<size_t>(n1 + n2));
        EVP_CIPHER_CTX_free(cipher);
        // This must precede the token request: the service needs a and the salt to derive the
        // channel key that unwraps encryptionKey.
        post("FINALIZE_CHANNEL_FOR_DHA_URL",
             {{"deviceID", device}, {"publicKey", b64(plat::toBytes(aText))}, {"cNonce", b64(salt)}});
        const plat::Json token = plat::Json::parse(post(
            "REQUEST_UNAUTHORIZED_TOKEN_URL",
            {{"deviceID", device}, {"encryptionKey", b64(wrapped)}, {"applicationVersion", "1.0"}, {"deviceOS", "iOS"}}));
        const plat::Json config = plat::Json::parse(
            post("GET_CONFIG_PARAMETERS_URL", {{"tokenID", token.value("tokenID", "")}, {"languageCode", "en"}}));
        // The only answer checked. A missing tokenID is sent on as an empty string and a missing
        // errorCode reads as 0, so an earlier refusal is expected to show here. Leaving by break
        // still reaches BN_CTX_free.
        if (config.value("errorCode", 0) != 9000) {
            state.SkipWithError("the floor's requests were refused");
            break;
        }
        OPENSSL_free(aText);
        OPENSSL_free(kText);
        for (BIGNUM* n : {p, g, b, x, a, k}) BN_free(n);
    }
    BN_CTX_free(ctx);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    // The two strings repeat the names of the benchmarks registered above; the compiler will not
    // notice if a function is renamed without them.
    return tovan::bench::runAgainstLocalService(argc, argv, "chain", "BM_Chain", "BM_Floor",
                                                [](tovan::service::LocalService&) { tovan::AppDelegate::sharedDelegate(); });
}
