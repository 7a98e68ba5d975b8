// Modular exponentiation of the Diffie-Hellman exchange (2048-bit odd modulus, 256-bit
// exponent, 2048-bit base), ours against OpenSSL's BN_mod_exp on the same operands.
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>

#include "bench/support/CapturingReporter.h"
#include "core/crypto/BigInteger.h"

namespace {

// Both libraries start from the same hexadecimal text and parse it themselves, so neither depends
// on the other's number format.
struct Operands {
    std::string base;
    std::string exponent;
    std::string modulus;
};

// Upper case matters twice: in ASCII the digits sort before A to F, so strings of equal length
// compare in numeric order, and the decoding of the modulus's last digit subtracts 'A'.
constexpr char kHex[] = "0123456789ABCDEF";

// Exactly `bits` bits, upper-case hexadecimal.
std::string randomHex(std::mt19937_64& rng, int bits) {
    // One digit holds four bits, so 2048 bits give 512 digits and 256 bits give 64. The width must
    // be a positive multiple of 4.
    std::string hex(static_cast<size_t>(bits / 4), '0');
    for (char& c : hex) c = kHex[rng() % 16];
    // A first digit from 8 to F has its top bit set, which makes the number exactly as long as
    // asked.
    hex[0] = kHex[8 + rng() % 8];
    return hex;
}

// Built on the first call and then shared by both benchmarks and the equality check. The fixed
// seed and the order of the three draws decide the numbers, so reordering them changes the
// operands.
const Operands& operands() {
    static const Operands ops = [] {
        std::mt19937_64 rng(2048);
        Operands o;
        o.modulus = randomHex(rng, 2048);
        o.exponent = randomHex(rng, 256);
        o.base = randomHex(rng, 2048);
        // The base below the modulus so that neither side reduces it first; setting the
        // modulus's low bit keeps that order.
        if (o.base > o.modulus) std::swap(o.base, o.modulus);
        char& low = o.modulus.back();
        // Decodes the last digit, sets its lowest bit and encodes it again: '6' becomes '7', 'C'
        // is 12, becomes 13 and is written as 'D', and an odd digit stays as it is.
        low = kHex[(low <= '9' ? low - '0' : low - 'A' + 10) | 1];
        return o;
    }();
    return ops;
}

void BM_ExpModulo_Ours(benchmark::State& state) {
    const auto& o = operands();
    // Parsing happens before the loop, so the timing covers the exponentiation and the handling of
    // its returned result.
    auto base = tovan::BigInteger::bigintWithStringRadix(o.base, 16);
    auto exponent = tovan::BigInteger::bigintWithStringRadix(o.exponent, 16);
    auto modulus = tovan::BigInteger::bigintWithStringRadix(o.modulus, 16);
    for (auto _ : state) benchmark::DoNotOptimize(base->expModulo(exponent, modulus));
}
BENCHMARK(BM_ExpModulo_Ours)->Unit(benchmark::kMicrosecond);

void BM_ExpModulo_OpenSSL(benchmark::State& state) {
    const auto& o = operands();
    BIGNUM* base = nullptr;
    BIGNUM* exponent = nullptr;
    BIGNUM* modulus = nullptr;
    // BN_hex2bn allocates a number when the pointer it is given holds null, hence the null
    // initialisation above and the BN_free calls below.
    BN_hex2bn(&base, o.base.c_str());
    BN_hex2bn(&exponent, o.exponent.c_str());
    BN_hex2bn(&modulus, o.modulus.c_str());
    // The result and the scratch context are created once and reused by every iteration.
    BIGNUM* result = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    for (auto _ : state) {
        BN_mod_exp(result, base, exponent, modulus, ctx);
        benchmark::DoNotOptimize(result);
    }
    BN_CTX_free(ctx);
    BN_free(result);
    BN_free(modulus);
    BN_free(exponent);
    BN_free(base);
}
BENCHMARK(BM_ExpModulo_OpenSSL)->Unit(benchmark::kMicrosecond);

// Computes the power once with each library, outside any timing, and compares decimal text, which
// has no letter case or zero padding to differ in.
bool sameResult() {
    const auto& o = operands();
    auto ours = tovan::BigInteger::bigintWithStringRadix(o.base, 16)->expModulo(
        tovan::BigInteger::bigintWithStringRadix(o.exponent, 16),
        tovan::BigInteger::bigintWithStringRadix(o.modulus, 16));
    BIGNUM *base = nullptr, *exponent = nullptr, *modulus = nullptr;
    BN_hex2bn(&base, o.base.c_str());
    BN_hex2bn(&exponent, o.exponent.c_str());
    BN_hex2bn(&modulus, o.modulus.c_str());
    BIGNUM* result = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    BN_mod_exp(result, base, exponent, modulus, ctx);
    char* text = BN_bn2dec(result);
    const bool same = ours->toRadix(10) == text;
    // BN_bn2dec allocates the string, so it is released with OPENSSL_free once the comparison is
    // done.
    OPENSSL_free(text);
    BN_CTX_free(ctx);
    BN_free(result);
    BN_free(modulus);
    BN_free(exponent);
    BN_free(base);
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    if (!tovan::bench::initializeInterleaved(argc, argv, 9)) return 1;
    // Checked before any benchmark runs, because a speed ratio means nothing if the two results
    // differ.
    if (!sameResult()) {
        std::fprintf(stderr, "expModulo differs from BN_mod_exp\n");
        return 1;
    }
    tovan::bench::CapturingReporter reporter;
    const bool ran = tovan::bench::runSpecified(reporter, "expModulo");
    benchmark::Shutdown();
    // The ratio is printed only after a successful run, and the exit code is 0 only if both steps
    // succeed. The two names must match the registered benchmark functions.
    return ran && reporter.printRatio("expModulo", "BM_ExpModulo_Ours", "BM_ExpModulo_OpenSSL") ? 0 : 1;
}
