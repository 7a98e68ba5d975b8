#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/Types.h"

namespace tovan {

// The client's half of the channel's Diffie-Hellman exchange on our big integers.
class ChannelExchange {
public:
    // What the open reply offers, numbers as decimal digit texts.
    struct Offer {
        std::string prime;        // p
        std::string generator;    // g
        std::string serverValue;  // B
        int64_t length = 0;       // L: the secret exponent has floor((L + 1) / 8) bits
    };
    // The outcome, held until the server accepts the finalisation.
    struct Agreement {
        std::string clientValue;   // A = g^x mod p, decimal
        std::string sharedSecret;  // K = B^x mod p, decimal
        std::string channelKey;    // Base64 of PBKDF2-HMAC-SHA1(K's digits, salt, 256, 32 bytes)
        plat::Bytes salt;          // 16 bytes
        std::string cNonce;        // Base64 of the salt
    };

    // The server chooses the group, so the group is what keeps the channel key secret: a small
    // prime or a short secret exponent gives both away to anyone who saw the exchange, and a
    // huge one makes the arithmetic run for minutes. p must have between the minimum (the
    // setting "channelMinimumPrimeBits", else 2048) and kMaxPrimeBits bits; the secret exponent
    // between the minimum (the setting "channelMinimumExponentBits", else 224) and the bits of p.
    // The settings exist for tests with small groups.
    static constexpr int kDefaultMinPrimeBits = 2048;
    static constexpr int kMaxPrimeBits = 8192;
    static constexpr int kDefaultMinExponentBits = 224;
    static int minPrimeBits();
    static int minExponentBits();

    // The server's values pass the cheap checks: p parses, is odd, greater than 3 and of an
    // accepted size; 2 <= g <= p - 2; 2 <= B <= p - 2; 15 <= L and the exponent of an accepted
    // size. Whether p is prime is tested with the exponentiations (it costs as much), unless p
    // is the prime of a published MODP group (RFC 2409, RFC 3526).
    static bool isAcceptable(const Offer& offer);
    // nullopt when the offer is not acceptable, p is not prime or the random generator fails.
    static std::optional<Agreement> agree(const Offer& offer);

    using Done = std::function<void(std::optional<Agreement>)>;
    // The same without holding up the main thread (main thread only): the offer is checked at
    // once and false returned, without calling done, when it is not acceptable. Otherwise the
    // primality test of p and the two modular exponentiations run on a global queue and done
    // receives the agreement (nullopt when p is not prime, or the arithmetic or the random
    // generator fails) on the main loop.
    static bool agreeInBackground(const Offer& offer, Done done);
};

}  // namespace tovan
