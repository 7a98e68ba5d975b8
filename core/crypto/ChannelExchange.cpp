#include "core/crypto/ChannelExchange.h"

#include <memory>

#include <openssl/bn.h>

#include "core/crypto/BigInteger.h"
#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "platform/base/Exception.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"
#include "shell/AppDelegate.h"

namespace tovan {

namespace {

struct Group {
    BigInteger::Ptr p, g, b;
    int exponentBits = 0;
};

// A positive integer setting, else the fallback.
int positiveSetting(const char* key, int fallback) {
    const plat::Json value = plat::Settings::value(key);
    if (value.is_number_integer() && value.get<int64_t>() > 0 && value.get<int64_t>() <= ChannelExchange::kMaxPrimeBits)
        return static_cast<int>(value.get<int64_t>());
    return fallback;
}

std::optional<Group> parse(const ChannelExchange::Offer& offer) {
    // L below 15 leaves an exponent of fewer than 2 bits, which the arithmetic refuses.
    if (offer.length < 15 || offer.length > 8 * int64_t{ChannelExchange::kMaxPrimeBits}) return std::nullopt;
    const int exponentBits = static_cast<int>((offer.length + 1) / 8);
    if (exponentBits < ChannelExchange::minExponentBits()) return std::nullopt;
    // Decimal digits only: the big integer parser would take a sign as well.
    auto digits = [](const std::string& text) {
        if (text.empty() || text.size() > ChannelExchange::kMaxPrimeBits / 3 + 2) return false;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
        }
        return true;
    };
    if (!digits(offer.prime) || !digits(offer.generator) || !digits(offer.serverValue)) return std::nullopt;
    Group group{BigInteger::bigintWithStringRadix(offer.prime, 10), BigInteger::bigintWithStringRadix(offer.generator, 10),
                BigInteger::bigintWithStringRadix(offer.serverValue, 10), exponentBits};
    if (!group.p || !group.g || !group.b) return std::nullopt;
    const auto three = BigInteger::bigintWithInt32(3);
    const auto two = BigInteger::bigintWithInt32(2);
    const int primeBits = group.p->bitCount();
    if (primeBits < ChannelExchange::minPrimeBits() || primeBits > ChannelExchange::kMaxPrimeBits) return std::nullopt;
    if (exponentBits > primeBits) return std::nullopt;
    if (!group.p->isOdd() || group.p->compare(three) <= 0) return std::nullopt;
    const auto upper = group.p->sub(two);
    for (const auto& value : {group.g, group.b}) {
        if (value->compare(two) < 0 || value->compare(upper) > 0) return std::nullopt;
    }
    return group;
}

struct Powers {
    BigInteger::Ptr a, k;
};

// The prime of one of the published MODP groups (RFC 2409, RFC 3526), which the operator
// offers unless told otherwise. Their primality is established; testing it again took 64
// Miller-Rabin rounds, over a hundred milliseconds for the 2048-bit group, several times the
// rest of the start-up chain. Only the exact value is spared the test: a neighbour of one is
// tested like any other number.
bool isPublishedPrime(const BIGNUM* p) {
    using Published = BIGNUM* (*)(BIGNUM*);
    constexpr Published published[] = {BN_get_rfc2409_prime_768,  BN_get_rfc2409_prime_1024, BN_get_rfc3526_prime_1536,
                                       BN_get_rfc3526_prime_2048, BN_get_rfc3526_prime_3072, BN_get_rfc3526_prime_4096,
                                       BN_get_rfc3526_prime_6144, BN_get_rfc3526_prime_8192};
    for (const Published get : published) {
        BIGNUM* known = get(nullptr);
        const bool same = known && BN_cmp(known, p) == 0;
        BN_free(known);
        if (same) return true;
    }
    return false;
}

// A composite p splits the group into small subgroups in which the shared secret can be
// found, so p must be a published prime or pass OpenSSL's primality test (as many rounds as
// its size asks for).
bool isProbablePrime(const BigInteger& p) {
    const std::string digits = p.toRadix(10);
    BIGNUM* bn = nullptr;
    if (BN_dec2bn(&bn, digits.c_str()) != static_cast<int>(digits.size())) {
        BN_free(bn);
        return false;
    }
    bool prime = isPublishedPrime(bn);
    if (!prime) {
        BN_CTX* ctx = BN_CTX_new();
        prime = ctx && BN_check_prime(bn, ctx, nullptr) == 1;
        BN_CTX_free(ctx);
    }
    BN_free(bn);
    return prime;
}

// The costly part: the primality test and pure arithmetic on immutable values, safe on any
// thread.
std::optional<Powers> exponentiate(const Group& group, const BigInteger::Ptr& secret) {
    if (!isProbablePrime(*group.p)) return std::nullopt;
    try {
        Powers powers{group.g->expModulo(secret, group.p), group.b->expModulo(secret, group.p)};
        if (!powers.a || !powers.k) return std::nullopt;
        return powers;
    } catch (const plat::Exception&) {
        return std::nullopt;
    }
}

// Salt and key derivation: cheap, and they use the delegate, so they run on main.
std::optional<ChannelExchange::Agreement> conclude(const std::optional<Powers>& powers) {
    if (!powers) return std::nullopt;
    auto salt = Utils::generateRandomData(16);
    if (!salt) return std::nullopt;
    ChannelExchange::Agreement agreement;
    agreement.clientValue = powers->a->toRadix(10);
    agreement.sharedSecret = powers->k->toRadix(10);
    agreement.channelKey = AppDelegate::sharedDelegate().generateSecretKeyWithSalt(agreement.sharedSecret, *salt);
    agreement.cNonce = GZOEncodeDecode::encodeByBase64(*salt);
    agreement.salt = std::move(*salt);
    if (agreement.channelKey.empty()) return std::nullopt;
    return agreement;
}

BigInteger::Ptr drawSecret(const Group& group) {
    try {
        return BigInteger::bigintWithRandomNumberOfSizeExact(group.exponentBits, true);
    } catch (const plat::Exception&) {
        return nullptr;
    }
}

}  // namespace

int ChannelExchange::minPrimeBits() { return positiveSetting("channelMinimumPrimeBits", kDefaultMinPrimeBits); }

int ChannelExchange::minExponentBits() {
    return positiveSetting("channelMinimumExponentBits", kDefaultMinExponentBits);
}

bool ChannelExchange::isAcceptable(const Offer& offer) { return parse(offer).has_value(); }

std::optional<ChannelExchange::Agreement> ChannelExchange::agree(const Offer& offer) {
    const auto group = parse(offer);
    if (!group) return std::nullopt;
    const auto secret = drawSecret(*group);
    if (!secret) return std::nullopt;
    return conclude(exponentiate(*group, secret));
}

bool ChannelExchange::agreeInBackground(const Offer& offer, Done done) {
    auto group = parse(offer);
    if (!group) return false;
    const auto secret = drawSecret(*group);
    if (!secret) {
        plat::dispatchMainAsync([done = std::move(done)] { done(std::nullopt); });
        return true;
    }
    plat::dispatchGlobal([group = std::move(*group), secret, done = std::move(done)]() mutable {
        auto powers = exponentiate(group, secret);
        plat::dispatchMainAsync([powers = std::move(powers), done = std::move(done)] { done(conclude(powers)); });
    });
    return true;
}

}  // namespace tovan
