#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>

#include "groups/GroupChatBO.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2BTransactionInfo.h"
#include "people/PeopleTransctionHistoryBMO.h"
#include "people/MessageSendCell.h"
#include "people/P2pUser.h"
#include "platform/base/Device.h"
#include "purchases/P2PDuePaymentTableViewCell.h"
#include "service/world/GroupLedger.h"
#include "service/world/P2PLedger.h"
#include "tests/support/OperatorClient.h"
#include "ui/UtilsFormatting.h"

namespace tovan {
namespace {

// Sets TZ for the process, as a person's shell would, and puts the earlier value back.
class ProcessZone {
public:
    explicit ProcessZone(const char* zone) {
        if (const char* was = std::getenv("TZ")) saved_ = was;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ProcessZone() {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    ProcessZone(const ProcessZone&) = delete;
    ProcessZone& operator=(const ProcessZone&) = delete;

private:
    std::optional<std::string> saved_;
};

// The clock time of a moment as the C library shows it in the process's zone.
std::string libcClock(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

class OneClock : public test::TovanTest {};

// The operator's services write their times without a zone; the phone reads them all in its
// own. A message, a group chat message, a receipt and a due-list row made within the same
// minute show the same clock time, the one the process's zone gives, whatever TZ says.
TEST_F(OneClock, EveryScreenShowsTheProcessZonesClock) {
    static const std::string keyPem = service::generatePrivateKeyPem(service::LocalService::KeyType::Rsa2048);
    // Zones on both sides of UTC and of Norway, one of them half an hour off the hour.
    for (const char* zone : {"America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        ProcessZone processZone(zone);
        const std::time_t before = std::time(nullptr);
        test::RunningService running({service::LocalService::KeyType::Rsa2048, keyPem});
        test::OperatorClient client(running, "one-clock-phone");
        ASSERT_TRUE(client.connect());
        ASSERT_EQ(client.logIn("91234567", "1357"), 9000);
        const std::string me = "91234567";

        // The conversation: a message to Ingrid, as the list of the conversation brings it.
        auto& ledger = running.service.world().ledger();
        const auto sent = ledger.sendMessage(me, "92345678", "Hei");
        ASSERT_TRUE(sent);
        PeopleTransctionHistoryBMO conversation;
        const plat::Json sentRow = ledger.rowFor(*sent, me, [](const std::string& n) { return n; });
        conversation.writeToObjectWithParams({{"messages", plat::Json::array({sentRow})}}, nullptr);
        ASSERT_TRUE(conversation.transactionHistory && !conversation.transactionHistory->empty());
        const auto& day = conversation.transactionHistory->front();
        ASSERT_FALSE(day.rows.empty());
        MessageSendCell cell;
        cell.updateTransctionHistoryCellWithProfileInfo(*day.rows.front(), P2pUser());
        const std::string conversationTime = cell.messageTime->text();

        // The group chat: a message to the cabin group, as its chat page brings it.
        auto& groups = running.service.world().groups();
        ASSERT_EQ(groups.sendMessage(me, "301", "Hei").code, 9000);
        const auto page = groups.chatPage(me, "301", 0, 1, [](const std::string& text) { return text; });
        ASSERT_EQ(page.code, 9000);
        GroupChatBO chat;
        ASSERT_TRUE(chat.readMessage(page.members["groupChatList"][0], {}));
        ASSERT_TRUE(chat.messageDate);
        const std::string chatTime = Utils::relativeDateStringForDateWithFormat(*chat.messageDate, "HH:mm");

        // The receipt of the coffee bar's request and its row in the due list, waiting since the
        // service started.
        const plat::Json details =
            client.post("v1/payment/request/details", {{"transactionInfo", {{"tovanTransactionId", "7001"}}}});
        P2BTransactionInfo receipt;
        receipt.writeToObjectWithParams(details["result"]["transactionInfo"], nullptr);
        const std::string receiptTime = receipt.transactionTimeStamp.substr(receipt.transactionTimeStamp.size() - 5);

        const plat::Json due = client.post("v2/merchant/transaction/due", {{"pageInfo", {{"startIndex", 0}, {"endIndex", 1}}}});
        ASSERT_FALSE(due["result"]["transactions"].empty());
        P2BTransactionBMO row;
        row.transaction = std::make_shared<P2BTransactionInfo>();
        row.transaction->writeToObjectWithParams(due["result"]["transactions"][0]["transactionInfo"], nullptr);
        std::string dueTime = P2PDuePaymentTableViewCell::transactionDateTimeFromTransactionBMO(row);
        ASSERT_FALSE(dueTime.empty());
        dueTime.erase(0, 1);  // today's row: a blank and the time

        const std::time_t after = std::time(nullptr);
        const std::set<std::string> clock = {libcClock(before), libcClock(after)};
        for (const std::string& shown : {conversationTime, chatTime, receiptTime, dueTime})
            EXPECT_TRUE(clock.count(shown)) << shown << " is not " << *clock.begin();
    }
}

}  // namespace
}  // namespace tovan
