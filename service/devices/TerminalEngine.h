#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Types.h"

namespace tovan::service {

// The card terminal's side of the phone protocol: it frames and unframes its own chunks,
// reads and writes its own TLV objects and checks everything the phone sends. It shares no
// code with the application, so each checks the other.
//
// The terminal's road: it waits for the phone's request (E0); the cashier keys an amount,
// before or after the phone comes; with both it sends the transaction (E1) and waits for the
// phone's status (E2); it answers with its result (E3) and ends the link. Every message both
// ways is recorded, and every rule the phone breaks is a violation:
//   E0 first; its C0 the configured application id; C1 present; CD "1.0.4";
//   a status only after E1, and only 1, 2, 5 or 7; a loopback answer carrying what was asked.
// Main thread only.
class TerminalEngine {
public:
    enum class State { WaitingForRequest, AmountKeyed, WaitingForStatus, ResultSent, Ended };

    struct Config {
        std::string name;
        std::string merchantId;         // advertised and sent in E1; at most 8 bytes travel
        uint16_t connectionId = 0;
        uint16_t providerBitmask = 0;
        int8_t txPower = -59;
        std::string applicationId;      // what the phone must send as C0
    };

    struct Field {
        uint8_t tag = 0;
        std::string value;
    };
    // One message as it crossed the link, decoded by the terminal.
    struct Record {
        bool fromPhone = false;
        uint8_t tag = 0;
        std::vector<Field> fields;
        bool readable = true;
        std::string text() const;  // "phone -> terminal E0 TransactionRequest appId=\"...\" ..."
    };

    // The terminal's link to a phone: chunks it writes (header chunks or data chunks), and
    // ending the connection.
    using ChunkSink = std::function<void(bool header, const plat::Bytes& chunk)>;
    using HangUp = std::function<void()>;

    explicit TerminalEngine(Config config);

    const Config& config() const { return config_; }
    // Expires when the engine is gone, so a link that outlives it can tell.
    std::weak_ptr<void> lifeToken() const { return life_; }
    // The advertisement's manufacturer data: "TK", variant 1, version 1, the merchant id,
    // providers, connection id, txPower last.
    plat::Bytes manufacturerData() const;

    // --- the link
    void phoneConnected(ChunkSink send, HangUp hangUp);
    void receiveChunk(bool header, const plat::Bytes& chunk);
    void phoneDisconnected();
    bool phonePresent() const { return connected_; }

    // --- the cashier
    // Keys the amount of the next transaction, in place of one keyed before that no phone has
    // yet; false (nothing changes) while a transaction sent to the phone waits for its status.
    bool keyAmount(uint64_t amountInOere);
    // Asks the phone to cancel the transaction in progress (E4).
    void cancelTransaction();
    // Asks the phone to echo data (ED).
    void sendLoopback(const std::string& data);
    // Answers a status that the terminal held back (answerStatusAtOnce off); a result other
    // than 1 for a payment the operator has paid is answered 1.
    void sendResult(int64_t result);
    // On by default: a valid status is answered with E3 and the link ended at once.
    bool answerStatusAtOnce = true;

    // --- the terminal's link to the operator, as hooks so that the engine knows nothing of
    // the operator's world. Without them the terminal numbers its transactions itself and
    // answers the phone's acceptance as not paid: nobody confirmed the payment.
    struct Opening {
        std::string merchantId;  // the terminal's, as advertised
        std::string terminal;    // the terminal's name
        std::string userId;      // the alias the phone sent in E0 (C1)
        uint64_t amountInOere = 0;
    };
    // Opens the transaction with the operator before E1 goes out; its id travels in E1. An
    // empty answer (the operator refused it) leaves the terminal's own id.
    std::function<std::string(const Opening&)> openTransaction;
    // Asked whenever the transaction ends after E1 without the operator's confirmed payment at
    // the counter: the cashier cancelled it ("ECR_CANCEL"), the link to the phone went down
    // before the result ("ECR_CANCEL"), the phone timed it out ("TOVAN_TIMEOUT"), cancelled it
    // ("USER_CANCEL"), declined it ("ECR_CANCEL"), or accepted it ("ECR_CANCEL" unless paid).
    // The operator ends its payment with that word unless it has paid it, in one step, so that
    // a phone's approve arriving at the same moment either pays before the end or finds the
    // payment ended; the answer is whether the payment is paid (none: no operator to ask).
    // Paid: nothing is ended and the terminal answers result 1 (when the link is up); otherwise
    // an acceptance is answered kResultNotPaid, and the rest as the phone or cashier ended it.
    std::function<std::optional<bool>(const std::string& transactionId, const std::string& word)> endUnlessPaid;

    // The result of an acceptance the operator did not confirm: a technical error.
    static constexpr int64_t kResultNotPaid = 6;

    State state() const { return state_; }
    // The state as the cashier would read it: what the terminal waits for, or what it has done.
    std::string stateText() const;
    const std::vector<Record>& messages() const { return messages_; }
    const std::vector<std::string>& violations() const { return violations_; }
    std::optional<uint64_t> keyedAmount() const { return amount_; }
    std::optional<int64_t> statusReceived() const { return status_; }
    std::optional<int64_t> resultSent() const { return result_; }
    const std::string& transactionId() const { return transactionId_; }

    // Largest payload the terminal accepts from a phone.
    static constexpr uint32_t kMaxPayload = 0xFFFFFF;

private:
    void handlePayload(const plat::Bytes& payload);
    void handleRequest(const Record& record);
    void handleStatus(const Record& record);
    void handleLoopbackAnswer(const Record& record);
    void sendTransactionWhenReady();
    // Ends the operator's payment with the word unless it is paid; whether it is paid.
    bool operatorPaidOrEnd(const char* word);
    // Sends the result and ends the link.
    void finish(int64_t result);
    void send(uint8_t tag, std::vector<Field> fields);
    void violation(std::string text);
    static const std::string* find(const Record& record, uint8_t tag);

    Config config_;
    std::shared_ptr<char> life_ = std::make_shared<char>(0);
    State state_ = State::WaitingForRequest;
    bool connected_ = false;
    bool requestSeen_ = false;  // any message from this phone yet
    bool requestValid_ = false;
    ChunkSink send_;
    HangUp hangUp_;
    std::optional<uint64_t> amount_;
    std::optional<int64_t> status_;
    std::optional<int64_t> result_;
    std::optional<std::string> pendingLoopback_;
    std::string transactionId_;
    std::string userId_;  // from the phone's E0
    uint64_t nextTransaction_ = 1;
    std::vector<Record> messages_;
    std::vector<std::string> violations_;

    // The phone's message being reassembled.
    plat::Bytes inbox_;
    bool receiving_ = false;
    uint8_t inboxType_ = 0;
    uint32_t inboxLength_ = 0;
};

}  // namespace tovan::service
