/*
 * Checks the binary form of the messages exchanged with a terminal, in both directions. A message
 * is an outer tag (E0 and up) with a length, holding child fields (C0 and up) whose values are
 * text, numbers included. The tests compare written bytes with hex literals, read hand-made bytes
 * back into typed messages, and cover the limits of lengths, integers, text and client data.
 * Refusal has one shape on each side: the writer gives no bytes and the reader gives no object.
 * One test goes a step further and cuts the bytes into chunks for the air.
 */
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "instore/terminal/TKBerTlvSerializer.h"
#include "instore/terminal/TKMessageChunker.h"

namespace tovan {
namespace {

// Reads two hex digits at a time and skips spaces. A single digit left at the end is dropped, and
// text that does not start with a hex digit makes std::stoi throw, so a mistyped literal may fail
// loudly or go unnoticed.
plat::Bytes hexBytes(const std::string& text) {
    plat::Bytes out;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Gives null both when the payload is refused and when it decodes to another class, so an
// ASSERT_TRUE on the result checks the message type as well.
template <class T>
std::shared_ptr<T> decodeAs(const TKBerTlvSerializer& serializer, const plat::Bytes& bytes) {
    return std::dynamic_pointer_cast<T>(serializer.deserializeData(bytes));
}

TEST(TKBerTlvSerializerTest, WorkedExamplesByteForByteAndOnTheAir) {
    const TKBerTlvSerializer serializer;
    const auto status = serializer.serializeSerializable(TKTransactionStatusReportRequest(1));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, hexBytes("E2 03 CA 01 31"));
    const auto statusChunks = TKMessageChunker().chunkMessage(TKMessage(0, *status));
    // The first byte counts what follows it: 0A is 10 of the 11 bytes. The last header byte, 05,
    // is the length of the payload alone.
    ASSERT_EQ(statusChunks.size(), 1u);
    EXPECT_EQ(statusChunks[0].data, hexBytes("0A 00 00 00 00 05 E2 03 CA 01 31"));

    // Made without client data, as the in-store side makes it: C9 goes out empty, CD always.
    const auto request = serializer.serializeSerializable(TKTransactionRequest("1", "123", {}));
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, hexBytes("E0 11 C0 01 31 C1 03 31 32 33 C9 00 CD 05 31 2E 30 2E 34"));
    const auto chunks = TKMessageChunker().chunkMessage(TKMessage(0, *request));
    // The payload is 0x13 = 19 bytes and the header adds 6, giving 25 in all. The first chunk
    // takes 20 of them and the second the remaining 5, without a header of its own.
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].data, hexBytes("18 00 00 00 00 13 E0 11 C0 01 31 C1 03 31 32 33 C9 00 CD 05"));
    EXPECT_EQ(chunks[1].data, hexBytes("31 2E 30 2E 34"));

    auto back = decodeAs<TKTransactionRequest>(serializer, *request);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->appId, "1");
    EXPECT_EQ(back->userId, "123");
    EXPECT_TRUE(back->clientData.empty());
}

TEST(TKBerTlvSerializerTest, LongValuesUseTheShortestLengthForm) {
    const TKBerTlvSerializer serializer;
    struct Case {
        size_t size;
        plat::Bytes lengthBytes;
    };
    // The sizes sit on both sides of each change of form. Up to 127 the length is one plain byte;
    // from 128 a first byte of 0x80 plus a count announces the length bytes. 70000 is 0x011170,
    // hence 83 01 11 70.
    for (const Case& c : {Case{127, {0x7F}}, Case{128, {0x81, 0x80}}, Case{255, {0x81, 0xFF}}, Case{256, {0x82, 0x01, 0x00}},
                          Case{70000, {0x83, 0x01, 0x11, 0x70}}}) {
        SCOPED_TRACE(c.size);
        const auto bytes = serializer.serializeSerializable(TKLoopbackResponse(std::string(c.size, 'x')));
        ASSERT_TRUE(bytes);
        EXPECT_EQ((*bytes)[0], 0xEE);
        // The outer length comes first; the child's tag follows it.
        const size_t outer = c.size + 1 + c.lengthBytes.size();
        // The outer length can need a longer form than the child's. For 127 characters the child
        // takes 1 + 1 + 127 = 129 bytes, so the outer length is written in two bytes and the
        // child's tag sits at index 3.
        const size_t outerLengthBytes = outer < 128 ? 1 : outer < 256 ? 2 : outer < 65536 ? 3 : 4;
        const size_t child = 1 + outerLengthBytes;
        EXPECT_EQ((*bytes)[child], 0xCE);
        EXPECT_TRUE(std::equal(c.lengthBytes.begin(), c.lengthBytes.end(), bytes->begin() + child + 1));
        auto back = decodeAs<TKLoopbackResponse>(serializer, *bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->loopbackData->size(), c.size);
    }
    // Beyond three length bytes nothing is written.
    EXPECT_FALSE(serializer.serializeSerializable(TKLoopbackResponse(std::string((1u << 24), 'x'))));
}

TEST(TKBerTlvSerializerTest, DecodesEveryMessageOfTheTable) {
    const TKBerTlvSerializer serializer;
    // E1 with its fields out of order and an unknown child, which is skipped.
    auto transaction = decodeAs<TKTransaction>(
        serializer, hexBytes("E1 1B C5 04 31 35 30 30 C8 02 54 31 CF 01 00 C3 04 4B 32 30 31 C6 03 4E 4F 4B C7 01 33"));
    ASSERT_TRUE(transaction);
    EXPECT_EQ(transaction->amountInCents, 1500u);
    EXPECT_EQ(transaction->transactionId, "T1");
    EXPECT_EQ(transaction->merchantId, "K201");
    EXPECT_EQ(transaction->currencyISOCode, "NOK");
    EXPECT_EQ(transaction->type, 3);
    // No field for it was sent, and that stays distinct from an empty text.
    EXPECT_FALSE(transaction->terminalSessionId);

    auto result = decodeAs<TKTransactionTerminalResultResponse>(serializer, hexBytes("E3 03 CA 01 31"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->terminalResult, 1);
    // CB is not the field the result is read from. With CA absent the number stays 0, so a reader
    // of this message cannot tell a missing result from a 0 that was sent.
    auto onlyCB = decodeAs<TKTransactionTerminalResultResponse>(serializer, hexBytes("E3 03 CB 01 31"));
    ASSERT_TRUE(onlyCB);
    EXPECT_EQ(onlyCB->terminalResult, 0);

    auto cancel = decodeAs<TKCancelTransactionRequest>(serializer, hexBytes("E4 04 C8 02 54 31"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->transactionId, "T1");
    auto disconnection = decodeAs<TKDisconnectionEvent>(serializer, hexBytes("E5 03 CC 01 34"));
    ASSERT_TRUE(disconnection);
    EXPECT_EQ(disconnection->disconnectReason, 4);
    auto loopback = decodeAs<TKLoopbackRequest>(serializer, hexBytes("ED 05 CE 03 61 62 63"));
    ASSERT_TRUE(loopback);
    EXPECT_EQ(loopback->loopbackData, "abc");
    // Two outer tags lead to the same class when reading; writing uses EE.
    for (const char* tag : {"E7", "EE"}) {
        auto answer = decodeAs<TKLoopbackResponse>(serializer, hexBytes(std::string(tag) + " 05 CE 03 61 62 63"));
        ASSERT_TRUE(answer) << tag;
        EXPECT_EQ(answer->loopbackData, "abc");
    }
    // A loopback answer to a request without data carries no data either.
    EXPECT_EQ(*serializer.serializeSerializable(TKLoopbackResponse(std::nullopt)), hexBytes("EE 00"));
    auto status = decodeAs<TKTransactionStatusReportRequest>(serializer, hexBytes("E2 03 CA 01 37"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 7);
    // A repeated field: the later one counts.
    auto repeated = decodeAs<TKCancelTransactionRequest>(serializer, hexBytes("E4 08 C8 02 54 31 C8 02 54 32"));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->transactionId, "T2");
}

// Integer fields read as far as their digits go, but a sign or a number beyond what the field
// holds makes the whole message unreadable; and the writer never puts out what it could not read.
TEST(TKBerTlvSerializerTest, IntegerFieldsReadLenientlyButNeverWithASignOrOutOfRange) {
    const TKBerTlvSerializer serializer;
    struct Case {
        uint8_t message;
        uint8_t field;
        std::string text;
        std::optional<uint64_t> value;  // none: the message is refused
    };
    // amountInCents is unsigned and holds up to 2^64 - 1, while type is signed and stops at 2^63 -
    // 1. The pairs of long numbers are the last value that fits and the first that does not.
    const Case cases[] = {
        {0xE1, 0xC5, "1500", 1500},
        {0xE1, 0xC5, "12ab", 12},
        {0xE1, 0xC5, "abc", 0},
        {0xE1, 0xC5, "", 0},
        {0xE1, 0xC5, "  42", 42},
        {0xE1, 0xC5, "18446744073709551615", UINT64_MAX},
        {0xE1, 0xC5, "-100", std::nullopt},
        {0xE1, 0xC5, " -1", std::nullopt},
        {0xE1, 0xC5, "+7", std::nullopt},
        {0xE1, 0xC5, "18446744073709551616", std::nullopt},
        {0xE1, 0xC7, "3", 3},
        {0xE1, 0xC7, "9223372036854775807", INT64_MAX},
        {0xE1, 0xC7, "-1", std::nullopt},
        {0xE1, 0xC7, "9223372036854775808", std::nullopt},
        {0xE2, 0xCA, "-1", std::nullopt},
        {0xE3, 0xCA, "-6", std::nullopt},
        {0xE3, 0xCA, "99999999999999999999", std::nullopt},
        {0xE5, 0xCC, "-2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + " " + c.text);
        // The outer length is the text plus 2, for the field's own tag and length. One length byte
        // is enough because the longest text here has 20 digits.
        const std::string head{static_cast<char>(c.message), static_cast<char>(2 + c.text.size()), static_cast<char>(c.field),
                               static_cast<char>(c.text.size())};
        const auto object = serializer.deserializeData(plat::toBytes(head + c.text));
        ASSERT_EQ(object != nullptr, c.value.has_value());
        if (!object) continue;
        // The branches below cover E1, E2 and E3. The E5 case is refused and has left the loop by
        // now; an accepted one would need its own branch, or read would stay 0.
        uint64_t read = 0;
        if (auto* transaction = dynamic_cast<TKTransaction*>(object.get()))
            read = c.field == 0xC5 ? transaction->amountInCents : static_cast<uint64_t>(transaction->type);
        if (auto* status = dynamic_cast<TKTransactionStatusReportRequest*>(object.get())) read = static_cast<uint64_t>(status->status);
        if (auto* result = dynamic_cast<TKTransactionTerminalResultResponse*>(object.get()))
            read = static_cast<uint64_t>(result->terminalResult);
        EXPECT_EQ(read, *c.value);
        // What was read writes back as the same number.
        const auto again = serializer.serializeSerializable(*object);
        ASSERT_TRUE(again);
        // The fields are compared, not the bytes, since those may differ: "12ab" is read as 12 and
        // goes out as "12".
        EXPECT_EQ(serializer.deserializeData(*again)->toDictionary(), object->toDictionary());
    }
    // Negative numbers are not written at all, in any message.
    EXPECT_FALSE(serializer.serializeSerializable(TKTransactionStatusReportRequest(-1)));
    // The -1 is the type; the amount is unsigned and cannot be negative.
    EXPECT_FALSE(serializer.serializeSerializable(TKTransaction("T1", -1, "K201", std::nullopt, 100, "NOK")));
    TKDisconnectionEvent disconnection;
    disconnection.disconnectReason = -3;
    EXPECT_FALSE(serializer.serializeSerializable(disconnection));
    // Both number fields at their upper limit, 19 and 20 digits long, must survive the round trip.
    const auto largest = serializer.serializeSerializable(TKTransaction("T1", INT64_MAX, "K201", std::nullopt, UINT64_MAX, "NOK"));
    ASSERT_TRUE(largest);
    auto back = decodeAs<TKTransaction>(serializer, *largest);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->amountInCents, UINT64_MAX);
    EXPECT_EQ(back->type, INT64_MAX);
}

TEST(TKBerTlvSerializerTest, ClientDataTextForm) {
    using Dict = TKDictionary;
    EXPECT_EQ(TKTransactionRequest::encodedStringFromDictionary({}), "");
    // The count of 8 keeps the embedded NULs. The literal is split because "\01" would be read as
    // one octal escape instead of a NUL followed by the digit 1.
    EXPECT_EQ(TKTransactionRequest::encodedStringFromDictionary({{"a", "1"}, {"b", "2"}}), std::string("a\0" "1\0b\0" "2\0", 8));
    struct Case {
        std::string text;
        Dict expected;
    };
    const Case cases[] = {
        {"", {}},
        {"no separator", {}},
        {std::string("a\0" "1\0", 4), {{"a", "1"}}},
        {std::string("a\0" "1\0b", 5), {{"a", "1"}}},              // an unpaired last piece is dropped
        {std::string("a\0" "1\0a\0" "2\0", 8), {{"a", "2"}}},      // a later key replaces an earlier one
        {std::string("a\0", 2), {{"a", ""}}},
    };
    // Seen as pieces between NULs, "a\0" gives "a" and an empty piece, which pair up to an empty
    // value. "a\0" "1\0" gives "a", "1" and an empty piece, and that last one has no partner and
    // is dropped.
    for (const Case& c : cases) EXPECT_EQ(TKTransactionRequest::dictionaryFromEncodedString(c.text), c.expected);

    const TKBerTlvSerializer serializer;
    const auto bytes = serializer.serializeSerializable(TKTransactionRequest("app", "u", {{"k", "v"}}));
    auto back = decodeAs<TKTransactionRequest>(serializer, *bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->clientData, (Dict{{"k", "v"}}));
    // A missing C9 gives empty client data.
    auto bare = decodeAs<TKTransactionRequest>(serializer, hexBytes("E0 03 C0 01 31"));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->clientData.empty());
    // An absent user id stays unset, unlike client data, which has no unset state and comes back
    // as an empty dictionary.
    EXPECT_FALSE(bare->userId);
}

TEST(TKBerTlvSerializerTest, TextOutsideAsciiNeverTravels) {
    const TKBerTlvSerializer serializer;
    const auto bytes = serializer.serializeSerializable(TKLoopbackResponse(std::string("bl\xC3\xA5")));
    // One character outside ASCII empties the whole value, "bl" included. The field itself still
    // goes out as CE 00, whereas a response without data writes no field at all.
    EXPECT_EQ(*bytes, hexBytes("EE 02 CE 00"));
    // On reading, such a value counts as absent, but the message around it is still accepted.
    auto received = decodeAs<TKLoopbackRequest>(serializer, hexBytes("ED 04 CE 02 C3 A5"));
    ASSERT_TRUE(received);
    EXPECT_FALSE(received->loopbackData);
}

// Payloads that are not one readable object give no message.
TEST(TKBerTlvSerializerTest, MalformedPayloadsGiveNothing) {
    const TKBerTlvSerializer serializer;
    const char* const cases[] = {
        "",                        // empty
        "E0",                      // no length
        "E2 05 CA 01 31",          // outer length runs past the end
        "E2 03 CA 01 31 00",       // trailing byte
        "E2 03 CA 05 31",          // child length runs past its parent
        "E2 80",                   // indefinite length
        "E2 84 00 00 00 03 CA 01 31",  // four length bytes
        "E2 81",                   // length bytes missing
        "FF 01 03 CA 01 31",       // multi-byte tag
        "E2 04 DF 01 01 31",       // multi-byte child tag
        "C0 01 31",                // primitive outer tag
        "E9 03 CA 01 31",          // not a message of the table
    };
    // Several cases are small changes to the valid E2 03 CA 01 31. A trailing byte is refused even
    // though a complete message stands before it, and a length of 3 spelled in four bytes is
    // refused for its form alone.
    for (const char* c : cases) EXPECT_FALSE(serializer.deserializeData(hexBytes(c))) << c;

    // A nested constructed child is not a field: it is skipped.
    auto nested = decodeAs<TKTransactionStatusReportRequest>(serializer, hexBytes("E2 08 E0 03 CA 01 35 CA 01 32"));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->status, 2);
}

TEST(TKBerTlvSerializerTest, TablesAnswerBothWays) {
    const TKBerTlvSerializer serializer;
    EXPECT_EQ(serializer.tagForClass("TKTransactionRequest"), "E0");
    EXPECT_EQ(serializer.tagForClass("TKLoopbackResponse"), "EE");
    // An unknown class answers with an empty string, while an unknown tag answers with null, so
    // callers test the two directions differently.
    EXPECT_EQ(serializer.tagForClass("NoSuchClass"), "");
    EXPECT_FALSE(serializer.classForTag("E6"));
    // The tables are not mirror images: E7 leads to TKLoopbackResponse, but that class leads back
    // to EE.
    ASSERT_TRUE(serializer.classForTag("E7"));
    EXPECT_STREQ(serializer.classForTag("E7")->className(), "TKLoopbackResponse");
}

}  // namespace
}  // namespace tovan
