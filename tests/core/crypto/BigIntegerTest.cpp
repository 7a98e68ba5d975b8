#include "core/crypto/BigInteger.h"

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>

#include "platform/base/Exception.h"

namespace tovan {
namespace {

using Ptr = BigInteger::Ptr;

Ptr dec(const std::string& text) {
    Ptr value = BigInteger::bigintWithStringRadix(text, 10);
    EXPECT_TRUE(value) << text;
    return value;
}

Ptr num(int32_t value) { return BigInteger::bigintWithInt32(value); }

// ---- OpenSSL twin

struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

struct CtxFree {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};

Bn newBn() { return Bn(BN_new()); }

std::string bnDec(const BIGNUM* bn) {
    char* text = BN_bn2dec(bn);
    std::string out(text);
    OPENSSL_free(text);
    return out;
}

std::string bnHex(const BIGNUM* bn) {
    char* text = BN_bn2hex(bn);
    std::string out(text);
    OPENSSL_free(text);
    const bool negative = !out.empty() && out[0] == '-';
    size_t start = negative ? 1 : 0;
    while (start + 1 < out.size() && out[start] == '0') ++start;
    return (negative ? "-" : "") + out.substr(start);
}

Ptr ours(const BIGNUM* bn) { return dec(bnDec(bn)); }

class Operands {
public:
    explicit Operands(uint64_t seed) : rng_(seed) {}

    // A random value of exactly `bits` bits (zero for 0 bits), negative with probability 1/2
    // when signed.
    Bn random(int bits, bool allowNegative = true) {
        Bn bn = newBn();
        if (bits > 0) {
            std::vector<unsigned char> bytes((bits + 7) / 8);
            for (auto& b : bytes) b = static_cast<unsigned char>(rng_());
            const int extra = static_cast<int>(bytes.size()) * 8 - bits;
            bytes[0] &= static_cast<unsigned char>(0xFF >> extra);
            bytes[0] |= static_cast<unsigned char>(0x80 >> extra);
            BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), bn.get());
        }
        if (allowNegative && (rng_() & 1)) BN_set_negative(bn.get(), 1);
        return bn;
    }

    int size() {
        static const int kSizes[] = {0, 1, 2, 31, 32, 33, 63, 64, 65, 96, 127, 128, 255, 256, 257,
                                     512, 1023, 1024, 1536, 2047, 2048, 3072, 4096};
        if (rng_() % 4 == 0) return static_cast<int>(rng_() % 2100);
        return kSizes[rng_() % std::size(kSizes)];
    }

    uint64_t next() { return rng_(); }

private:
    std::mt19937_64 rng_;
};

// ---- Parsing and printing

TEST(BigIntegerTest, ParsesOnlyWellFormedTextInTheRadix) {
    struct Case {
        const char* text;
        int radix;
        const char* decimal;  // nullptr: no value
    };
    const Case cases[] = {
        {"0", 10, "0"},          {"-0", 10, "0"},   {"000", 10, "0"},     {"", 10, nullptr},
        {"-", 10, nullptr},      {"12a", 10, nullptr}, {"ff", 16, "255"}, {"FF", 16, "255"},
        {"+5", 10, nullptr},     {" 5", 10, nullptr}, {"5 ", 10, nullptr}, {"1_000", 10, nullptr},
        {"--5", 10, nullptr},    {"-12", 10, "-12"}, {"101", 2, "5"},     {"2", 2, nullptr},
        {"zz", 36, "1295"},      {"ZZ", 36, "1295"}, {"-00042", 10, "-42"},
        {"4294967296", 10, "4294967296"},
        {"ffffffffffffffffffffffff", 16, "79228162514264337593543950335"},
    };
    for (const auto& c : cases) {
        Ptr value = BigInteger::bigintWithStringRadix(c.text, c.radix);
        if (c.decimal == nullptr) {
            EXPECT_EQ(value, nullptr) << '"' << c.text << '"';
        } else {
            ASSERT_NE(value, nullptr) << '"' << c.text << '"';
            EXPECT_EQ(value->toRadix(10), c.decimal) << '"' << c.text << '"';
        }
    }
    EXPECT_EQ(dec("-0")->sign(), 0);
}

TEST(BigIntegerTest, PrintsUpperCaseDigitsWithoutLeadingZeros) {
    EXPECT_EQ(num(255)->toRadix(16), "FF");
    EXPECT_EQ(num(-10)->toRadix(10), "-10");
    EXPECT_EQ(num(0)->toRadix(10), "0");
    EXPECT_EQ(num(0)->toRadix(2), "0");
    EXPECT_EQ(num(-35)->toRadix(36), "-Z");
    EXPECT_EQ(num(1000000000)->toRadix(10), "1000000000");
    EXPECT_EQ(dec("1000000000000000000000")->toRadix(10), "1000000000000000000000");
    EXPECT_EQ(dec("18446744073709551616")->toRadix(2), "1" + std::string(64, '0'));
    EXPECT_EQ(BigInteger::bigintWithUnsignedInt32(0xFFFFFFFFu)->toRadix(16), "FFFFFFFF");
}

TEST(BigIntegerTest, DescriptionShowsMagnitudeBytesFromTheTop) {
    EXPECT_EQ(num(256)->description(), "01 00");
    EXPECT_EQ(num(0)->description(), "00");
    EXPECT_EQ(num(-256)->description(), "- 01 00");
    EXPECT_EQ(num(10)->description(), "0A");
    EXPECT_EQ(dec("4294967296")->description(), "01 00 00 00 00");
}

TEST(BigIntegerTest, GetBytesFillsOrCutsTheBuffer) {
    Ptr value = dec("-4294967551");  // 0x1_0000_00FF
    uint8_t buffer[7];
    std::memset(buffer, 0xAA, sizeof buffer);
    value->getBytesLength(buffer, 7);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 7), (std::vector<uint8_t>{0xFF, 0, 0, 0, 1, 0, 0}));
    std::memset(buffer, 0xAA, sizeof buffer);
    value->getBytesLength(buffer, 2);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), (std::vector<uint8_t>{0xFF, 0, 0xAA}));
}

TEST(BigIntegerTest, IntAndLongValuesAcceptOnlyValuesThatFit) {
    EXPECT_EQ(dec("-2147483648")->intValue(), INT32_MIN);
    EXPECT_EQ(dec("2147483647")->intValue(), INT32_MAX);
    EXPECT_EQ(dec("-5")->intValue(), -5);
    EXPECT_EQ(dec("0")->intValue(), 0);
    EXPECT_EQ(dec("-9223372036854775808")->longValue(), INT64_MIN);
    EXPECT_EQ(dec("9223372036854775807")->longValue(), INT64_MAX);
    EXPECT_EQ(dec("-4294967296")->longValue(), -4294967296LL);
    for (const char* text : {"2147483648", "-2147483649", "4294967296"}) {
        EXPECT_THROW(dec(text)->intValue(), plat::Exception) << text;
    }
    for (const char* text : {"9223372036854775808", "-9223372036854775809", "18446744073709551616"}) {
        EXPECT_THROW(dec(text)->longValue(), plat::Exception) << text;
    }
}

// ---- Random numbers

TEST(BigIntegerTest, RandomNumbersHaveTheRequestedSize) {
    for (int round = 0; round < 50; ++round) {
        EXPECT_EQ(BigInteger::bigintWithRandomNumberOfSizeExact(256, true)->bitCount(), 256);
        EXPECT_EQ(BigInteger::bigintWithRandomNumberOfSizeExact(33, true)->bitCount(), 33);
        EXPECT_LE(BigInteger::bigintWithRandomNumberOfSizeExact(33, false)->bitCount(), 33);
        EXPECT_EQ(BigInteger::bigintWithRandomNumberOfSizeExact(32, true)->bitCount(), 32);
        EXPECT_EQ(BigInteger::bigintWithRandomNumberOfSizeExact(2, true)->bitCount(), 2);
        EXPECT_GE(BigInteger::bigintWithRandomNumberOfSizeExact(100, false)->sign(), 0);
    }
    // Two 256-bit draws from a secure generator do not repeat.
    EXPECT_FALSE(BigInteger::bigintWithRandomNumberOfSizeExact(256, true)
                     ->isEqualToBigInteger(BigInteger::bigintWithRandomNumberOfSizeExact(256, true)));
}

// ---- Arithmetic known answers

TEST(BigIntegerTest, ExpModuloKnownAnswers) {
    EXPECT_EQ(num(4)->expModulo(num(13), num(497))->toRadix(10), "445");
    EXPECT_EQ(num(4)->expModulo(num(0), num(497))->toRadix(10), "1");
    EXPECT_EQ(num(0)->expModulo(num(0), num(497))->toRadix(10), "1");
    EXPECT_EQ(num(-4)->expModulo(num(13), num(497))->toRadix(10), "52");  // 497 - 445
    EXPECT_EQ(num(-4)->expModulo(num(2), num(16))->toRadix(10), "0");
    EXPECT_EQ(num(5000)->expModulo(num(1), num(497))->toRadix(10), "30");
    EXPECT_EQ(num(3)->expModulo(num(200), num(1024))->toRadix(10), "161");
    EXPECT_EQ(num(7)->expModulo(num(5), num(1))->toRadix(10), "0");
}

TEST(BigIntegerTest, DivisionTruncatesAndRemainderFollowsTheDividend) {
    struct Case {
        int32_t a, b, q, r;
    };
    const Case cases[] = {
        {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {7, 2, 3, 1},   {0, 5, 0, 0},
        {-8, 4, -2, 0},  {5, 7, 0, 5},   {-5, 7, 0, -5},  {-9, 1, -9, 0}, {9, -8, -1, 1},
    };
    for (const auto& c : cases) {
        Ptr remainder;
        Ptr quotient = num(c.a)->divideRemainder(num(c.b), remainder);
        EXPECT_EQ(quotient->intValue(), c.q) << c.a << " / " << c.b;
        EXPECT_EQ(remainder->intValue(), c.r) << c.a << " % " << c.b;
        EXPECT_EQ(num(c.a)->divide(num(c.b))->intValue(), c.q);
    }
    EXPECT_EQ(num(-8)->divide(num(4))->negate()->sign(), 1);

    // The remainder may be written over the only reference to an operand.
    Ptr divisor = num(-2);
    Ptr quotient = num(7)->divideRemainder(divisor, divisor);
    EXPECT_EQ(quotient->intValue(), -3);
    EXPECT_EQ(divisor->intValue(), 1);
    Ptr dividend = num(-7);
    quotient = dividend->divideRemainder(num(2), dividend);
    EXPECT_EQ(quotient->intValue(), -3);
    EXPECT_EQ(dividend->intValue(), -1);
}

TEST(BigIntegerTest, SmallArithmetic) {
    EXPECT_EQ(num(-3)->exp(3)->intValue(), -27);
    EXPECT_EQ(num(-3)->exp(0)->intValue(), 1);
    EXPECT_EQ(num(2)->exp(100)->toRadix(10), "1267650600228229401496703205376");
    EXPECT_EQ(num(-7)->multiplyModulo(num(3), num(5))->intValue(), 4);
    EXPECT_EQ(num(-5)->multiplyModulo(num(3), num(5))->intValue(), 0);
    EXPECT_EQ(num(5)->sub(num(5))->sign(), 0);
    EXPECT_EQ(num(-5)->add(num(5))->sign(), 0);
    EXPECT_EQ(num(-5)->abs()->intValue(), 5);
    EXPECT_EQ(num(0)->negate()->sign(), 0);
    EXPECT_EQ(num(-5)->multiply(num(0))->sign(), 0);
}

TEST(BigIntegerTest, CompareAndPredicates) {
    EXPECT_EQ(num(-5)->compare(num(3)), -1);
    EXPECT_EQ(num(-5)->compare(num(-7)), 1);
    EXPECT_EQ(num(7)->compare(num(7)), 0);
    EXPECT_EQ(dec("4294967296")->compare(num(-1)), 1);
    EXPECT_TRUE(num(7)->isEqualToBigInteger(dec("7")));
    EXPECT_FALSE(num(7)->isEqualToBigInteger(num(-7)));
    EXPECT_FALSE(num(7)->isEqualToBigInteger(nullptr));
    EXPECT_EQ(num(-3)->sign(), -1);
    EXPECT_TRUE(num(0)->isEven());
    EXPECT_TRUE(num(0)->isZero());
    EXPECT_TRUE(num(-3)->isOdd());
    Ptr value = num(9);
    EXPECT_EQ(value->copyWithZone(), value);
    EXPECT_NE(BigInteger::bigintWithBigInteger(value), value);
    EXPECT_TRUE(BigInteger::bigintWithBigInteger(value)->isEqualToBigInteger(value));
}

TEST(BigIntegerTest, HashRotatesRightAndInvertsForNegatives) {
    EXPECT_EQ(num(0)->hash(), 0u);
    EXPECT_EQ(num(5)->hash(), 5u);
    // 0x00000003_00000005: h = 5, then 3 + rotr(5, 1) = 3 + 0x8000000000000002
    const uint64_t expected = 3u + 0x8000000000000002ull;
    EXPECT_EQ(dec("12884901893")->hash(), expected);
    EXPECT_EQ(dec("-12884901893")->hash(), ~expected);
    EXPECT_EQ(dec("12884901893")->hash(), dec("12884901893")->hash());
}

// ---- Bits

TEST(BigIntegerTest, BitOperationsWorkOnMagnitudes) {
    EXPECT_EQ(num(-5)->shiftLeft(3)->intValue(), -40);
    EXPECT_EQ(num(-5)->shiftRight(1)->intValue(), -2);
    EXPECT_EQ(num(-5)->shiftRight(3)->sign(), 0);
    EXPECT_EQ(num(1)->shiftLeft(64)->toRadix(16), "10000000000000000");
    EXPECT_EQ(dec("18446744073709551616")->shiftRight(63)->intValue(), 2);
    EXPECT_EQ(num(0)->bitCount(), 0);
    EXPECT_EQ(num(-255)->bitCount(), 8);
    EXPECT_EQ(num(5)->bitwiseNotUsingWidth(8)->intValue(), 250);
    EXPECT_EQ(num(5)->bitwiseNotUsingWidth(1)->intValue(), 2);    // over bitCount 3 bits
    EXPECT_EQ(num(-5)->bitwiseNotUsingWidth(40)->toRadix(16), "FFFFFFFFFA");
    EXPECT_EQ(num(-12)->bitwiseAnd(num(-10))->intValue(), 8);
    EXPECT_EQ(num(-12)->bitwiseOr(num(3))->intValue(), -15);      // equal limbs: receiver's sign
    EXPECT_EQ(num(3)->bitwiseOr(num(-12))->intValue(), 15);
    EXPECT_EQ(num(3)->bitwiseXor(dec("-4294967296"))->toRadix(10), "-4294967299");  // longer operand's sign
    EXPECT_EQ(num(-6)->bitwiseXor(num(-6))->sign(), 0);
}

// ---- Errors

TEST(BigIntegerTest, RaisesTheNamedErrors) {
    const std::string invalidArgument = "NSInvalidArgumentException";
    const std::string generic = "NSGenericException";
    const std::string nullPointer = "Null pointer";
    const std::string bounds = "One or more parameters are out of bounds";
    const std::string arithmetic = "Invalid arithmetic operation";
    Ptr five = num(5);
    Ptr zero = num(0);
    Ptr none;
    Ptr out;
    uint8_t buffer[4];
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string name;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"copy of nil", [&] { BigInteger::bigintWithBigInteger(none); }, invalidArgument, nullPointer},
        {"compare nil", [&] { five->compare(none); }, invalidArgument, nullPointer},
        {"add nil", [&] { five->add(none); }, invalidArgument, nullPointer},
        {"sub nil", [&] { five->sub(none); }, invalidArgument, nullPointer},
        {"multiply nil", [&] { five->multiply(none); }, invalidArgument, nullPointer},
        {"multiplyModulo nil", [&] { five->multiplyModulo(five, none); }, invalidArgument, nullPointer},
        {"divide nil", [&] { five->divide(none); }, invalidArgument, nullPointer},
        {"divideRemainder nil", [&] { five->divideRemainder(none, out); }, invalidArgument, nullPointer},
        {"expModulo nil exponent", [&] { five->expModulo(none, five); }, invalidArgument, nullPointer},
        {"expModulo nil modulus", [&] { five->expModulo(five, none); }, invalidArgument, nullPointer},
        {"and nil", [&] { five->bitwiseAnd(none); }, invalidArgument, nullPointer},
        {"or nil", [&] { five->bitwiseOr(none); }, invalidArgument, nullPointer},
        {"xor nil", [&] { five->bitwiseXor(none); }, invalidArgument, nullPointer},
        {"gcd nil", [&] { five->greatestCommonDivisor(none); }, invalidArgument, nullPointer},
        {"inverse nil", [&] { five->inverseModulo(none); }, invalidArgument, nullPointer},
        {"getBytes nil buffer", [&] { five->getBytesLength(nullptr, 4); }, invalidArgument, nullPointer},
        {"parse radix 1", [&] { BigInteger::bigintWithStringRadix("1", 1); }, invalidArgument, bounds},
        {"parse radix 37", [&] { BigInteger::bigintWithStringRadix("1", 37); }, invalidArgument, bounds},
        {"print radix 37", [&] { five->toRadix(37); }, invalidArgument, bounds},
        {"random size 1", [&] { BigInteger::bigintWithRandomNumberOfSizeExact(1, true); }, invalidArgument, bounds},
        {"shift left -1", [&] { five->shiftLeft(-1); }, invalidArgument, bounds},
        {"shift right -1", [&] { five->shiftRight(-1); }, invalidArgument, bounds},
        {"getBytes -1", [&] { five->getBytesLength(buffer, -1); }, invalidArgument, bounds},
        {"divide by zero", [&] { five->divide(zero); }, generic, arithmetic},
        {"remainder by zero", [&] { five->divideRemainder(zero, out); }, generic, arithmetic},
        {"multiplyModulo 0", [&] { five->multiplyModulo(five, zero); }, generic, arithmetic},
        {"multiplyModulo -5", [&] { five->multiplyModulo(five, num(-5)); }, generic, arithmetic},
        {"expModulo 0", [&] { five->expModulo(five, zero); }, generic, arithmetic},
        {"expModulo -5", [&] { five->expModulo(five, num(-5)); }, generic, arithmetic},
        {"expModulo exponent -1", [&] { five->expModulo(num(-1), five); }, generic, arithmetic},
        {"gcd with 0", [&] { five->greatestCommonDivisor(zero); }, generic, arithmetic},
        {"gcd of -5", [&] { num(-5)->greatestCommonDivisor(five); }, generic, arithmetic},
        {"intValue 2^31", [&] { dec("2147483648")->intValue(); }, generic, arithmetic},
        {"longValue 2^64", [&] { dec("18446744073709551616")->longValue(); }, generic, arithmetic},
        {"inverse modulo 0", [&] { five->inverseModulo(zero); }, invalidArgument, arithmetic},
        {"inverse modulo -7", [&] { five->inverseModulo(num(-7)); }, invalidArgument, arithmetic},
        {"not width 0", [&] { five->bitwiseNotUsingWidth(0); }, invalidArgument, arithmetic},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const plat::Exception& e) {
            EXPECT_EQ(e.name, c.name) << c.what;
            EXPECT_EQ(e.reason, c.reason) << c.what;
        }
    }
}

// ---- Archive

TEST(BigIntegerTest, ArchiveRoundTripsThroughAKeyedObject) {
    for (const char* text : {"0", "1", "-1", "256", "-4294967296", "123456789012345678901234567890"}) {
        plat::Json coder = plat::Json::object();
        dec(text)->encodeWithCoder(coder);
        Ptr back = BigInteger::initWithCoder(coder);
        ASSERT_NE(back, nullptr) << text;
        EXPECT_EQ(back->toRadix(10), text);
    }
    plat::Json coder = plat::Json::object();
    num(-256)->encodeWithCoder(coder);
    EXPECT_EQ(coder.dump(), R"({"sign":true,"length":2,"digits":[0,1]})");
    plat::Json zero = plat::Json::object();
    num(0)->encodeWithCoder(zero);
    EXPECT_EQ(zero.dump(), R"({"sign":false,"length":0})");
}

TEST(BigIntegerTest, ArchiveRefusesMalformedAndUnkeyedInput) {
    for (const char* text : {
             R"({"sign":false,"length":3,"digits":[1,2]})",
             R"({"sign":false,"length":1,"digits":[256]})",
             R"({"sign":false,"length":1,"digits":[-1]})",
             R"({"sign":false,"length":1})",
             R"({"sign":"yes","length":1,"digits":[1]})",
             R"({"sign":false,"length":-1})",
             R"({"sign":false,"length":1000000000000000000,"digits":[1]})",
             R"({"sign":false,"length":1,"digits":"AQ=="})",
         }) {
        EXPECT_EQ(BigInteger::initWithCoder(plat::Json::parse(text)), nullptr) << text;
    }
    EXPECT_EQ(BigInteger::initWithCoder(plat::Json::parse(R"({"sign":true,"length":0})"))->sign(), 0);

    for (const plat::Json& notKeyed : {plat::Json::array(), plat::Json("text"), plat::Json(nullptr)}) {
        try {
            BigInteger::initWithCoder(notKeyed);
            ADD_FAILURE() << "unkeyed archive accepted";
        } catch (const plat::Exception& e) {
            EXPECT_EQ(e.name, "NSInvalidArchiveOperationException");
            EXPECT_EQ(e.reason, "Only keyed archivers are supported");
        }
        plat::Json target = notKeyed;
        EXPECT_THROW(num(1)->encodeWithCoder(target), plat::Exception);
    }
}

// ---- Differential against OpenSSL

TEST(BigIntegerTest, MatchesOpenSslOnRandomOperands) {
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    Operands rng(20240611);
    for (int round = 0; round < 400; ++round) {
        Bn a = rng.random(rng.size());
        Bn b = rng.random(rng.size());
        SCOPED_TRACE("round " + std::to_string(round) + " a=" + bnHex(a.get()) + " b=" + bnHex(b.get()));
        Ptr x = ours(a.get());
        Ptr y = ours(b.get());
        ASSERT_TRUE(x && y);

        EXPECT_EQ(x->toRadix(10), bnDec(a.get()));
        EXPECT_EQ(x->toRadix(16), bnHex(a.get()));
        EXPECT_EQ(BigInteger::bigintWithStringRadix(bnHex(a.get()), 16)->toRadix(10), bnDec(a.get()));
        EXPECT_EQ(x->compare(y), BN_cmp(a.get(), b.get()));

        Bn r = newBn();
        BN_add(r.get(), a.get(), b.get());
        EXPECT_EQ(x->add(y)->toRadix(10), bnDec(r.get()));
        BN_sub(r.get(), a.get(), b.get());
        EXPECT_EQ(x->sub(y)->toRadix(10), bnDec(r.get()));
        BN_mul(r.get(), a.get(), b.get(), ctx.get());
        EXPECT_EQ(x->multiply(y)->toRadix(10), bnDec(r.get()));

        if (!BN_is_zero(b.get())) {
            Bn q = newBn();
            BN_div(q.get(), r.get(), a.get(), b.get(), ctx.get());
            Ptr remainder;
            EXPECT_EQ(x->divideRemainder(y, remainder)->toRadix(10), bnDec(q.get()));
            EXPECT_EQ(remainder->toRadix(10), bnDec(r.get()));
        }
    }
}

TEST(BigIntegerTest, DivisionMatchesOpenSslOnQuotientDigitCorrections) {
    // Divisors whose top limbs are all ones or a lone bit drive the rare add-back step.
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    Operands rng(7);
    const char* divisors[] = {"FFFFFFFFFFFFFFFFFFFFFFFF", "800000000000000000000001", "FFFFFFFF00000000FFFFFFFF",
                              "100000000000000000000000", "FFFFFFFFFFFFFFFF00000001"};
    for (const char* hex : divisors) {
        BIGNUM* raw = nullptr;
        BN_hex2bn(&raw, hex);
        Bn d(raw);
        for (int round = 0; round < 40; ++round) {
            Bn a = rng.random(64 + static_cast<int>(rng.next() % 400), false);
            if (round % 2) BN_mul(a.get(), a.get(), d.get(), ctx.get());
            if (round % 3 == 0) BN_sub_word(a.get(), 1);
            Bn q = newBn();
            Bn r = newBn();
            BN_div(q.get(), r.get(), a.get(), d.get(), ctx.get());
            Ptr remainder;
            EXPECT_EQ(ours(a.get())->divideRemainder(ours(d.get()), remainder)->toRadix(16), bnHex(q.get()));
            EXPECT_EQ(remainder->toRadix(16), bnHex(r.get()));
        }
    }
}

// Operands whose limbs are all ones or nearly so drive every carry of the Montgomery kernels
// to its limit: moduli 2^(64n) - 1 and 2^(64n) - 3, bases just under them, exponents of all ones.
TEST(BigIntegerTest, ExpModuloMatchesOpenSslWhereEveryCarryIsTaken) {
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    for (int limbs : {1, 2, 8, 16, 31, 32, 33}) {
        for (int below : {1, 3}) {
            Bn m = newBn();
            BN_set_bit(m.get(), 64 * limbs);
            BN_sub_word(m.get(), below);
            for (int baseBelow : {1, 2, 5}) {
                Bn base = newBn();
                BN_copy(base.get(), m.get());
                BN_sub_word(base.get(), baseBelow);
                Bn e = newBn();
                BN_set_bit(e.get(), 256);
                BN_sub_word(e.get(), 1);
                SCOPED_TRACE("limbs " + std::to_string(limbs) + " m=" + bnHex(m.get()) + " base=m-" +
                             std::to_string(baseBelow));
                Bn expected = newBn();
                BN_mod_exp(expected.get(), base.get(), e.get(), m.get(), ctx.get());
                EXPECT_EQ(ours(base.get())->expModulo(ours(e.get()), ours(m.get()))->toRadix(10),
                          bnDec(expected.get()));
            }
        }
    }
}

TEST(BigIntegerTest, ModularArithmeticMatchesOpenSsl) {
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    Operands rng(99);
    for (int round = 0; round < 300; ++round) {
        static const int kModulusSizes[] = {2, 17, 32, 33, 64, 127, 512, 1024, 1536, 2048, 3072};
        Bn m = rng.random(kModulusSizes[round % std::size(kModulusSizes)], false);
        if (round % 3 != 2) BN_set_bit(m.get(), 0);  // mostly odd, as in the channel
        if (BN_is_one(m.get())) BN_add_word(m.get(), 2);
        Bn base = rng.random(rng.size());
        Bn e = rng.random(round % 5 == 0 ? static_cast<int>(rng.next() % 40) : 256, false);
        SCOPED_TRACE("round " + std::to_string(round) + " m=" + bnHex(m.get()));

        Bn reduced = newBn();
        BN_nnmod(reduced.get(), base.get(), m.get(), ctx.get());
        Bn expected = newBn();
        BN_mod_exp(expected.get(), reduced.get(), e.get(), m.get(), ctx.get());
        EXPECT_EQ(ours(base.get())->expModulo(ours(e.get()), ours(m.get()))->toRadix(10), bnDec(expected.get()));

        Bn other = rng.random(rng.size());
        BN_mod_mul(expected.get(), base.get(), other.get(), m.get(), ctx.get());
        EXPECT_EQ(ours(base.get())->multiplyModulo(ours(other.get()), ours(m.get()))->toRadix(10),
                  bnDec(expected.get()));

        Bn inverse(BN_mod_inverse(nullptr, base.get(), m.get(), ctx.get()));
        Ptr ourInverse = ours(base.get())->inverseModulo(ours(m.get()));
        if (inverse) {
            ASSERT_NE(ourInverse, nullptr);
            EXPECT_EQ(ourInverse->toRadix(10), bnDec(inverse.get()));
        } else {
            EXPECT_EQ(ourInverse, nullptr);
        }

        Bn x = rng.random(1 + static_cast<int>(rng.next() % 1024), false);
        Bn y = rng.random(1 + static_cast<int>(rng.next() % 1024), false);
        if (round % 4 == 0) BN_mul(x.get(), x.get(), y.get(), ctx.get());
        Bn gcd = newBn();
        BN_gcd(gcd.get(), x.get(), y.get(), ctx.get());
        EXPECT_EQ(ours(x.get())->greatestCommonDivisor(ours(y.get()))->toRadix(10), bnDec(gcd.get()));
    }
}

TEST(BigIntegerTest, ChannelSizedExchangeAgreesBothWays) {
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    Bn p = newBn();
    ASSERT_EQ(BN_generate_prime_ex(p.get(), 512, 1, nullptr, nullptr, nullptr), 1);
    Ptr prime = ours(p.get());
    Ptr g = num(2);
    Ptr x = BigInteger::bigintWithRandomNumberOfSizeExact(256, true);
    Ptr y = BigInteger::bigintWithRandomNumberOfSizeExact(256, true);
    Ptr a = g->expModulo(x, prime);
    Ptr b = g->expModulo(y, prime);
    EXPECT_TRUE(b->expModulo(x, prime)->isEqualToBigInteger(a->expModulo(y, prime)));
}

// ---- Primes

TEST(BigIntegerTest, ProbablePrimeTellsPrimesFromComposites) {
    const char* primes[] = {"2", "3", "13", "1619", "1621", "2147483647", "4294967291",
                            "2305843009213693951", "170141183460469231731687303715884105727"};
    const char* composites[] = {"0", "1", "4", "1617", "2621161",  // 1619 * 1619
                                "561", "1105", "1729", "2465", "2821", "6601", "8911", "41041",
                                "825265", "321197185", "5394826801", "232250619601", "9746347772161",
                                "3215031751", "2047", "3825123056546413051", "318665857834031151167461"};
    for (const char* text : primes) {
        EXPECT_TRUE(dec(text)->isProbablePrime()) << text;
        EXPECT_TRUE(dec(text)->negate()->isProbablePrime()) << text;
    }
    for (const char* text : composites) EXPECT_FALSE(dec(text)->isProbablePrime()) << text;
    Ptr mersenne521 = num(1)->shiftLeft(521)->sub(num(1));
    EXPECT_TRUE(mersenne521->isProbablePrime());
    EXPECT_FALSE(mersenne521->multiply(num(2)->shiftLeft(126)->sub(num(1)))->isProbablePrime());
}

TEST(BigIntegerTest, ProbablePrimeMatchesOpenSsl) {
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    Operands rng(31337);
    for (int round = 0; round < 150; ++round) {
        Bn n = rng.random(2 + static_cast<int>(rng.next() % 300), false);
        BN_set_bit(n.get(), 0);
        EXPECT_EQ(ours(n.get())->isProbablePrime(), BN_check_prime(n.get(), ctx.get(), nullptr) == 1)
            << bnDec(n.get());
    }
    for (int bits : {64, 256, 512}) {
        Bn p = newBn();
        Bn q = newBn();
        ASSERT_EQ(BN_generate_prime_ex(p.get(), bits, 0, nullptr, nullptr, nullptr), 1);
        ASSERT_EQ(BN_generate_prime_ex(q.get(), bits, 0, nullptr, nullptr, nullptr), 1);
        EXPECT_TRUE(ours(p.get())->isProbablePrime());
        BN_mul(p.get(), p.get(), q.get(), ctx.get());
        EXPECT_FALSE(ours(p.get())->isProbablePrime());
    }
}

TEST(BigIntegerTest, NextProbablePrimeStartsFromTheOddMagnitude) {
    EXPECT_EQ(num(14)->nextProbablePrime()->intValue(), 17);
    EXPECT_EQ(num(17)->nextProbablePrime()->intValue(), 17);
    EXPECT_EQ(num(-8)->nextProbablePrime()->intValue(), -11);
    EXPECT_EQ(num(0)->nextProbablePrime()->intValue(), 3);
    EXPECT_EQ(num(1620)->nextProbablePrime()->intValue(), 1621);
    EXPECT_EQ(dec("2305843009213693950")->nextProbablePrime()->toRadix(10), "2305843009213693951");
}

}  // namespace
}  // namespace tovan
