#include "people/PeopleTransctionHistoryBMO.h"

#include <gtest/gtest.h>

#include "p2p/P2pTransactionInfo.h"
#include "people/P2pUser.h"
#include "platform/base/Device.h"
#include "service/routes/ListRoutes.h"
#include "tests/p2p/P2PFixture.h"
#include "ui/UtilsFormatting.h"

namespace tovan {
namespace {

using Sections = PeopleTransctionHistoryBMO::Sections;
constexpr const char* kHistory = "chatV02/getMessagesByUserV02";

plat::Json message(const std::string& id, const std::string& time) {
    return {{"transactionId", id}, {"category", "Received"}, {"type", "100"}, {"message", id}, {"messageTimeStamp", time}};
}

// Each section as "day: id id ...", oldest day first.
std::vector<std::string> layout(const std::shared_ptr<Sections>& sections) {
    std::vector<std::string> out;
    if (!sections) return out;
    for (const auto& s : *sections) {
        std::string line = s.day + ":";
        for (const auto& r : s.rows) line += " " + (r->strTransactionId.empty() ? r->strMessage : r->strTransactionId);
        out.push_back(line);
    }
    return out;
}

class PeopleTransctionHistoryBMOTest : public test::P2PServiceTest {
protected:
    std::shared_ptr<PeopleTransctionHistoryBMO> model = std::make_shared<PeopleTransctionHistoryBMO>();
    PeopleTransctionHistoryBMO::Params params{{"user", person(kPer, "Per Olsen", "2001")}};

    std::shared_ptr<Response> load(bool refresh) {
        return run<std::shared_ptr<Response>>([&](auto done) {
            if (refresh) model->refreshLatestTransactionListWithCompletionHandler(params, done);
            else model->fetchNextTransactionRecordWithCompletionHandler(params, done);
        });
    }
    // The next page the service answers: these rows, whatever is asked.
    void answer(plat::Json rows) {
        service().setCannedReply(kHistory, service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}},
                                                                  {"result", {{"messages", std::move(rows)}}}}));
    }
    plat::Json lastBody() { return plat::Json::parse(requestsAt(kHistory).back().body); }
};

// Pages in any order merge into day sections, oldest day first and each day oldest first; a
// page's rows of a day already held join it, older days go in front. Times are 12-hour with
// the marker, so 11:58 PM and 12:01 AM fall on two days.
TEST_F(PeopleTransctionHistoryBMOTest, PagesMergeIntoDaySections) {
    answer({message("b", "13.12.2026 09:15:00 AM"), message("e", "14.12.2026 12:01:00 AM"),
            message("a", "12.12.2026 11:58:00 PM"), message("d", "13.12.2026 11:58:00 PM"),
            message("c", "13.12.2026 09:14:00 AM")});
    ASSERT_TRUE(load(true)->isSuccess());
    EXPECT_EQ(layout(model->transactionHistory),
              (std::vector<std::string>{"12.12.2026: a", "13.12.2026: c b d", "14.12.2026: e"}));
    EXPECT_EQ(model->intEndIndex, 5);
    EXPECT_EQ(lastBody()["startIndex"], "0");
    EXPECT_EQ(lastBody()["endIndex"], "30");
    EXPECT_EQ(lastBody()["profileID"], "2001");
    EXPECT_EQ(requestsAt(kHistory).back().decrypted["mobileNumber"], kPer);
    const auto& first = model->transactionHistory->front().rows.front();
    EXPECT_EQ(first->strdateTime, "12.12.2026 11:58:00 PM");
    EXPECT_EQ(first->strDate, "12.12.2026");
    ASSERT_TRUE(first->dateMessage);

    // The device moves to another time zone before the next page: days are read from the
    // service's texts, so the same day text joins the section held (a0, 8 PM in New York, is
    // later than a, 11:58 PM in Oslo).
    plat::Device::setTimeZone("America/New_York");
    answer({message("a0", "12.12.2026 08:00:00 PM"), message("z", "10.12.2026 10:00:00 AM"),
            message("y", "11.12.2026 10:00:00 AM")});
    ASSERT_TRUE(load(false)->isSuccess());
    EXPECT_EQ(lastBody()["startIndex"], "5");
    EXPECT_EQ(lastBody()["endIndex"], "35");
    EXPECT_EQ(layout(model->transactionHistory),
              (std::vector<std::string>{"10.12.2026: z", "11.12.2026: y", "12.12.2026: a a0", "13.12.2026: c b d",
                                        "14.12.2026: e"}));

    // An empty page changes nothing; a refresh with an empty page empties the conversation.
    answer(plat::Json::array());
    load(false);
    EXPECT_EQ(model->intEndIndex, 8);
    EXPECT_EQ(model->transactionHistory->size(), 5u);
    load(true);
    EXPECT_TRUE(model->transactionHistory->empty());
    EXPECT_EQ(model->intEndIndex, 0);
}

// A row whose time does not read stays in the conversation without date or day, in a section
// of its own; it is counted for the paging all the same.
TEST_F(PeopleTransctionHistoryBMOTest, ARowWithoutReadableTimeKeepsItsPlace) {
    answer({message("ok", "13.12.2026 09:15:00 AM"), message("bad", "13.12.2026 21:15:00"),
            message("none", ""), {{"transactionId", "absent"}}, "not an object"});
    ASSERT_TRUE(load(true)->isSuccess());
    EXPECT_EQ(layout(model->transactionHistory),
              (std::vector<std::string>{": bad none absent ", "13.12.2026: ok"}));
    EXPECT_EQ(model->intEndIndex, 5);
    const auto& bad = model->transactionHistory->front().rows.front();
    EXPECT_FALSE(bad->dateMessage);
    EXPECT_EQ(bad->strdateTime, "13.12.2026 21:15:00");  // as the service sent it
}

// A page lists the newest first: rows stamped in the same second show in the page's reverse
// order (a payment right after a request shows after it), across pages as well.
TEST_F(PeopleTransctionHistoryBMOTest, RowsOfTheSameSecondShowOldestFirst) {
    answer({message("paid", "13.12.2026 09:15:00 AM"), message("asked", "13.12.2026 09:15:00 AM"),
            message("x", ""), message("y", ""), message("earlier", "13.12.2026 09:14:00 AM")});
    ASSERT_TRUE(load(true)->isSuccess());
    EXPECT_EQ(layout(model->transactionHistory),
              (std::vector<std::string>{": x y", "13.12.2026: earlier asked paid"}));
    answer({message("older", "13.12.2026 09:15:00 AM")});
    ASSERT_TRUE(load(false)->isSuccess());
    EXPECT_EQ(layout(model->transactionHistory),
              (std::vector<std::string>{": x y", "13.12.2026: earlier older asked paid"}));
}

TEST_F(PeopleTransctionHistoryBMOTest, ARefreshRestartsTheRowCount) {
    // The service's fixed history, as the test's own route: 40 messages, 8 a day.
    service::installListRoutes(service(), service::RouteAccess::Open);
    Utils::setDeviceTokenId("no-session");
    ASSERT_TRUE(load(true)->isSuccess());
    EXPECT_EQ(model->intEndIndex, 31);  // rows 0 to 30
    ASSERT_TRUE(load(false)->isSuccess());
    EXPECT_EQ(lastBody()["startIndex"], "31");
    EXPECT_EQ(model->intEndIndex, service::kUserHistoryCount);
    ASSERT_EQ(model->transactionHistory->size(), 5u);
    EXPECT_EQ(model->transactionHistory->front().day, "16.12.2024");
    EXPECT_EQ(model->transactionHistory->back().rows.back()->strTransactionId, "M0");  // the newest last
    ASSERT_TRUE(load(true)->isSuccess());
    ASSERT_TRUE(load(false)->isSuccess());
    EXPECT_EQ(lastBody()["startIndex"], "31");
}

// A sent message joins today's section at the end (a new last section when today has none),
// in the same list the screen holds, and the next page starts one row further on.
TEST_F(PeopleTransctionHistoryBMOTest, ASentMessageIsAppended) {
    plat::Device::setCurrentDate(*Utils::dateFromStringWithDatFormat("14.12.2026 02:05:00 PM",
                                                                      PeopleTransctionHistoryBMO::kTimeFormat));
    ASSERT_TRUE(load(true)->isSuccess());  // Per's request R1001
    const auto held = model->transactionHistory;
    const int64_t rows = model->intEndIndex;

    using Sent = std::pair<std::shared_ptr<ResponseInfo>, std::shared_ptr<Sections>>;
    auto send = [&](const std::string& text) {
        return run<Sent>([&](auto done) {
            model->sendMessageAndreceiverMoberNumberWithCompletionHandler(
                text, kPer, [done](auto info, auto sections) { done(Sent{info, sections}); });
        });
    };
    Sent sent = send("  Takk!  ");
    ASSERT_TRUE(sent.first && sent.first->isSuccess());
    EXPECT_EQ(sent.second, held);
    EXPECT_EQ(model->intEndIndex, rows + 1);
    const auto& last = held->back();
    EXPECT_EQ(last.day, "14.12.2026");
    EXPECT_EQ(last.rows.back()->strMessage, "  Takk!  ");  // as typed
    EXPECT_EQ(last.rows.back()->strCategory, "Sent");
    EXPECT_EQ(last.rows.back()->strType, "100");
    EXPECT_EQ(last.rows.back()->strdateTime, "14.12.2026 02:05:00 PM");
    EXPECT_EQ(ledger().conversation(me(), kPer).front().message, "  Takk!  ");

    // The service refuses: nothing is added.
    service().setCannedReply("chatV01/sendMessageV01",
                             service::Reply::json({{"responseInfo", {{"responseCode", "1025"}}}}));
    const size_t sections = held->size();
    Sent refused = send("Igjen");
    EXPECT_EQ(refused.first->responseCode, "1025");
    EXPECT_FALSE(refused.second);
    EXPECT_EQ(held->size(), sections);
    EXPECT_EQ(model->intEndIndex, rows + 1);

    // A day without a section gets a new one at the end.
    model->transactionHistory->clear();
    auto row = std::make_shared<P2pTransactionInfo>();
    row->strDate = "15.12.2026";
    model->messageSendToReceiver(row);
    EXPECT_EQ(layout(model->transactionHistory).back(), "15.12.2026: ");
}

TEST_F(PeopleTransctionHistoryBMOTest, RepliesTaggedSendMessageAndPeopleWithoutProfile) {
    model->writeToObjectWithParams({{"messages", {message("x", "13.12.2026 09:15:00 AM")}}},
                                   {{"SendMessage", "SendMessage"}});
    EXPECT_FALSE(model->transactionHistory);
    params["user"] = person(kSofie);
    load(true);
    EXPECT_EQ(lastBody()["profileID"], "0");
}

}  // namespace
}  // namespace tovan
