#include "service/front/SessionTickets.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>

namespace tovan::service::detail {

struct SessionTickets::Key {
    uint8_t name[kNameBytes];
    uint8_t aes[kAesKeyBytes];
    uint8_t hmac[kHmacKeyBytes];
    uint8_t iv[16];  // AES-128: seals each ticket's serial and its session's end into its IV
    int64_t made = 0;
    uint64_t number = 0;  // of the keys made, from 1: names its tickets' held credits
    uint64_t issued = 0;
    std::vector<uint64_t> credited;  // one bit a ticket issued, by serial

    ~Key() {
        OPENSSL_cleanse(aes, sizeof aes);
        OPENSSL_cleanse(hmac, sizeof hmac);
        OPENSSL_cleanse(iv, sizeof iv);
    }

    // A fresh key, or none when randomness or memory is short.
    static std::unique_ptr<Key> make(int64_t now) {
        try {
            auto key = std::make_unique<Key>();
            if (RAND_bytes(key->name, sizeof key->name) != 1 || RAND_bytes(key->aes, sizeof key->aes) != 1 ||
                RAND_bytes(key->hmac, sizeof key->hmac) != 1 || RAND_bytes(key->iv, sizeof key->iv) != 1) {
                ERR_clear_error();
                return nullptr;
            }
            key->made = now;
            // Reserved whole, so that issuing never allocates; its pages are touched as tickets come.
            key->credited.reserve(kTicketsPerKey / 64);
            return key;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    // The IV that carries the serial and the session's end, or back. False when the cipher fails.
    bool crypt(const uint8_t* in, uint8_t* out, bool encrypt) const {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int written = 0;
        const bool done = context && EVP_CipherInit_ex(context, EVP_aes_128_ecb(), nullptr, iv, nullptr, encrypt ? 1 : 0) == 1 &&
                          EVP_CIPHER_CTX_set_padding(context, 0) == 1 && EVP_CipherUpdate(context, out, &written, in, 16) == 1 &&
                          written == 16;
        EVP_CIPHER_CTX_free(context);
        ERR_clear_error();
        return done;
    }
};

namespace {

// A held credit's name: its key's number above the ticket's serial.
constexpr int kSerialBits = 24;
static_assert(SessionTickets::kTicketsPerKey <= uint64_t{1} << kSerialBits);
uint64_t heldId(uint64_t keyNumber, uint64_t serial) { return keyNumber << kSerialBits | serial; }

void putBigEndian(uint64_t value, uint8_t* out) {
    for (int i = 7; i >= 0; --i, value >>= 8) out[i] = static_cast<uint8_t>(value);
}

uint64_t getBigEndian(const uint8_t* in) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | in[i];
    return value;
}

// Sets the ticket's HMAC to SHA-256 under the key, as OpenSSL's ticket callback must.
bool keyTheMac(EVP_MAC_CTX* mac, uint8_t* key) {
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, key, SessionTickets::kHmacKeyBytes),
                                 OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    return EVP_MAC_CTX_set_params(mac, params) == 1;
}

// OpenSSL's call for the keys of a ticket it seals (`encrypt`) or opens: 1 done, 2 opened under
// the previous key (a new ticket is issued), 0 no key (no ticket, or a full handshake), -1 failure.
int ticketKeys(SSL* ssl, unsigned char* name, unsigned char* iv, EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac, int encrypt) {
    auto* tickets = static_cast<SessionTickets*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (!tickets) return 0;
    uint8_t aesKey[SessionTickets::kAesKeyBytes];
    uint8_t hmacKey[SessionTickets::kHmacKeyBytes];
    int result = -1;
    if (encrypt) {
        // What is left of the session's life as OpenSSL will judge it when the ticket comes back
        // (a TLS 1.2 ticket renewed keeps its session's start).
        const SSL_SESSION* session = SSL_get_session(ssl);
        const int64_t left = session ? static_cast<int64_t>(SSL_SESSION_get_time(session)) + SSL_SESSION_get_timeout(session) -
                                           static_cast<int64_t>(std::time(nullptr))
                                     : SessionTickets::kLifetimeSeconds;
        SessionTickets::Sealing sealing{};
        if (!tickets->seal(left, sealing)) {
            result = 0;
        } else {
            std::memcpy(name, sealing.name, sizeof sealing.name);
            std::memcpy(iv, sealing.iv, sizeof sealing.iv);
            result = EVP_EncryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, sealing.aesKey, iv) == 1 &&
                             keyTheMac(mac, sealing.hmacKey)
                         ? 1
                         : -1;
            OPENSSL_cleanse(&sealing, sizeof sealing);
        }
    } else {
        const int opened = tickets->open(name, aesKey, hmacKey);
        if (opened == 0) result = 0;
        else if (EVP_DecryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, aesKey, iv) == 1 && keyTheMac(mac, hmacKey))
            result = opened;
    }
    OPENSSL_cleanse(aesKey, sizeof aesKey);
    OPENSSL_cleanse(hmacKey, sizeof hmacKey);
    return result;
}

}  // namespace

SessionTickets::SessionTickets(int64_t lifetimeSeconds, Now now)
    : lifetime_(lifetimeSeconds > 0 ? lifetimeSeconds : 1), now_(std::move(now)) {}

SessionTickets::~SessionTickets() = default;

int64_t SessionTickets::now() const { return now_ ? now_() : static_cast<int64_t>(std::time(nullptr)); }

void SessionTickets::install(SSL_CTX* context) {
    {
        std::lock_guard lock(mutex_);
        if (!renewDue(now())) throw std::runtime_error("local service: no ticket key can be made");
    }
    if (SSL_CTX_set_app_data(context, this) != 1 || SSL_CTX_set_tlsext_ticket_key_evp_cb(context, ticketKeys) != 1 ||
        SSL_CTX_set_num_tickets(context, 1) != 1) {
        ERR_clear_error();
        throw std::runtime_error("local service: session tickets cannot be set");
    }
    SSL_CTX_set_timeout(context, static_cast<long>(lifetime_));
}

bool SessionTickets::renewDue(int64_t now) {
    if (current_ && now - current_->made < lifetime_ && current_->issued < kTicketsPerKey) return true;
    std::unique_ptr<Key> fresh = Key::make(now);
    if (!fresh) return current_ && current_->issued < kTicketsPerKey;
    fresh->number = ++keysMade_;
    previous_ = std::move(current_);
    current_ = std::move(fresh);
    // A key that sealed its last ticket a lifetime ago opens none that lives.
    if (previous_ && now - previous_->made >= 2 * lifetime_) previous_.reset();
    return true;
}

SessionTickets::Key* SessionTickets::keyNamed(const uint8_t* name) const {
    for (Key* key : {current_.get(), previous_.get()})
        if (key && CRYPTO_memcmp(key->name, name, kNameBytes) == 0) return key;
    return nullptr;
}

bool SessionTickets::seal(int64_t sessionSecondsLeft, Sealing& out) {
    std::lock_guard lock(mutex_);
    const int64_t at = now();
    if (!renewDue(at)) return false;
    Key& key = *current_;
    // No session outlives its key's keeping: a ticket's end is within a lifetime of its sealing.
    const int64_t ends = at + std::clamp<int64_t>(sessionSecondsLeft, 0, lifetime_);
    uint8_t plain[16];
    putBigEndian(key.issued, plain);
    putBigEndian(static_cast<uint64_t>(ends), plain + 8);
    if (!key.crypt(plain, out.iv, true)) return false;
    if (key.issued % 64 == 0) key.credited.push_back(0);  // within what was reserved
    ++key.issued;
    std::memcpy(out.name, key.name, sizeof out.name);
    std::memcpy(out.aesKey, key.aes, sizeof out.aesKey);
    std::memcpy(out.hmacKey, key.hmac, sizeof out.hmacKey);
    return true;
}

int SessionTickets::open(const uint8_t* name, uint8_t* aesKey, uint8_t* hmacKey) {
    std::lock_guard lock(mutex_);
    renewDue(now());
    const Key* key = keyNamed(name);
    if (!key) return 0;
    std::memcpy(aesKey, key->aes, kAesKeyBytes);
    std::memcpy(hmacKey, key->hmac, kHmacKeyBytes);
    return 2;
}

bool SessionTickets::read(std::string_view ticket, Key*& key, uint64_t& serial, int64_t& ends) {
    // Its key's name, its IV, the sealed session (at least a block) and the HMAC of all that.
    if (ticket.size() < kNameBytes + kIvBytes + 16 + kMacBytes) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(ticket.data());
    key = keyNamed(bytes);
    if (!key) return false;
    uint8_t mac[EVP_MAX_MD_SIZE];
    size_t macSize = 0;
    const bool made = EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key->hmac, kHmacKeyBytes, bytes,
                                ticket.size() - kMacBytes, mac, sizeof mac, &macSize) != nullptr;
    ERR_clear_error();
    if (!made || macSize != kMacBytes || CRYPTO_memcmp(mac, bytes + ticket.size() - kMacBytes, kMacBytes) != 0) return false;
    uint8_t plain[16];
    if (!key->crypt(bytes + kNameBytes, plain, false)) return false;
    serial = getBigEndian(plain);
    ends = static_cast<int64_t>(getBigEndian(plain + 8));
    return serial < key->issued;
}

bool SessionTickets::readAlive(std::string_view ticket, Key*& key, uint64_t& serial) {
    const int64_t at = now();
    renewDue(at);
    int64_t ends = 0;
    return read(ticket, key, serial, ends) && at < ends;
}

bool SessionTickets::issuedAndAlive(std::string_view ticket) {
    std::lock_guard lock(mutex_);
    Key* key = nullptr;
    uint64_t serial = 0;
    return readAlive(ticket, key, serial);
}

bool SessionTickets::credit(std::string_view ticket, Hold& held) {
    held.end(false);
    std::lock_guard lock(mutex_);
    Key* key = nullptr;
    uint64_t serial = 0;
    if (!readAlive(ticket, key, serial)) return false;
    if (key->credited[serial / 64] >> (serial % 64) & 1) return false;
    const uint64_t id = heldId(key->number, serial);
    const auto place = std::lower_bound(held_.begin(), held_.end(), id);
    if (place != held_.end() && *place == id) return false;
    try {
        held_.insert(place, id);
    } catch (const std::bad_alloc&) {
        return false;  // memory short: the hello counts as its bytes
    }
    held = Hold(this, id);
    return true;
}

void SessionTickets::release(uint64_t id, bool spent) noexcept {
    std::lock_guard lock(mutex_);
    const auto at = std::lower_bound(held_.begin(), held_.end(), id);
    if (at != held_.end() && *at == id) held_.erase(at);
    if (!spent) return;
    // A key forgotten meanwhile took its bits with it: its tickets earn nothing anyway.
    for (Key* key : {current_.get(), previous_.get()}) {
        const uint64_t serial = id & ((uint64_t{1} << kSerialBits) - 1);
        if (key && key->number == id >> kSerialBits && serial < key->issued)
            key->credited[serial / 64] |= uint64_t{1} << (serial % 64);
    }
}

void SessionTickets::Hold::end(bool resumed) noexcept {
    if (SessionTickets* tickets = std::exchange(tickets_, nullptr)) tickets->release(id_, resumed);
}

size_t SessionTickets::creditsHeld() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

size_t SessionTickets::rememberedBytes() const {
    std::lock_guard lock(mutex_);
    size_t bytes = 0;
    for (const Key* key : {current_.get(), previous_.get()})
        if (key) bytes += key->credited.size() * sizeof(uint64_t);
    return bytes + held_.size() * sizeof(uint64_t);
}

}  // namespace tovan::service::detail
