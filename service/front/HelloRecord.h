#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovan::service::detail {

// What a client's first bytes, still waiting on its socket, deliver before the service reads
// them: the whole first TLS record when it is a handshake record of at most 16 384 bytes holding
// one ClientHello and nothing else (the hello's length and its 4-byte header fill the record
// exactly), else nothing. A hello whose record announces more than has come earns nothing until
// the service has answered it, so that bytes of a hello that is never whole buy no place, and a
// record that holds more than its hello (or a record longer than TLS allows) buys none either.
// `head` holds the first `headSize` bytes (9 are enough to judge), `available` all that waits.
inline constexpr size_t kHelloHeadBytes = 9;
inline constexpr size_t kLargestRecord = 16384;
inline constexpr size_t kRecordHeaderBytes = 5;
inline size_t wholeClientHello(const uint8_t* head, size_t headSize, size_t available) {
    if (headSize < kHelloHeadBytes || available < headSize) return 0;
    constexpr uint8_t kHandshake = 22, kClientHello = 1;
    constexpr size_t kHandshakeHeader = 4;
    if (head[0] != kHandshake || head[5] != kClientHello) return 0;
    const size_t record = size_t{head[3]} << 8 | head[4];
    const size_t hello = size_t{head[6]} << 16 | size_t{head[7]} << 8 | head[8];
    if (record > kLargestRecord || hello + kHandshakeHeader != record || available - kRecordHeaderBytes < record) return 0;
    return kRecordHeaderBytes + record;
}

// How many bytes of a client's first record the service waits for on its socket before it makes
// TLS state: the whole record when what has come (`head`, the first `headSize` bytes, at least
// one) begins a handshake record of at most 16 384 bytes (five, its header, until that has come);
// else 0, as TLS refuses such a record at once. Part of a record so holds no TLS state, however
// many clients send one.
inline size_t firstRecordBytes(const uint8_t* head, size_t headSize) {
    constexpr uint8_t kHandshake = 22;
    if (headSize == 0 || head[0] != kHandshake) return 0;
    if (headSize < kRecordHeaderBytes) return kRecordHeaderBytes;
    const size_t record = size_t{head[3]} << 8 | head[4];
    return record > kLargestRecord ? 0 : kRecordHeaderBytes + record;
}

// Calls `each(type, from, bytes, last)` for the extensions of a ClientHello's whole first record
// (`record`, `size` bytes, the record's header included) in their order, `from` where the
// extension's content begins, `last` whether it is the last extension, until `each` returns
// false; false when the hello's fields or an extension's header read past the record.
template <class Each>
bool eachHelloExtension(const uint8_t* record, size_t size, Each&& each) {
    constexpr uint8_t kHandshake = 22, kClientHello = 1;
    if (size < 9 || record[0] != kHandshake || record[5] != kClientHello) return false;
    size_t at = 9;
    const auto length = [&](size_t bytes, size_t& out, size_t end) {
        if (end < at || end - at < bytes) return false;
        out = 0;
        for (size_t i = 0; i < bytes; ++i) out = out << 8 | record[at++];
        return true;
    };
    const auto skip = [&](size_t bytes) {
        if (size - at < bytes) return false;
        at += bytes;
        return true;
    };
    size_t n = 0;
    // Version and random; the session id, suites and compression methods.
    if (!skip(2 + 32) || !length(1, n, size) || !skip(n) || !length(2, n, size) || !skip(n) || !length(1, n, size) || !skip(n))
        return false;
    size_t extensions = 0;
    if (!length(2, extensions, size) || size - at < extensions) return false;
    const size_t end = at + extensions;
    while (at < end) {
        size_t type = 0, bytes = 0;
        if (!length(2, type, end) || !length(2, bytes, end) || end - at < bytes) return false;
        const size_t from = at;
        at += bytes;
        if (!each(type, from, bytes, at == end)) return true;
    }
    return true;
}

inline constexpr size_t kSessionTicketExtension = 35, kPreSharedKeyExtension = 41, kPskModesExtension = 45;

// The first identity of a pre_shared_key extension's content (`body`, `size` bytes), when its
// identities are followed by as many binders (each of 32 bytes at least) that fill it exactly;
// else empty.
inline std::string_view preSharedKeyIdentity(const uint8_t* body, size_t size) {
    size_t at = 0, n = 0;
    const auto length = [&](size_t bytes, size_t& out, size_t end) {
        if (end < at || end - at < bytes) return false;
        out = 0;
        for (size_t i = 0; i < bytes; ++i) out = out << 8 | body[at++];
        return true;
    };
    size_t identities = 0, identity = 0;
    if (!length(2, identities, size) || identities == 0 || size - at < identities) return {};
    const size_t identitiesEnd = at + identities;
    size_t count = 0;
    std::string_view first;
    while (at < identitiesEnd) {
        // Each identity: its length, itself and its obfuscated age (4 bytes).
        if (!length(2, identity, identitiesEnd) || identity == 0 || identitiesEnd - at < identity + 4) return {};
        if (count++ == 0) first = {reinterpret_cast<const char*>(body + at), identity};
        at += identity + 4;
    }
    size_t binders = 0;
    if (!length(2, binders, size) || binders != size - at) return {};
    while (at < size) {
        if (!length(1, n, size) || n < 32 || size - at < n) return {};
        at += n;
        if (count-- == 0) return {};
    }
    return count == 0 ? first : std::string_view{};
}

// The session ticket a ClientHello offers to resume, read from its whole first record (`record`,
// `size` bytes, the record's header included): the first pre-shared key's identity (TLS 1.3),
// else the session ticket extension's content (TLS 1.2); empty when it offers none, when its
// fields do not read within the record, or when TLS would refuse or ignore its pre-shared key: the
// extension not the last, its identities not followed by as many binders (each of 32 bytes at
// least) that fill it exactly, or no psk_key_exchange_modes before it.
inline std::string_view helloTicket(const uint8_t* record, size_t size) {
    std::string_view ticket, identity;
    bool modes = false, preShared = false;
    const bool read = eachHelloExtension(record, size, [&](size_t type, size_t from, size_t bytes, bool last) {
        if (type == kPreSharedKeyExtension) {
            preShared = true;
            if (last && modes) identity = preSharedKeyIdentity(record + from, bytes);
            return false;
        }
        if (type == kPskModesExtension && bytes > 0) modes = true;
        if (type == kSessionTicketExtension && bytes > 0 && ticket.empty())
            ticket = {reinterpret_cast<const char*>(record + from), bytes};
        return true;
    });
    if (!read) return {};
    return preShared ? identity : ticket;
}

// The bytes of a ClientHello's whole first record that offer a session ticket, whether TLS would
// take it or not: each pre_shared_key extension whole (its header, identities and binders) and the
// session ticket extension's content; 0 when the hello's fields do not read within the record.
inline size_t helloTicketBytes(const uint8_t* record, size_t size) {
    size_t offered = 0;
    const bool read = eachHelloExtension(record, size, [&](size_t type, size_t, size_t bytes, bool) {
        if (type == kPreSharedKeyExtension) offered += 4 + bytes;
        if (type == kSessionTicketExtension) offered += bytes;
        return true;
    });
    return read ? offered : 0;
}

}  // namespace tovan::service::detail
