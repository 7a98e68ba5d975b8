#pragma once
#include <cstddef>
#include <cstdint>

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
inline size_t wholeClientHello(const uint8_t* head, size_t headSize, size_t available) {
    if (headSize < kHelloHeadBytes || available < headSize) return 0;
    constexpr uint8_t kHandshake = 22, kClientHello = 1;
    constexpr size_t kRecordHeader = 5, kHandshakeHeader = 4;
    if (head[0] != kHandshake || head[5] != kClientHello) return 0;
    const size_t record = size_t{head[3]} << 8 | head[4];
    const size_t hello = size_t{head[6]} << 16 | size_t{head[7]} << 8 | head[8];
    if (record > kLargestRecord || hello + kHandshakeHeader != record || available - kRecordHeader < record) return 0;
    return kRecordHeader + record;
}

// How many bytes of a client's first record the service waits for on its socket before it makes
// TLS state: the whole record when what has come (`head`, the first `headSize` bytes, at least
// one) begins a handshake record of at most 16 384 bytes (five, its header, until that has come);
// else 0, as TLS refuses such a record at once. Part of a record so holds no TLS state, however
// many clients send one.
inline size_t firstRecordBytes(const uint8_t* head, size_t headSize) {
    constexpr uint8_t kHandshake = 22;
    constexpr size_t kRecordHeader = 5;
    if (headSize == 0 || head[0] != kHandshake) return 0;
    if (headSize < kRecordHeader) return kRecordHeader;
    const size_t record = size_t{head[3]} << 8 | head[4];
    return record > kLargestRecord ? 0 : kRecordHeader + record;
}

}  // namespace tovan::service::detail
