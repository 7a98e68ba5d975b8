/*
 * Plays the phone against a simulated payment terminal and checks what the terminal sends, which
 * state it reports, what it tells the operator and which mistakes of the phone it records. Objects
 * go out through the serializer and chunker into the engine, and the chunks it sends back are
 * assembled and deserialized into a list the tests inspect. A normal run is a connection, the
 * phone's request and a keyed amount, the last two in either order, then the transaction, the
 * phone's status and the terminal's result. The tables at the end run each case on an engine of
 * its own, so that nothing recorded in one case shows up in the next.
 */
#include "service/devices/TerminalEngine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instore/terminal/TKBerTlvSerializer.h"
#include "instore/terminal/TKMessageAssembler.h"
#include "instore/terminal/TKMessageChunker.h"
#include "instore/terminal/TKTerminalAdvertisementDataParser.h"
#include "service/devices/SimulatedTerminals.h"
#include "tests/support/TovanTest.h"

namespace tovan::service {
namespace {

// The terminal engine driven by the app's own framing and TLV writer, and read back by the
// app's reader: the two sides are written apart, so each checks the other.
class TerminalEngineTest : public test::TovanTest {
public:
    void SetUp() override {
        TovanTest::SetUp();
        engine = SimulatedTerminals::shared().find("tovan kaffebar");
        ASSERT_NE(engine, nullptr);
        attach(*engine);
    }
    // Connects a phone to the given terminal and makes it the one all helpers talk to. Tests call
    // it again for a new phone, so everything gathered from the previous connection is dropped
    // first, including a message only partly assembled. The reset comes before phoneConnected so
    // that it cannot wipe out anything sent while connecting.
    void attach(TerminalEngine& terminal) {
        engine = &terminal;
        received.clear();
        hungUp = false;
        fromTerminal = TKMessageAssembler();
        engine->phoneConnected(
            [this](bool header, const plat::Bytes& chunk) {
                // The assembler yields a message only once its last chunk is in, so the size of
                // the received list counts whole messages and not chunks.
                if (auto message = fromTerminal.addChunk(TKChunk(header ? TKChunk::kHeader : TKChunk::kData, chunk)))
                    received.push_back(serializer.deserializeData(message->payload));
            },
            [this] { hungUp = true; });
    }
    void phoneSends(const TKSerializable& object) { phoneSendsPayload(*serializer.serializeSerializable(object)); }
    // Takes raw bytes so that a test can frame a payload the serializer would not produce. The
    // chunks go to the engine in order and synchronously, so its reaction can be checked as soon
    // as this returns.
    void phoneSendsPayload(const plat::Bytes& payload) {
        for (const auto& chunk : TKMessageChunker().chunkMessage(TKMessage(0, payload)))
            engine->receiveChunk(chunk.type == TKChunk::kHeader, chunk.data);
    }
    // Matches a part of the text, so that a case needs to name only the words that tell its
    // violation from the others.
    bool violated(const std::string& part) const {
        for (const auto& text : engine->violations())
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    // Not owned. The table tests point it at an engine local to the loop and set it back to null
    // before that engine is destroyed.
    TerminalEngine* engine = nullptr;
    TKBerTlvSerializer serializer;
    TKMessageAssembler fromTerminal;
    std::vector<std::shared_ptr<TKSerializable>> received;
    bool hungUp = false;
};

TEST_F(TerminalEngineTest, AdvertisesWhatTheAppsParserReads) {
    const auto advertised = TKTerminalAdvertisementDataParser::parseData(engine->manufacturerData());
    ASSERT_TRUE(advertised);
    EXPECT_EQ(advertised->merchantId, "K201");
    EXPECT_EQ(advertised->bleConnectionId, 0x0201u);
    EXPECT_EQ(advertised->supportedPaymentProvidersBitmask, 3u);
    EXPECT_EQ(advertised->txPower, -59);
}

TEST_F(TerminalEngineTest, ServesAValidPhoneAndAnswersItsStatus) {
    // Stands in for an operator that has the transaction paid. Without a yes from here the phone's
    // acceptance would be answered with kResultNotPaid instead of 1.
    engine->endUnlessPaid = [](const std::string&, const std::string&) { return std::optional<bool>(true); };
    phoneSends(TKTransactionRequest("tovan-no-1", "alias-7", {}));
    EXPECT_EQ(engine->state(), TerminalEngine::State::WaitingForRequest);
    EXPECT_TRUE(received.empty()) << "no amount keyed yet";
    // The transaction needs both a valid request and an amount. Here the amount comes last and
    // sets it off; in the next test the request does.
    engine->keyAmount(8900);
    ASSERT_EQ(received.size(), 1u);
    auto transaction = std::dynamic_pointer_cast<TKTransaction>(received[0]);
    ASSERT_TRUE(transaction);
    EXPECT_EQ(transaction->amountInCents, 8900u);
    EXPECT_EQ(transaction->transactionId, engine->transactionId());
    phoneSends(TKTransactionStatusReportRequest(1));
    ASSERT_EQ(received.size(), 2u);
    auto result = std::dynamic_pointer_cast<TKTransactionTerminalResultResponse>(received[1]);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->terminalResult, 1);
    EXPECT_TRUE(hungUp);
    EXPECT_TRUE(engine->violations().empty());
    // The log starts with the phone's request, so its first entry carries the application id.
    EXPECT_NE(engine->messages()[0].text().find("appId=\"tovan-no-1\""), std::string::npos);
}

// The cashier keys again: an amount no phone has yet is replaced, and the phone gets the last
// one; once the transaction went to the phone its amount stands until it ends, and the next
// transaction takes a new one.
TEST_F(TerminalEngineTest, AnAmountKeyedAgainReplacesOnlyOneNoPhoneHasYet) {
    // SetUp has already connected a phone; it has to go so that the amounts are keyed with nobody
    // there to receive them.
    engine->phoneDisconnected();
    // Amounts are in hundredths of a krone: 1500 is 15 kr and 3000 is 30 kr.
    EXPECT_TRUE(engine->keyAmount(1500));
    EXPECT_TRUE(engine->keyAmount(3000)) << "no phone has the 15 kr yet";
    EXPECT_EQ(engine->keyedAmount(), 3000u);
    attach(*engine);
    // The amount outlived the wait for a phone, so this request alone brings out the transaction,
    // with no further keying.
    phoneSends(TKTransactionRequest("tovan-no-1", "alias-7", {}));
    ASSERT_EQ(received.size(), 1u);
    auto transaction = std::dynamic_pointer_cast<TKTransaction>(received[0]);
    ASSERT_TRUE(transaction);
    EXPECT_EQ(transaction->amountInCents, 3000u) << "the amount keyed last";

    EXPECT_FALSE(engine->keyAmount(1600)) << "the phone has the 30 kr";
    EXPECT_EQ(engine->keyedAmount(), 3000u);
    EXPECT_EQ(engine->state(), TerminalEngine::State::WaitingForStatus);
    EXPECT_EQ(received.size(), 1u) << "nothing more went to the phone";

    // Cancelling frees the terminal for a new amount while the phone is still connected, and it is
    // not held against the phone as a violation.
    engine->cancelTransaction();
    EXPECT_TRUE(engine->keyAmount(1600)) << "the cancelled transaction ended";
    EXPECT_EQ(engine->keyedAmount(), 1600u);
    EXPECT_TRUE(engine->violations().empty());
}

// What `terminal show` prints: the state says what the terminal really waits for, also once
// the phone's request is in and only the amount is missing.
TEST_F(TerminalEngineTest, ItsStateSaysWhatItWaitsFor) {
    const auto seen = [this] { return engine->stateText(); };
    EXPECT_EQ(seen(), "waiting for the phone's request");
    phoneSends(TKTransactionRequest("tovan-no-1", "alias-7", {}));
    EXPECT_EQ(seen(), "waiting for the amount (the phone's request came)");
    engine->phoneDisconnected();
    EXPECT_EQ(seen(), "waiting for the phone's request") << "the request left with its phone";
    // Keyed with no phone connected: the amount waits in the terminal, whereas the request above
    // was lost with its phone.
    engine->keyAmount(8900);
    EXPECT_EQ(seen(), "amount keyed, waiting for the phone's request");
    attach(*engine);
    // A request with the wrong application id does not use up the amount; the terminal keeps it
    // and goes on waiting for a valid one.
    phoneSends(TKTransactionRequest("someone-else", "alias-7", {}));
    EXPECT_EQ(seen(), "amount keyed, waiting for a valid request from the phone");
    // Connects again without a disconnect in between. The new connection starts clean, so the
    // refused request does not stand in the way of the valid one.
    attach(*engine);
    phoneSends(TKTransactionRequest("tovan-no-1", "alias-7", {}));
    EXPECT_EQ(seen(), "waiting for the phone's status");
    phoneSends(TKTransactionStatusReportRequest(5));
    EXPECT_EQ(seen(), "result sent");
}

// Whatever ends a transaction unpaid after E1 is told to the operator with its word, and an
// acceptance nobody confirmed (no operator to ask, or one that has it unpaid) is not paid; what
// the operator paid already is never ended.
TEST_F(TerminalEngineTest, TellsTheOperatorOfEveryUnpaidEnd) {
    // One way for a transaction to end. operatorSays is true for paid, false for unpaid and empty
    // when there is no operator to answer; an empty result means the terminal sent none; an empty
    // word means the operator must not be told of an end.
    struct Case {
        const char* name;
        std::function<void(TerminalEngineTest&)> end;
        std::optional<bool> operatorSays;
        std::optional<int64_t> result;
        const char* word;
    };
    // Builds the step that sends a status. The value is captured by copy because the step runs
    // long after this call has returned.
    const auto status = [](int64_t value) {
        return [value](TerminalEngineTest& t) { t.phoneSends(TKTransactionStatusReportRequest(value)); };
    };
    // Status 2 is answered with 2 and status 5 with 5, but a decline, 7, is answered with 5 and
    // told as ECR_CANCEL. Status 1 is answered with 1 only when the operator says paid. The three
    // rows where the operator paid first expect 1 whatever ended the transaction.
    const Case cases[] = {
        {"the cashier cancels", [](TerminalEngineTest& t) { t.engine->cancelTransaction(); }, false, std::nullopt,
         "ECR_CANCEL"},
        {"the link drops", [](TerminalEngineTest& t) { t.engine->phoneDisconnected(); }, false, std::nullopt, "ECR_CANCEL"},
        {"the phone times out", status(2), false, 2, "TOVAN_TIMEOUT"},
        {"the phone cancels", status(5), std::nullopt, 5, "USER_CANCEL"},
        {"the phone declines", status(7), false, 5, "ECR_CANCEL"},
        // The operator paid before the counter gave up: the money is taken, nothing is ended,
        // and the terminal answers paid while the link is up.
        {"the cashier cancels after the operator paid", [](TerminalEngineTest& t) { t.engine->cancelTransaction(); },
         true, 1, ""},
        {"the link drops after the operator paid", [](TerminalEngineTest& t) { t.engine->phoneDisconnected(); }, true, 1,
         ""},
        {"the phone times out after the operator paid", status(2), true, 1, ""},
        {"accepted, the operator has it unpaid", status(1), false, TerminalEngine::kResultNotPaid, "ECR_CANCEL"},
        {"accepted, no operator to ask", status(1), std::nullopt, TerminalEngine::kResultNotPaid, "ECR_CANCEL"},
        {"accepted and paid", status(1), true, 1, ""},
    };
    // A copy, taken before the loop points the engine elsewhere and then clears it.
    const TerminalEngine::Config kaffebar = engine->config();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalEngine fresh(kaffebar);
        std::vector<std::string> told;
        // The operator's one step: it ends what it has not paid, and says whether it paid.
        fresh.endUnlessPaid = [&c, &told](const std::string& id, const std::string& word) {
            // An empty optional also compares unequal to true, so an end with no operator answer
            // is noted as well: the row where the phone cancels expects USER_CANCEL although
            // operatorSays is empty.
            if (c.operatorSays != true) told.push_back(id + " " + word);
            return c.operatorSays;
        };
        // This also redirects the fixture's engine to the fresh one, which is what the case's step
        // and the checks below act on.
        attach(fresh);
        phoneSends(TKTransactionRequest("tovan-no-1", "alias-7", {}));
        engine->keyAmount(8900);
        c.end(*this);
        EXPECT_EQ(engine->resultSent(), c.result);
        const std::vector<std::string> expected =
            *c.word ? std::vector<std::string>{engine->transactionId() + " " + c.word} : std::vector<std::string>{};
        EXPECT_EQ(told, expected);
        // The link going down after the end must not report the same transaction a second time,
        // whether it was told before or was paid and never told.
        engine->phoneDisconnected();
        EXPECT_EQ(told.size(), expected.size()) << "told once";
        engine = nullptr;
    }
}

TEST_F(TerminalEngineTest, RecordsWhatThePhoneGetsWrong) {
    struct Case {
        const char* name;
        std::function<void(TerminalEngineTest&)> run;
        const char* violation;
    };
    const Case cases[] = {
        {"wrong application id",
         [](TerminalEngineTest& t) { t.phoneSends(TKTransactionRequest("someone-else", "u", {})); },
         "application id \"someone-else\""},
        {"no user id", [](TerminalEngineTest& t) { t.phoneSends(TKTransactionRequest("tovan-no-1", std::nullopt, {})); },
         "no user id"},
        {"status before E1",
         [](TerminalEngineTest& t) {
             t.phoneSends(TKTransactionRequest("tovan-no-1", "u", {}));
             // No amount has been keyed, so no transaction has gone out yet and even a valid
             // status comes too early.
             t.phoneSends(TKTransactionStatusReportRequest(1));
         },
         "a status before the transaction"},
        {"status other than 1, 2, 5, 7",
         [](TerminalEngineTest& t) {
             t.phoneSends(TKTransactionRequest("tovan-no-1", "u", {}));
             // The amount sends the transaction out first, so that the value 3 is the only thing
             // wrong with the status.
             t.engine->keyAmount(100);
             t.phoneSends(TKTransactionStatusReportRequest(3));
         },
         "other than 1, 2, 5 or 7"},
        {"status first", [](TerminalEngineTest& t) { t.phoneSends(TKTransactionStatusReportRequest(1)); },
         "the first message was E2"},
        {"wrong loopback answer",
         [](TerminalEngineTest& t) {
             t.phoneSends(TKTransactionRequest("tovan-no-1", "u", {}));
             t.engine->sendLoopback("abc");
             t.phoneSends(TKLoopbackResponse("abd"));
         },
         "loopback answer \"abd\" to \"abc\""},
        {"unreadable payload", [](TerminalEngineTest& t) { t.phoneSendsPayload({0xE0, 0x05, 0xC0}); }, "unreadable"},
        {"oversized announcement",
         [](TerminalEngineTest& t) { t.engine->receiveChunk(true, {0x13, 0, 0x7F, 0, 0, 0}); }, "announced"},
        {"more than announced",
         [](TerminalEngineTest& t) {
             // The chunks are handed over directly because a message framed by the app's chunker
             // would not disagree with its own header.
             t.engine->receiveChunk(true, {0x13, 0, 0, 0, 0, 1});
             t.engine->receiveChunk(false, {1, 2});
         },
         "more bytes than"},
    };
    const TerminalEngine::Config kaffebar = engine->config();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalEngine fresh(kaffebar);
        attach(fresh);
        c.run(*this);
        // On a mismatch the first recorded violation is printed, or none, which tells a wrong
        // wording from a mistake that went unnoticed.
        EXPECT_TRUE(violated(c.violation)) << (engine->violations().empty() ? "none" : engine->violations().front());
        engine = nullptr;
    }
}

}  // namespace
}  // namespace tovan::service
