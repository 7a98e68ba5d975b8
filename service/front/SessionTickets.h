#pragma once
#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "service/front/HelloRecord.h"

namespace tovan::service::detail {

// The keys that seal the front's TLS session tickets, and which of those tickets have earned the
// credit a hello that resumes a session brings its place. A ticket is a copyable string: what a
// flood can copy must earn nothing, so a ticket earns the credit once: the hello that earns it
// holds it for its connection until that connection's client hangs up in order after its answer,
// and it is spent only when that connection resumed the session (the client then holds a fresh
// ticket, sent with each resumption, before the answer). Should the connection go before (cut, refused, closed,
// failed), or end in a full handshake, the credit is given back, so that her next hello with that ticket earns it: a client
// whose resuming connection was cut is not left offering a spent ticket. Any hello offering it
// while it is held, or once spent, resumes all the same (signing nothing) but counts as its bytes;
// a flood replaying it whose connections never complete holds it at most once at a time.
//
// Each ticket carries, in its IV, its serial under its key and when its session ends, both sealed
// under the key (the IV is that pair encrypted with a key of its own, so it is as unpredictable as
// a random one, and the ticket's HMAC covers it). What is remembered is one bit a ticket issued:
// whether it has earned its credit. A key is renewed once it has sealed for a session's lifetime
// or sealed kTicketsPerKey tickets, whichever comes first; the previous one still opens (and
// credits) its tickets until the next renewal and is then forgotten with its bits, so that at most
// two keys' bits are held: 2 MiB a key, 4 MiB in all, reserved at a key's making and touched as
// its tickets are issued. The credits held are 8 bytes each (the key's number and the ticket's
// serial) in one sorted array, at most one a connection between its hello and its handshake's end,
// so no more than the connections holding TLS state. A ticket of a key forgotten, of another process (a restart's) or another
// context, forged, cut short or of a session that has ended earns nothing. Thread-safe.
class SessionTickets {
public:
    // Wall-clock seconds, as OpenSSL times its sessions.
    using Now = std::function<int64_t()>;
    static constexpr int64_t kLifetimeSeconds = 2 * 3600;
    static constexpr uint64_t kTicketsPerKey = uint64_t{1} << 24;
    static constexpr size_t kNameBytes = 16, kIvBytes = 16, kMacBytes = 32, kAesKeyBytes = 32, kHmacKeyBytes = 32;
    // A resumed hello's credit: as much as the largest first record (its 5-byte header and 16 KB).
    static constexpr size_t kCreditBytes = 5 + 16384;

    // Sessions of `lifetimeSeconds`; `now` is the clock (the system's when empty).
    explicit SessionTickets(int64_t lifetimeSeconds = kLifetimeSeconds, Now now = {});
    ~SessionTickets();
    SessionTickets(const SessionTickets&) = delete;
    SessionTickets& operator=(const SessionTickets&) = delete;

    // Makes the context seal and open its tickets with these keys (which must outlive it), its
    // sessions living the lifetime, one ticket sent after each handshake. Throws
    // std::runtime_error when it cannot.
    void install(SSL_CTX* context);

    // What seals one ticket of a session with `sessionSecondsLeft` to live (a lifetime at most):
    // the current key's name, the IV that carries the ticket's serial and its session's end, and
    // the keys of its encryption (AES-256-CBC) and HMAC (SHA-256). False when no key can be had
    // (memory or randomness short): the ticket is not issued.
    struct Sealing {
        uint8_t name[kNameBytes];
        uint8_t iv[kIvBytes];
        uint8_t aesKey[kAesKeyBytes];
        uint8_t hmacKey[kHmacKeyBytes];
    };
    bool seal(int64_t sessionSecondsLeft, Sealing& out);
    // The keys that open a ticket of this key name: 0 when no key held has it, else 2, OpenSSL's
    // "renew": every resumption sends a ticket of its own, so that a client whose resumption
    // spent its ticket's credit holds a fresh one (without it TLS 1.3 sends none on resuming).
    int open(const uint8_t* name, uint8_t* aesKey, uint8_t* hmacKey);

    // Whether the ticket was issued here and its session lives: its key held, its HMAC whole, its
    // session's end not passed.
    bool issuedAndAlive(std::string_view ticket);
    // One connection's hold on a ticket's credit, given back when it goes unless spent first.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept : tickets_(std::exchange(other.tickets_, nullptr)), id_(other.id_) {}
        Hold& operator=(Hold&& other) noexcept {
            if (this != &other) {
                end(false);
                tickets_ = std::exchange(other.tickets_, nullptr);
                id_ = other.id_;
            }
            return *this;
        }
        ~Hold() { end(false); }
        explicit operator bool() const { return tickets_ != nullptr; }
        // Spends the credit when its connection resumed the session and its client hung up in
        // order after the answer; gives it back otherwise (a full handshake, or a connection cut
        // or gone first). Nothing when nothing is held.
        void end(bool resumed) noexcept;

    private:
        friend class SessionTickets;
        Hold(SessionTickets* tickets, uint64_t id) : tickets_(tickets), id_(id) {}
        SessionTickets* tickets_ = nullptr;
        uint64_t id_ = 0;
    };

    // Whether the ticket earns its credit now: issued here, alive, neither spent nor held. When
    // it does, `held` holds it (whatever it held before is let go first).
    bool credit(std::string_view ticket, Hold& held);
    // What is held of tickets issued, in bytes (the bits touched so far, and the credits held).
    size_t rememberedBytes() const;
    // How many credits are held now.
    size_t creditsHeld() const;

private:
    struct Key;
    int64_t now() const;
    // Under the lock: renews the current key when it is due, forgetting the one before it.
    bool renewDue(int64_t now);
    // Under the lock: the key held by that name, or none.
    Key* keyNamed(const uint8_t* name) const;
    // Under the lock: the key, serial and session's end of an issued ticket whose HMAC is whole.
    bool read(std::string_view ticket, Key*& key, uint64_t& serial, int64_t& ends);
    // As read, for a ticket whose session lives now (the keys renewed first if due); under the lock.
    bool readAlive(std::string_view ticket, Key*& key, uint64_t& serial);

    // A held credit let go: spent (its bit set, its key still held) or given back.
    void release(uint64_t id, bool spent) noexcept;

    const int64_t lifetime_;
    const Now now_;
    mutable std::mutex mutex_;
    std::unique_ptr<Key> current_, previous_;
    uint64_t keysMade_ = 0;
    std::vector<uint64_t> held_;  // sorted: each a key's number above its ticket's serial
};

// A hello record of `size` bytes as its client would have sent it padded: clients pad a hello
// whose handshake message would be 256 to 511 bytes long to 512, against servers that mishandle
// those lengths.
inline size_t paddedHelloBytes(size_t size) {
    const size_t message = size > kRecordHeaderBytes ? size - kRecordHeaderBytes : 0;
    return message > 0xff && message < 0x200 ? kRecordHeaderBytes + 0x200 : size;
}

// What a ClientHello's whole first record (`record`, `size` bytes) counts for its place: the credit
// when the ticket it offers earns it from `tickets` (then held by `held`), else what the same
// client's hello without a session would count: its bytes without those that offer a ticket
// (helloTicketBytes), padded as that hello would be. A ticket already credited or held, of an
// ended session, forged, of other keys, or in a hello whose pre-shared key TLS refuses is what a
// flood copies: it earns nothing, its own bytes included, so that a replayed resuming hello counts
// no more than a fresh hello of its client, and her own second connection under a ticket held by
// her first counts as her fresh hello does.
template <class Tickets>
size_t helloWorth(const uint8_t* record, size_t size, Tickets& tickets, SessionTickets::Hold& held) {
    if (tickets.credit(helloTicket(record, size), held)) return SessionTickets::kCreditBytes;
    return paddedHelloBytes(size - helloTicketBytes(record, size));
}

}  // namespace tovan::service::detail
