// The big-integer readers (text in any radix, the keyed archive) and the arithmetic on what
// they read, checked against OpenSSL's BN as a trusted twin.
#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <memory>
#include <string>

#include "core/crypto/BigInteger.h"
#include "platform/base/Exception.h"

namespace {

using tovan::BigInteger;

// Reads big integers from the fuzzer's bytes and traps as soon as a result differs from OpenSSL's.
// Mode 0 gives the rest of the input to archive; modes 1 and 2 read two numbers, in decimal or in
// a radix from 2 to 36, and run arithmetic only if both were accepted. There toBn carries the
// operands over as hexadecimal text, and same compares each result in that form.
struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

BN_CTX* ctx() {
    static BN_CTX* shared = BN_CTX_new();
    return shared;
}

Bn toBn(const BigInteger::Ptr& value) {
    BIGNUM* out = nullptr;
    if (BN_hex2bn(&out, value->toRadix(16).c_str()) == 0) __builtin_trap();
    return Bn(out);
}

// Our hexadecimal text against BN's ("0" for zero, "-" in front, upper case, no leading zero).
void same(const BigInteger::Ptr& ours, const BIGNUM* theirs) {
    if (!ours) __builtin_trap();
    char* hex = BN_bn2hex(theirs);
    std::string text = hex;
    OPENSSL_free(hex);
    const bool negative = !text.empty() && text[0] == '-';
    // BN_bn2hex writes whole bytes, so ten comes as "0A" and minus ten as "-0A"; the sign is set
    // aside, the zero stripped and the sign put back, giving "A" and "-A".
    std::string digits = text.substr(negative ? 1 : 0);
    while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    if (digits == "0") text = "0";
    else text = (negative ? "-" : "") + digits;
    if (ours->toRadix(16) != text) __builtin_trap();
}

BigInteger::Ptr read(FuzzedDataProvider& input, int radix) {
    // A backslash followed by any other character but a backslash ends this text early, which is
    // how one input can hold two numbers.
    const std::string text = input.ConsumeRandomLengthString(400);
    auto value = BigInteger::bigintWithStringRadix(text, radix);
    if (!value) return nullptr;
    // A value read back from its own text is the same value.
    if (!value->isEqualToBigInteger(BigInteger::bigintWithStringRadix(value->toRadix(radix), radix))) __builtin_trap();
    if (radix == 10) {
        BIGNUM* theirs = nullptr;
        // BN_dec2bn returns how many characters it used, sign included. For "12x" it returns 2
        // against a size of 3, so a reader that accepted such text would trap here.
        if (BN_dec2bn(&theirs, text.c_str()) != static_cast<int>(text.size())) __builtin_trap();
        same(value, theirs);
        BN_free(theirs);
    }
    return value;
}

void archive(const std::string& text) {
    const plat::Json coder = plat::Json::parse(text, nullptr, false);
    try {
        auto value = BigInteger::initWithCoder(coder);
        if (!value) return;
        plat::Json written = plat::Json::object();
        value->encodeWithCoder(written);
        if (!value->isEqualToBigInteger(BigInteger::initWithCoder(written))) __builtin_trap();
    } catch (const plat::Exception&) {
        // The documented refusal of an archive that is not a keyed object.
    }
}

void arithmetic(const BigInteger::Ptr& a, const BigInteger::Ptr& b) {
    Bn x = toBn(a), y = toBn(b), r(BN_new()), rem(BN_new());
    BN_add(r.get(), x.get(), y.get());
    same(a->add(b), r.get());
    BN_sub(r.get(), x.get(), y.get());
    same(a->sub(b), r.get());
    BN_mul(r.get(), x.get(), y.get(), ctx());
    same(a->multiply(b), r.get());
    if (!b->isZero()) {
        BigInteger::Ptr ourRem;
        auto quotient = a->divideRemainder(b, ourRem);
        // BN_div truncates toward zero and gives the remainder the dividend's sign: -7 by 2 is -3,
        // remainder -1. divideRemainder has to follow the same convention.
        BN_div(r.get(), rem.get(), x.get(), y.get(), ctx());
        same(quotient, r.get());
        same(ourRem, rem.get());
    }
    if (b->sign() > 0) {
        BN_mod_mul(r.get(), x.get(), x.get(), y.get(), ctx());
        same(a->multiplyModulo(a, b), r.get());
        // The exponent below is at most the top 128 bits of a's magnitude: a 200-bit a is shifted
        // right by 72.
        if (b->isOdd() && b->bitCount() <= 2048) {
            // A short exponent keeps an input quick.
            auto e = a->abs()->bitCount() <= 128 ? a->abs() : a->abs()->shiftRight(a->abs()->bitCount() - 128);
            Bn z = toBn(e);
            BN_mod_exp(r.get(), x.get(), z.get(), y.get(), ctx());
            same(a->expModulo(e, b), r.get());
        }
        Bn inverse(BN_mod_inverse(nullptr, x.get(), y.get(), ctx()));
        auto ours = a->inverseModulo(b);
        // Both sides must agree on whether an inverse exists (2 has none modulo 4). Modulus 1 is
        // exempt from that, but two inverses are still compared.
        if (static_cast<bool>(inverse) != static_cast<bool>(ours) && !b->isEqualToBigInteger(BigInteger::bigintWithInt32(1)))
            __builtin_trap();
        if (inverse && ours) same(ours, inverse.get());
    }
    if (a->sign() > 0 && b->sign() > 0) {
        BN_gcd(r.get(), x.get(), y.get(), ctx());
        same(a->greatestCommonDivisor(b), r.get());
    }
    const int shift = static_cast<int>(b->hash() % 200);
    BN_lshift(r.get(), x.get(), shift);
    same(a->shiftLeft(shift), r.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int mode = input.ConsumeIntegralInRange(0, 2);
    if (mode == 0) {
        archive(input.ConsumeRemainingBytesAsString());
        return 0;
    }
    const int radix = mode == 1 ? 10 : input.ConsumeIntegralInRange(2, 36);
    auto a = read(input, radix);
    auto b = read(input, radix);
    if (a && b) arithmetic(a, b);
    return 0;
}
