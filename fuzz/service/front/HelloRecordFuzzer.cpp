// The front's reading of a client's first bytes before TLS reads them, judged against the TLS
// record's layout as written out here: a record header (content type, version, a 16-bit length
// of at most 16 384), then a handshake header (its type, a 24-bit length) and the message. Only a
// handshake record holding one ClientHello and nothing else, wholly come, is credited, and then
// exactly the record; anything else earns nothing. Each input is judged as it came and with its
// last byte still to come, and with more bytes than the first nine read from its head. So is
// what the front waits for before it makes TLS state: the whole first record when the bytes begin
// a handshake record of at most 16 384 bytes (its 5-byte header until that has come), else
// nothing to wait for. The session ticket read from a hello lies within its bytes, and is the
// pre-shared key's identity or the session ticket extension's content; the bytes that offer a
// ticket (which a hello whose ticket earns nothing is not counted for) lie within its extensions
// and hold the ticket.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzProcess.h"
#include "service/front/HelloRecord.h"

namespace {

struct RecordLayout {
    uint8_t contentType;
    size_t recordLength;  // of the fragment after the 5-byte header
    uint8_t handshakeType;
    size_t messageLength;  // of the message after the 4-byte handshake header
};

// Reads the two headers from the bytes, field by field; none when fewer than both have come.
bool readLayout(const uint8_t* data, size_t size, RecordLayout& out) {
    if (size < 5 + 4) return false;
    out.contentType = data[0];
    out.recordLength = size_t{data[3]} * 256 + data[4];
    out.handshakeType = data[5];
    out.messageLength = (size_t{data[6]} * 256 + data[7]) * 256 + data[8];
    return true;
}

// What the bytes (of which `size` have come) should be credited: the whole record, or nothing.
size_t expected(const uint8_t* data, size_t size) {
    RecordLayout layout{};
    if (!readLayout(data, size, layout)) return 0;
    const bool handshake = layout.contentType == 0x16;
    const bool clientHello = layout.handshakeType == 0x01;
    const bool withinTls = layout.recordLength <= 0x4000;
    const bool helloFillsRecord = layout.messageLength + 4 == layout.recordLength;
    const bool recordCame = size >= 5 + layout.recordLength;
    return handshake && clientHello && withinTls && helloFillsRecord && recordCame ? 5 + layout.recordLength : 0;
}

// What the front should wait for on the socket, of bytes of which `size` (at least one) came.
size_t awaited(const uint8_t* data, size_t size) {
    if (data[0] != 0x16) return 0;
    if (size < 5) return 5;
    const size_t recordLength = size_t{data[3]} * 256 + data[4];
    return recordLength <= 0x4000 ? 5 + recordLength : 0;
}

void judge(const uint8_t* data, size_t size) {
    using tovan::service::detail::firstRecordBytes;
    using tovan::service::detail::kHelloHeadBytes;
    using tovan::service::detail::wholeClientHello;
    const size_t want = expected(data, size);
    const size_t head = size < kHelloHeadBytes ? size : kHelloHeadBytes;
    if (wholeClientHello(data, head, size) != want) __builtin_trap();
    // The head read may hold more than the nine bytes judged, never changing what is credited.
    const size_t more = size < 64 ? size : 64;
    if (more > head && wholeClientHello(data, more, size) != want) __builtin_trap();
    const std::string_view ticket = tovan::service::detail::helloTicket(data, size);
    if (!ticket.empty()) {
        const auto* from = reinterpret_cast<const uint8_t*>(ticket.data());
        if (from < data + 9 || from + ticket.size() > data + size) __builtin_trap();
        // The two bytes before it are its length.
        if ((size_t{from[-2]} << 8 | from[-1]) != ticket.size()) __builtin_trap();
    }
    // What of it offers a ticket lies within its extensions and holds the ticket offered: a hello
    // that earns no credit still counts for some of its bytes, never more than it sent.
    const size_t offered = tovan::service::detail::helloTicketBytes(data, size);
    if (offered > 0 && (size < 9 + 2 + 32 + 1 + 2 + 1 + 2 || offered > size - (9 + 2 + 32 + 1 + 2 + 1 + 2))) __builtin_trap();
    if (offered < ticket.size()) __builtin_trap();
    if (size > 0) {
        const size_t wait = awaited(data, size);
        if (firstRecordBytes(data, head) != wait || firstRecordBytes(data, more) != wait) __builtin_trap();
        // A whole hello is credited only once nothing more is awaited.
        if (want > 0 && wait > size) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    judge(data, size);
    // The same bytes with their last one still to come.
    if (size > 0) judge(data, size - 1);
    return 0;
}
