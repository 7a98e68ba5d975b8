/*
 * Plays the terminal's side of a payment with a phone. Chunks from the phone are gathered into a
 * message, read as tagged fields and handled by tag; answers are built the same way and cut into
 * chunks for the sink given at connection. A transaction goes out once both a valid request and a
 * keyed amount are there, in either order, and then waits for the phone's status, which leads to a
 * result. Before anything unpaid is concluded, the operator is asked, and its word that the
 * payment is paid wins. Departures from the protocol are recorded as violations next to the
 * messages.
 */
#include "service/devices/TerminalEngine.h"

#include <algorithm>

namespace tovan::service {

namespace {

// Message tags have bit 0x20 set, BER's mark of a constructed object; readObject refuses a payload
// whose outer tag lacks it.
constexpr uint8_t kRequest = 0xE0;
constexpr uint8_t kTransaction = 0xE1;
constexpr uint8_t kStatus = 0xE2;
constexpr uint8_t kResult = 0xE3;
constexpr uint8_t kCancel = 0xE4;
constexpr uint8_t kLoopback = 0xED;
constexpr uint8_t kLoopbackAnswer = 0xEE;
constexpr uint8_t kLoopbackAnswerOld = 0xE7;

// Field tags lack bit 0x20, as their values are plain bytes.
constexpr uint8_t kAppId = 0xC0;
constexpr uint8_t kUserId = 0xC1;
constexpr uint8_t kMerchantId = 0xC3;
constexpr uint8_t kTerminalSessionId = 0xC4;
constexpr uint8_t kAmount = 0xC5;
constexpr uint8_t kCurrency = 0xC6;
constexpr uint8_t kType = 0xC7;
constexpr uint8_t kTransactionId = 0xC8;
// Carries the phone's status in E2 and the terminal's result in E3.
constexpr uint8_t kStatusField = 0xCA;
constexpr uint8_t kVersion = 0xCD;
constexpr uint8_t kLoopbackData = 0xCE;

constexpr const char* kExpectedVersion = "1.0.4";
constexpr size_t kAirChunk = 20;
// The length of a piece is sent in one byte before it, so a piece cannot be longer than 255.
constexpr size_t kPiece = 255;

std::string hex(uint8_t byte) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 15]};
}

const char* messageName(uint8_t tag) {
    switch (tag) {
        case kRequest: return "TransactionRequest";
        case kTransaction: return "Transaction";
        case kStatus: return "StatusReport";
        case kResult: return "TerminalResult";
        case kCancel: return "CancelTransaction";
        case 0xE5: return "Disconnection";
        case kLoopback: return "LoopbackRequest";
        case kLoopbackAnswer:
        case kLoopbackAnswerOld: return "LoopbackResponse";
        default: return "Unknown";
    }
}

const char* fieldName(uint8_t tag) {
    // Indexed by tag minus 0xC0, so the order is that of the tags and the table must cover C0 to
    // CE without a gap.
    static const char* const names[] = {"appId",          "userId", "loyaltyId",     "merchantId",
                                        "terminalSessionId", "amountInCents", "currencyISOCode", "type",
                                        "transactionId",  "clientData", "transactionStatus", "terminalResult",
                                        "disconnectReason", "sdkVersion", "loopbackData"};
    if (tag >= 0xC0 && tag <= 0xCE) return names[tag - 0xC0];
    return nullptr;
}

// A length in BER's definite form; false when it does not fit in what remains.
bool readLength(const plat::Bytes& in, size_t& at, size_t limit, size_t& length) {
    if (at >= limit) return false;
    const uint8_t lead = in[at++];
    if (!(lead & 0x80)) {
        length = lead;
    } else {
        // The low seven bits say how many length bytes follow: 82 01 2C is 300. 0x80, the
        // indefinite form, gives none and is refused, as are more than three.
        const size_t bytes = lead & 0x7F;
        if (bytes < 1 || bytes > 3 || limit - at < bytes) return false;
        length = 0;
        for (size_t i = 0; i < bytes; ++i) length = (length << 8) | in[at++];
    }
    // Compared with what remains rather than by adding to `at`, so no sum can overflow.
    return length <= limit - at;
}

void writeLength(plat::Bytes& out, size_t length) {
    // The shortest form is written: 127 is 7F, 128 is 81 80, 300 is 82 01 2C. Three length bytes
    // reach up to 0xFFFFFF.
    if (length <= 127) {
        out.push_back(static_cast<uint8_t>(length));
    } else if (length <= 0xFF) {
        out.insert(out.end(), {0x81, static_cast<uint8_t>(length)});
    } else if (length <= 0xFFFF) {
        out.insert(out.end(), {0x82, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    } else {
        out.insert(out.end(), {0x83, static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length)});
    }
}

// The terminal's reading of a payload: one constructed object of primitive fields.
std::optional<TerminalEngine::Record> readObject(const plat::Bytes& payload) {
    TerminalEngine::Record record;
    record.fromPhone = true;
    size_t at = 0;
    if (payload.size() < 2) return std::nullopt;
    record.tag = payload[at++];
    // Five low bits all set announce a tag of more than one byte, which this reader does not take.
    if ((record.tag & 0x1F) == 0x1F || (record.tag & 0x20) == 0) return std::nullopt;
    size_t length = 0;
    // The object must fill the payload exactly; a byte left over makes the whole message
    // unreadable. E2 03 CA 01 31 is read as a status with one field, "1".
    if (!readLength(payload, at, payload.size(), length) || at + length != payload.size()) return std::nullopt;
    while (at < payload.size()) {
        TerminalEngine::Field field;
        field.tag = payload[at++];
        if ((field.tag & 0x1F) == 0x1F) return std::nullopt;
        size_t size = 0;
        if (!readLength(payload, at, payload.size(), size)) return std::nullopt;
        field.value.assign(payload.begin() + static_cast<long>(at), payload.begin() + static_cast<long>(at + size));
        at += size;
        record.fields.push_back(std::move(field));
    }
    return record;
}

std::string printable(const std::string& value) {
    std::string out;
    // Read as unsigned, so bytes from 0x80 up land in the escaped range instead of comparing as
    // negative.
    for (unsigned char c : value) {
        if (c == 0) out += "\\0";
        else if (c == '"' || c == '\\') out += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7F) out += "\\x" + hex(c);
        else out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

std::string TerminalEngine::Record::text() const {
    std::string out = fromPhone ? "phone -> terminal " : "terminal -> phone ";
    out += hex(tag);
    if (!readable) return out + " (unreadable)";
    out += std::string(" ") + messageName(tag);
    for (const Field& field : fields) {
        const char* name = fieldName(field.tag);
        out += " " + (name ? std::string(name) : hex(field.tag)) + "=\"" + printable(field.value) + "\"";
    }
    return out;
}

TerminalEngine::TerminalEngine(Config config) : config_(std::move(config)) {}

std::string TerminalEngine::stateText() const {
    // A request counts while the phone that sent it is still connected.
    const bool requested = connected_ && requestValid_;
    // A phone that has sent something, but no acceptable request, is told apart from one that has
    // sent nothing.
    const std::string awaited = connected_ && requestSeen_ ? "a valid request from the phone" : "the phone's request";
    switch (state_) {
        case State::WaitingForRequest:
            return requested ? "waiting for the amount (the phone's request came)" : "waiting for " + awaited;
        case State::AmountKeyed: return "amount keyed, waiting for " + awaited;
        case State::WaitingForStatus: return "waiting for the phone's status";
        case State::ResultSent: return "result sent";
        case State::Ended: return "ended";
    }
    return "";
}

plat::Bytes TerminalEngine::manufacturerData() const {
    // At most 8 characters of the merchant id are sent, and the length byte below counts the cut
    // id. For "K201", providers 3, connection id 0x0201 and -59 the data is T K 01 01 04, K201, 00
    // 03 02 01 C5: 14 bytes.
    const std::string id = config_.merchantId.substr(0, 8);
    plat::Bytes data;
    data.reserve(10 + id.size());
    for (uint8_t b : {uint8_t{'T'}, uint8_t{'K'}, uint8_t{1}, uint8_t{1}, static_cast<uint8_t>(id.size())}) data.push_back(b);
    // Byte by byte: g++ 12 at -O2 misreads an insert after the list above as out of bounds.
    for (char c : id) data.push_back(static_cast<uint8_t>(c));
    data.push_back(static_cast<uint8_t>(config_.providerBitmask >> 8));
    data.push_back(static_cast<uint8_t>(config_.providerBitmask));
    data.push_back(static_cast<uint8_t>(config_.connectionId >> 8));
    data.push_back(static_cast<uint8_t>(config_.connectionId));
    data.push_back(static_cast<uint8_t>(config_.txPower));
    return data;
}

// Everything learned from an earlier phone is cleared, but an amount keyed and not yet sent
// survives, so the cashier may key it before the phone arrives.
void TerminalEngine::phoneConnected(ChunkSink send, HangUp hangUp) {
    send_ = std::move(send);
    hangUp_ = std::move(hangUp);
    connected_ = true;
    requestSeen_ = false;
    requestValid_ = false;
    userId_.clear();
    receiving_ = false;
    inbox_.clear();
    pendingLoopback_.reset();
    messages_.clear();
    violations_.clear();
    // A finished transaction makes room for the next one.
    if (state_ == State::ResultSent || state_ == State::Ended) {
        state_ = State::WaitingForRequest;
        amount_.reset();
        status_.reset();
        result_.reset();
    }
}

void TerminalEngine::phoneDisconnected() {
    connected_ = false;
    send_ = nullptr;
    hangUp_ = nullptr;
    receiving_ = false;
    inbox_.clear();
    // A link lost before the result leaves nothing to pay at the counter, unless the operator
    // has the payment paid already: then it stays paid.
    if (state_ == State::WaitingForStatus) {
        // The sink is gone by now, so a paid result is only recorded here, not sent.
        if (operatorPaidOrEnd("ECR_CANCEL")) result_ = 1;
    }
    // AmountKeyed is left alone, so the next phone can still be sent that amount.
    if (state_ == State::WaitingForStatus || state_ == State::ResultSent) state_ = State::Ended;
}

bool TerminalEngine::operatorPaidOrEnd(const char* word) {
    // Asking has an effect: a payment not paid is ended with `word`. Without a callback, a
    // transaction id or an answer from the operator, the payment counts as unpaid.
    return endUnlessPaid && !transactionId_.empty() && endUnlessPaid(transactionId_, word).value_or(false);
}

// A message starts with a header chunk: one byte passed over, the type, four length bytes, then
// payload. Announced with 30 bytes, a first chunk of 20 brings 14 and a data chunk of 16 completes
// it.
void TerminalEngine::receiveChunk(bool header, const plat::Bytes& chunk) {
    if (header && !receiving_) {
        if (chunk.size() < 6) return violation("a first header chunk of " + std::to_string(chunk.size()) + " bytes");
        const uint32_t length = uint32_t{chunk[2]} << 24 | uint32_t{chunk[3]} << 16 | uint32_t{chunk[4]} << 8 | chunk[5];
        // Checked before anything is kept. The message is then never opened, so its data chunks
        // are reported as outside a message.
        if (length > kMaxPayload) return violation("a message announced with " + std::to_string(length) + " bytes");
        receiving_ = true;
        inboxType_ = chunk[1];
        inboxLength_ = length;
        inbox_.assign(chunk.begin() + 6, chunk.end());
    } else if (header) {
        if (chunk.empty()) return violation("an empty header chunk");
        // A later header chunk opens the next piece of the same message; its first byte is that
        // piece's size and not payload.
        inbox_.insert(inbox_.end(), chunk.begin() + 1, chunk.end());
    } else {
        if (!receiving_) return violation("a data chunk outside a message");
        inbox_.insert(inbox_.end(), chunk.begin(), chunk.end());
    }
    if (inbox_.size() > inboxLength_) {
        receiving_ = false;
        inbox_.clear();
        return violation("more bytes than the message announced");
    }
    if (inbox_.size() < inboxLength_) return;
    // The receiving state is cleared and the bytes moved out before handling, because handling may
    // answer and hang up, and phoneDisconnected clears inbox_.
    receiving_ = false;
    plat::Bytes payload;
    payload.swap(inbox_);
    // The wrong type is only recorded; the payload is still handled.
    if (inboxType_ != 0) violation("a message of type " + std::to_string(inboxType_) + ", not 0");
    handlePayload(payload);
}

void TerminalEngine::handlePayload(const plat::Bytes& payload) {
    auto record = readObject(payload);
    if (!record) {
        Record unreadable;
        unreadable.fromPhone = true;
        unreadable.readable = false;
        // An announced length of 0 arrives here as an empty payload, recorded with tag 0.
        unreadable.tag = payload.empty() ? 0 : payload[0];
        messages_.push_back(unreadable);
        requestSeen_ = true;
        return violation("an unreadable message");
    }
    // Recorded before it is judged, so refused messages show in the list too.
    messages_.push_back(*record);
    const bool first = !requestSeen_;
    requestSeen_ = true;
    // A wrong first message is still passed to its handler, which may add a violation of its own.
    if (first && record->tag != kRequest) violation("the first message was " + hex(record->tag) + ", not E0");
    switch (record->tag) {
        case kRequest: return handleRequest(*record);
        case kStatus: return handleStatus(*record);
        case kLoopbackAnswer:
        case kLoopbackAnswerOld: return handleLoopbackAnswer(*record);
        default: return violation("a message the phone never sends: " + hex(record->tag));
    }
}

// When a tag is repeated the last field counts. The pointer leads into the record and is good only
// as long as the record is.
const std::string* TerminalEngine::find(const Record& record, uint8_t tag) {
    const std::string* found = nullptr;
    for (const Field& field : record.fields)
        if (field.tag == tag) found = &field.value;
    return found;
}

void TerminalEngine::handleRequest(const Record& record) {
    // Only a valid request closes the door to another; after a faulty one the phone may send E0
    // again.
    if (requestValid_) return violation("a second E0");
    // No check returns early, so one request can be reported for all of its faults together.
    bool valid = true;
    const std::string* appId = find(record, kAppId);
    if (!appId || *appId != config_.applicationId) {
        valid = false;
        violation("E0 carries the application id \"" + (appId ? printable(*appId) : std::string("(none)")) +
                  "\", not \"" + config_.applicationId + "\"");
    }
    if (const std::string* userId = find(record, kUserId)) {
        userId_ = *userId;
    } else {
        valid = false;
        violation("E0 carries no user id (C1)");
    }
    const std::string* version = find(record, kVersion);
    if (!version || *version != kExpectedVersion) {
        valid = false;
        violation("E0 carries the version \"" + (version ? printable(*version) : std::string("(none)")) +
                  "\", not \"" + kExpectedVersion + "\"");
    }
    // A terminal serves only the application it was set up for.
    requestValid_ = valid;
    // Sends now if the amount is keyed already; otherwise keyAmount sends it later.
    sendTransactionWhenReady();
}

void TerminalEngine::handleStatus(const Record& record) {
    // One status is taken per transaction. status_ also refuses a second one while the result is
    // still to be sent.
    if (state_ != State::WaitingForStatus || status_) return violation("a status before the transaction (E1)");
    const std::string* text = find(record, kStatusField);
    const bool digits = text && !text->empty() &&
                        std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
    // Fewer than 10 digits always fit the conversion. Leading zeros are accepted, so "01" counts
    // as 1; anything else unreadable becomes -1 and is refused below.
    const int64_t status = digits && text->size() < 10 ? std::stoll(*text) : -1;
    if (status != 1 && status != 2 && status != 5 && status != 7)
        return violation("a status \"" + (text ? printable(*text) : std::string("(none)")) + "\" other than 1, 2, 5 or 7");
    status_ = status;
    // Otherwise the status is kept, and the transaction waits for a separate call of sendResult.
    if (!answerStatusAtOnce) return;
    // Accepted is paid once the operator confirms it (kResultNotPaid when it does not, or when
    // there is no operator to ask); the phone's time-out stays a time-out and a cancel or
    // decline is the user's cancel.
    sendResult(status == 1 ? kResultNotPaid : status == 2 ? 2 : 5);
}

void TerminalEngine::handleLoopbackAnswer(const Record& record) {
    if (!pendingLoopback_) return violation("a loopback answer nobody asked for");
    const std::string* data = find(record, kLoopbackData);
    if (!data || *data != *pendingLoopback_)
        violation("a loopback answer \"" + (data ? printable(*data) : std::string("(none)")) + "\" to \"" +
                  printable(*pendingLoopback_) + "\"");
    // Cleared after a wrong answer too, so each loopback takes one answer and a further one counts
    // as unasked.
    pendingLoopback_.reset();
}

bool TerminalEngine::keyAmount(uint64_t amountInOere) {
    // The same reset as at a new connection, so a further amount can be keyed without waiting for
    // another phone.
    if (state_ == State::ResultSent || state_ == State::Ended) {
        state_ = State::WaitingForRequest;
        status_.reset();
        result_.reset();
    }
    // The amount the phone has been sent stands until the transaction ends; one keyed while
    // no phone has it yet is keyed again, as a cashier corrects the display before the card.
    if (state_ == State::WaitingForStatus) return false;
    // Keying 12500 and then 13000 before the phone's request came sends only 13000.
    amount_ = amountInOere;
    state_ = State::AmountKeyed;
    sendTransactionWhenReady();
    return true;
}

void TerminalEngine::sendTransactionWhenReady() {
    // Called both when a request turns out valid and when an amount is keyed; whichever comes last
    // passes this check.
    if (state_ != State::AmountKeyed || !connected_ || !requestValid_ || !amount_) return;
    // The terminal's own id: "Tovan Kaffebar" with connection id 0x0201 gives T513- and a running
    // number. It stands when the operator returns no id; the number advances either way.
    transactionId_ = config_.name.empty() ? "T" : std::string(1, config_.name[0]);
    transactionId_ += std::to_string(config_.connectionId) + "-" + std::to_string(nextTransaction_++);
    if (openTransaction) {
        std::string opened = openTransaction({config_.merchantId, config_.name, userId_, *amount_});
        if (!opened.empty()) transactionId_ = std::move(opened);
    }
    // Set before sending, so a status that comes back while the chunks are still going out is not
    // taken as too early.
    state_ = State::WaitingForStatus;
    send(kTransaction, {{kTransactionId, transactionId_},
                        {kMerchantId, config_.merchantId},
                        {kTerminalSessionId, "S" + std::to_string(config_.connectionId)},
                        {kAmount, std::to_string(*amount_)},
                        {kCurrency, "NOK"},
                        {kType, "0"}});
}

void TerminalEngine::cancelTransaction() {
    // An amount the phone has not been sent is not cancelled here; it stays keyed.
    if (state_ != State::WaitingForStatus) return;
    // The operator paid the payment before the cashier gave up on it: the money is taken, so
    // the counter answers paid (as the operator's record says) instead of cancelling.
    if (operatorPaidOrEnd("ECR_CANCEL")) return finish(1);
    // By now operatorPaidOrEnd has ended the operator's payment, so only the phone is left to be
    // told.
    send(kCancel, {{kTransactionId, transactionId_}});
    state_ = State::Ended;
    if (hangUp_) hangUp_();
}

void TerminalEngine::sendLoopback(const std::string& data) {
    // Set before sending, so an immediate answer finds it. A new loopback replaces one still
    // unanswered.
    pendingLoopback_ = data;
    send(kLoopback, {{kLoopbackData, data}});
}

void TerminalEngine::sendResult(int64_t result) {
    // Needs the phone's status, which also chooses the word for the operator: 2 gives
    // TOVAN_TIMEOUT, 5 gives USER_CANCEL, and 1 or 7 gives ECR_CANCEL. After status 1 the result
    // kResultNotPaid becomes 1 if the operator has the payment paid.
    if (state_ != State::WaitingForStatus || !status_) return;
    // Whatever is not paid ends the operator's payment, in the same step that finds it unpaid;
    // what the operator has paid is paid, whatever the phone says late.
    if (result != 1 && operatorPaidOrEnd(*status_ == 2 ? "TOVAN_TIMEOUT" : *status_ == 5 ? "USER_CANCEL" : "ECR_CANCEL"))
        result = 1;
    finish(result);
}

void TerminalEngine::finish(int64_t result) {
    result_ = result;
    send(kResult, {{kStatusField, std::to_string(result)}});
    // Set before hanging up: if that leads straight to phoneDisconnected, the transaction must no
    // longer look unanswered, or the operator would be asked to end it.
    state_ = State::ResultSent;
    if (hangUp_) hangUp_();
}

void TerminalEngine::send(uint8_t tag, std::vector<Field> fields) {
    // Fields go out in rising tag order whatever order the caller lists them in; the transaction's
    // id, listed first, is sent last as C8.
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
    Record record;
    record.tag = tag;
    record.fields = fields;
    // Recorded even when no phone is there to receive it.
    messages_.push_back(record);
    if (!send_) return;

    plat::Bytes body;
    for (const Field& field : fields) {
        body.push_back(field.tag);
        writeLength(body, field.value.size());
        body.insert(body.end(), field.value.begin(), field.value.end());
    }
    // Result 1 has the body CA 01 31 and the payload E3 03 CA 01 31. With the type and four length
    // bytes the frame is 10 bytes, and with its size byte 0A it leaves as a single header chunk of
    // 11.
    plat::Bytes frame{0};  // type 0, then the payload length
    plat::Bytes payload{tag};
    writeLength(payload, body.size());
    payload.insert(payload.end(), body.begin(), body.end());
    const uint32_t n = static_cast<uint32_t>(payload.size());
    frame.insert(frame.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                               static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    frame.insert(frame.end(), payload.begin(), payload.end());

    // A frame of 300 bytes becomes pieces of 255 and 45. With their size bytes they are 256 and 46
    // bytes, sent as 13 and 3 chunks; the first chunk of each piece goes to the header side, the
    // rest to the data side.
    for (size_t at = 0; at < frame.size(); at += kPiece) {
        const size_t size = std::min(kPiece, frame.size() - at);
        plat::Bytes piece{static_cast<uint8_t>(size)};
        piece.insert(piece.end(), frame.begin() + static_cast<long>(at), frame.begin() + static_cast<long>(at + size));
        for (size_t cut = 0; cut < piece.size(); cut += kAirChunk) {
            const size_t end = std::min(piece.size(), cut + kAirChunk);
            send_(cut == 0, plat::Bytes(piece.begin() + static_cast<long>(cut), piece.begin() + static_cast<long>(end)));
        }
    }
}

// Only records; whether the message is dropped or handled further is up to the caller.
void TerminalEngine::violation(std::string text) { violations_.push_back(std::move(text)); }

}  // namespace tovan::service
