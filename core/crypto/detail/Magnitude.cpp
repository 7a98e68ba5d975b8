#include "core/crypto/detail/Magnitude.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace tovan::detail {

namespace {

using u64 = uint64_t;
using u128 = unsigned __int128;

constexpr u64 kBase = u64{1} << 32;

}  // namespace

void trim(Limbs& a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

size_t bitLength(const Limbs& a) {
    if (a.empty()) return 0;
    return 32 * (a.size() - 1) + (32 - std::countl_zero(a.back()));
}

bool testBit(const Limbs& a, size_t bit) {
    size_t limb = bit / 32;
    return limb < a.size() && ((a[limb] >> (bit % 32)) & 1u) != 0;
}

int compareMagnitudes(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

Limbs addMagnitudes(const Limbs& a, const Limbs& b) {
    const Limbs& longer = a.size() >= b.size() ? a : b;
    const Limbs& shorter = a.size() >= b.size() ? b : a;
    Limbs sum(longer.size() + 1);
    u64 carry = 0;
    for (size_t i = 0; i < longer.size(); ++i) {
        u64 t = u64{longer[i]} + (i < shorter.size() ? shorter[i] : 0) + carry;
        sum[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    sum[longer.size()] = static_cast<uint32_t>(carry);
    trim(sum);
    return sum;
}

Limbs subMagnitudes(const Limbs& a, const Limbs& b) {
    assert(compareMagnitudes(a, b) >= 0);
    Limbs diff(a.size());
    u64 borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        u64 t = u64{a[i]} - (i < b.size() ? b[i] : 0) - borrow;
        diff[i] = static_cast<uint32_t>(t);
        borrow = (t >> 32) != 0 ? 1 : 0;
    }
    trim(diff);
    return diff;
}

Limbs mulMagnitudes(const Limbs& a, const Limbs& b) {
    if (a.empty() || b.empty()) return {};
    Limbs product(a.size() + b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        u64 carry = 0;
        const u64 ai = a[i];
        for (size_t j = 0; j < b.size(); ++j) {
            u64 t = ai * b[j] + product[i + j] + carry;
            product[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        product[i + b.size()] = static_cast<uint32_t>(carry);
    }
    trim(product);
    return product;
}

void mulAddSmall(Limbs& a, uint32_t factor, uint32_t addend) {
    u64 carry = addend;
    for (uint32_t& limb : a) {
        u64 t = u64{limb} * factor + carry;
        limb = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0) a.push_back(static_cast<uint32_t>(carry));
    trim(a);
}

uint32_t divSmall(Limbs& a, uint32_t divisor) {
    u64 rem = 0;
    for (size_t i = a.size(); i-- > 0;) {
        u64 cur = (rem << 32) | a[i];
        a[i] = static_cast<uint32_t>(cur / divisor);
        rem = cur % divisor;
    }
    trim(a);
    return static_cast<uint32_t>(rem);
}

// Knuth, TAOCP vol. 2, 4.3.1, algorithm D.
void divModMagnitudes(const Limbs& u, const Limbs& v, Limbs* quotient, Limbs* remainder) {
    assert(!v.empty());
    if (compareMagnitudes(u, v) < 0) {
        if (quotient) quotient->clear();
        if (remainder) *remainder = u;
        return;
    }
    const size_t n = v.size();
    const size_t m = u.size();
    if (n == 1) {
        Limbs q = u;
        uint32_t r = divSmall(q, v[0]);
        if (quotient) *quotient = std::move(q);
        if (remainder) *remainder = r ? Limbs{r} : Limbs{};
        return;
    }

    const int s = std::countl_zero(v[n - 1]);
    Limbs vn(n);
    Limbs un(m + 1);
    for (size_t i = n - 1; i > 0; --i) {
        vn[i] = (v[i] << s) | (s ? v[i - 1] >> (32 - s) : 0);
    }
    vn[0] = v[0] << s;
    un[m] = s ? u[m - 1] >> (32 - s) : 0;
    for (size_t i = m - 1; i > 0; --i) {
        un[i] = (u[i] << s) | (s ? u[i - 1] >> (32 - s) : 0);
    }
    un[0] = u[0] << s;

    Limbs q(m - n + 1);
    const u64 vTop = vn[n - 1];
    const u64 vNext = vn[n - 2];
    for (size_t j = m - n + 1; j-- > 0;) {
        const u64 num = (u64{un[j + n]} << 32) | un[j + n - 1];
        u64 qhat = num / vTop;
        u64 rhat = num % vTop;
        while (qhat >= kBase || qhat * vNext > ((rhat << 32) | un[j + n - 2])) {
            --qhat;
            rhat += vTop;
            if (rhat >= kBase) break;
        }

        u64 carry = 0;
        u64 borrow = 0;
        for (size_t i = 0; i < n; ++i) {
            const u64 p = qhat * vn[i] + carry;
            carry = p >> 32;
            const u64 t = u64{un[i + j]} - static_cast<uint32_t>(p) - borrow;
            un[i + j] = static_cast<uint32_t>(t);
            borrow = (t >> 32) != 0 ? 1 : 0;
        }
        const u64 t = u64{un[j + n]} - carry - borrow;
        un[j + n] = static_cast<uint32_t>(t);

        if ((t >> 32) != 0) {
            --qhat;
            u64 c = 0;
            for (size_t i = 0; i < n; ++i) {
                const u64 sum = u64{un[i + j]} + vn[i] + c;
                un[i + j] = static_cast<uint32_t>(sum);
                c = sum >> 32;
            }
            un[j + n] = static_cast<uint32_t>(un[j + n] + c);
        }
        q[j] = static_cast<uint32_t>(qhat);
    }

    if (quotient) {
        trim(q);
        *quotient = std::move(q);
    }
    if (remainder) {
        Limbs r(n);
        for (size_t i = 0; i < n; ++i) {
            r[i] = (un[i] >> s) | (s ? un[i + 1] << (32 - s) : 0);
        }
        trim(r);
        *remainder = std::move(r);
    }
}

Limbs shiftLeftMagnitude(const Limbs& a, size_t bits) {
    if (a.empty()) return {};
    const size_t limbs = bits / 32;
    const unsigned s = bits % 32;
    Limbs out(a.size() + limbs + 1);
    for (size_t i = 0; i < a.size(); ++i) {
        out[i + limbs] |= a[i] << s;
        if (s) out[i + limbs + 1] = a[i] >> (32 - s);
    }
    trim(out);
    return out;
}

Limbs shiftRightMagnitude(const Limbs& a, size_t bits) {
    const size_t limbs = bits / 32;
    if (limbs >= a.size()) return {};
    const unsigned s = bits % 32;
    Limbs out(a.size() - limbs);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = a[i + limbs] >> s;
        if (s && i + limbs + 1 < a.size()) out[i] |= a[i + limbs + 1] << (32 - s);
    }
    trim(out);
    return out;
}

namespace {

// Sliding-window exponentiation, left to right. Arith provides Value, one(), mul(r, a, b)
// and sqr(r, a); r may alias an operand.
template <class Arith>
typename Arith::Value windowExp(Arith& arith, const typename Arith::Value& base, const Limbs& exponent) {
    using Value = typename Arith::Value;
    const size_t bits = bitLength(exponent);
    Value result = arith.one();
    if (bits == 0) return result;

    const size_t window = bits > 671 ? 6 : bits > 239 ? 5 : bits > 79 ? 4 : bits > 23 ? 3 : 1;
    std::vector<Value> oddPowers(size_t{1} << (window - 1));
    oddPowers[0] = base;
    if (oddPowers.size() > 1) {
        Value square;
        arith.sqr(square, base);
        for (size_t i = 1; i < oddPowers.size(); ++i) arith.mul(oddPowers[i], oddPowers[i - 1], square);
    }

    bool started = false;
    size_t i = bits;
    while (i-- > 0) {
        if (!testBit(exponent, i)) {
            if (started) arith.sqr(result, result);
            continue;
        }
        size_t low = i + 1 >= window ? i + 1 - window : 0;
        while (!testBit(exponent, low)) ++low;
        size_t value = 0;
        for (size_t k = i + 1; k-- > low;) value = (value << 1) | (testBit(exponent, k) ? 1 : 0);
        if (started) {
            for (size_t k = low; k <= i; ++k) arith.sqr(result, result);
            arith.mul(result, result, oddPowers[value >> 1]);
        } else {
            result = oddPowers[value >> 1];
            started = true;
        }
        i = low;
    }
    return result;
}

struct DivisionArith {
    using Value = Limbs;
    const Limbs& modulus;

    Value one() const { return Limbs{1}; }
    void mul(Value& r, const Value& a, const Value& b) const {
        divModMagnitudes(mulMagnitudes(a, b), modulus, nullptr, &r);
    }
    void sqr(Value& r, const Value& a) const { mul(r, a, a); }
};

// t[0, n) += a * b[0, n); returns the carry out of the top limb. Each step is one 128-bit sum
// of the product, the carry and the limb: g++ turns it into a multiply and add/adc pairs kept
// in registers, where spelling out the 64-bit halves and their carries made it spill the low
// half to the stack at every limb (a third slower over the whole exponentiation).
template <size_t N>
inline u64 mulAddRow(u64* t, const u64* b, u64 a, size_t runtimeN) {
    const size_t n = N ? N : runtimeN;
    u64 carry = 0;
#pragma GCC unroll 8
    for (size_t j = 0; j < n; ++j) {
        // a * b + carry + t < 2^128, so the high half never wraps.
        const u128 p = u128{a} * b[j] + carry + t[j];
        t[j] = static_cast<u64>(p);
        carry = static_cast<u64>(p >> 64);
    }
    return carry;
}

// Montgomery kernels over 64-bit limbs for a modulus of n limbs, R = 2^(64n). Instantiated
// for fixed N so that the compiler unrolls the common sizes; N = 0 takes n at run time.
// t is scratch of 2n + 1 limbs.
template <size_t N>
struct MontgomeryKernel {
    // out <- t / R mod modulus, for t < modulus * R.
    static void reduce(u64* out, u64* t, const u64* modulus, u64 nInv, size_t runtimeN) {
        const size_t n = N ? N : runtimeN;
        u64 top = 0;
        for (size_t i = 0; i < n; ++i) {
            const u64 carry = mulAddRow<N>(t + i, modulus, t[i] * nInv, n);
            u64 s = t[i + n] + carry;
            const u64 c1 = s < carry;
            s += top;
            top = c1 + (s < top);
            t[i + n] = s;
        }
        const u64* hi = t + n;
        bool subtract = top != 0;
        if (!subtract) {
            subtract = true;
            for (size_t i = n; i-- > 0;) {
                if (hi[i] != modulus[i]) {
                    subtract = hi[i] > modulus[i];
                    break;
                }
            }
        }
        if (subtract) {
            u64 borrow = 0;
            for (size_t i = 0; i < n; ++i) {
                const u64 d = hi[i] - modulus[i];
                const u64 b1 = hi[i] < modulus[i];
                out[i] = d - borrow;
                borrow = b1 | (d < borrow);
            }
        } else {
            std::copy(hi, hi + n, out);
        }
    }

    static void mul(u64* out, const u64* a, const u64* b, u64* t, const u64* modulus, u64 nInv,
                    size_t runtimeN) {
        const size_t n = N ? N : runtimeN;
        std::fill(t, t + 2 * n + 1, 0);
        for (size_t i = 0; i < n; ++i) t[i + n] = mulAddRow<N>(t + i, b, a[i], n);
        reduce(out, t, modulus, nInv, n);
    }

    static void sqr(u64* out, const u64* a, u64* t, const u64* modulus, u64 nInv, size_t runtimeN) {
        const size_t n = N ? N : runtimeN;
        std::fill(t, t + 2 * n + 1, 0);
        // The products a[i] * a[j] for i < j once, then doubled, then the squares on the diagonal.
        for (size_t i = 0; i + 1 < n; ++i) t[i + n] = mulAddRow<0>(t + 2 * i + 1, a + i + 1, a[i], n - i - 1);
        u64 shifted = 0;
        for (size_t k = 0; k < 2 * n; ++k) {
            const u64 next = t[k] >> 63;
            t[k] = (t[k] << 1) | shifted;
            shifted = next;
        }
        u64 carry = 0;
        for (size_t i = 0; i < n; ++i) {
            const u128 p = u128{a[i]} * a[i];
            u64 lo = static_cast<u64>(p);
            u64 hi = static_cast<u64>(p >> 64);
            lo += carry;
            hi += lo < carry;
            lo += t[2 * i];
            hi += lo < t[2 * i];
            t[2 * i] = lo;
            u64 up = t[2 * i + 1] + hi;
            carry = up < hi;
            t[2 * i + 1] = up;
        }
        reduce(out, t, modulus, nInv, n);
    }
};

class MontgomeryArith {
public:
    using Value = std::vector<u64>;

    explicit MontgomeryArith(const Limbs& modulus) : modulus32_(modulus) {
        n_ = (modulus.size() + 1) / 2;
        N_ = toWide(modulus);
        u64 inv = N_[0];
        for (int k = 0; k < 5; ++k) inv *= 2 - N_[0] * inv;  // Newton: 3, 6, ..., 96 correct bits
        nInv_ = ~inv + 1;
        scratch_.assign(2 * n_ + 1, 0);
        switch (n_) {
            case 8: use<8>(); break;
            case 16: use<16>(); break;
            case 24: use<24>(); break;
            case 32: use<32>(); break;
            case 48: use<48>(); break;
            case 64: use<64>(); break;
            default: use<0>(); break;
        }
    }

    Value one() const { return toMontgomery(Limbs{1}); }

    Value toMontgomery(const Limbs& a) const {
        Limbs r;
        divModMagnitudes(shiftLeftMagnitude(a, 64 * n_), modulus32_, nullptr, &r);
        return toWide(r);
    }

    Limbs fromMontgomery(const Value& a) {
        std::fill(scratch_.begin(), scratch_.end(), 0);
        std::copy(a.begin(), a.end(), scratch_.begin());
        Value r(n_);
        reduce_(r.data(), scratch_.data(), N_.data(), nInv_, n_);
        Limbs out(2 * n_);
        for (size_t i = 0; i < n_; ++i) {
            out[2 * i] = static_cast<uint32_t>(r[i]);
            out[2 * i + 1] = static_cast<uint32_t>(r[i] >> 32);
        }
        trim(out);
        return out;
    }

    void mul(Value& r, const Value& a, const Value& b) {
        r.resize(n_);
        mul_(r.data(), a.data(), b.data(), scratch_.data(), N_.data(), nInv_, n_);
    }

    void sqr(Value& r, const Value& a) {
        r.resize(n_);
        sqr_(r.data(), a.data(), scratch_.data(), N_.data(), nInv_, n_);
    }

private:
    template <size_t N>
    void use() {
        reduce_ = &MontgomeryKernel<N>::reduce;
        mul_ = &MontgomeryKernel<N>::mul;
        sqr_ = &MontgomeryKernel<N>::sqr;
    }

    Value toWide(const Limbs& a) const {
        Value w(n_, 0);
        for (size_t i = 0; i < a.size(); ++i) w[i / 2] |= u64{a[i]} << (32 * (i % 2));
        return w;
    }

    Limbs modulus32_;
    size_t n_ = 0;
    Value N_;
    u64 nInv_ = 0;
    Value scratch_;
    void (*reduce_)(u64*, u64*, const u64*, u64, size_t) = nullptr;
    void (*mul_)(u64*, const u64*, const u64*, u64*, const u64*, u64, size_t) = nullptr;
    void (*sqr_)(u64*, const u64*, u64*, const u64*, u64, size_t) = nullptr;
};

}  // namespace

Limbs expModMagnitudes(const Limbs& base, const Limbs& exponent, const Limbs& modulus) {
    if ((modulus[0] & 1u) != 0) {
        MontgomeryArith arith(modulus);
        auto result = windowExp(arith, arith.toMontgomery(base), exponent);
        return arith.fromMontgomery(result);
    }
    DivisionArith arith{modulus};
    return windowExp(arith, base, exponent);
}

}  // namespace tovan::detail
