#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/net/Response.h"
#include "core/net/ResponseInfo.h"
#include "core/net/iSerializableProtocol.h"

namespace tovan {

class P2pTransactionInfo;

// Everything the user has exchanged with one person (chat messages, money sent, money
// requests) as day sections, loaded in pages of 30 rows, newest page first, and the chat
// messages the user sends to the person, appended when the service has taken them. Dates are
// read and written in en_US in the device's time zone. Main thread only.
class PeopleTransctionHistoryBMO : public iSerializableProtocol,
                                   public std::enable_shared_from_this<PeopleTransctionHistoryBMO> {
public:
    using Row = std::shared_ptr<P2pTransactionInfo>;
    // One day: its key "dd.MM.yyyy" and its rows, oldest first. Rows whose time does not read
    // as a date stay in the conversation in a section of their own with an empty key.
    struct DaySection {
        std::string day;
        std::vector<Row> rows;
    };
    // Oldest day first: the newest row is the last row of the last section.
    using Sections = std::vector<DaySection>;
    using Params = std::map<std::string, std::any>;
    using ResponseBlock = std::function<void(std::shared_ptr<Response>)>;
    // (the answer's status, the sections after the message was added, or nothing on failure)
    using SendBlock = std::function<void(std::shared_ptr<ResponseInfo>, std::shared_ptr<Sections>)>;

    static constexpr int64_t kPageSize = 30;
    static constexpr const char* kTimeFormat = "dd.MM.yyyy hh:mm:ss a";
    static constexpr const char* kDayFormat = "dd.MM.yyyy";

    bool isDataRefreshNeeded = false;  // the page awaited replaces the conversation
    // Rows held as the server's paging counts them (the start of the next page): rows taken
    // from replies since the last refresh, plus messages sent.
    int64_t intEndIndex = 0;
    // The day sections; nothing before the first reply. The screen may hold this list: a sent
    // message shows in it at once.
    std::shared_ptr<Sections> transactionHistory;

    // params "user": the person (std::shared_ptr<P2pUser>). Rows 0 to 30; the reply replaces
    // the conversation.
    void refreshLatestTransactionListWithCompletionHandler(const Params& params, ResponseBlock completion);
    // The next (older) page, from intEndIndex; the reply is merged into the sections.
    void fetchNextTransactionRecordWithCompletionHandler(const Params& params, ResponseBlock completion);
    // Sends a chat message to the person's mobile number (8 digits, clear text); on success the
    // message is added at the end of the conversation.
    void sendMessageAndreceiverMoberNumberWithCompletionHandler(const std::string& message,
                                                               const std::string& mobileNumber, SendBlock completion);
    // Adds the row at the end of its day's section, or in a new last section.
    void messageSendToReceiver(const Row& row);
    // Merges rows older than (or as old as) those held into the sections.
    void filterMessageBasedOnDate(std::vector<Row> rows);

    plat::Json readObject(const plat::Json& params) override;
    // A page ("messages"); a reply tagged "SendMessage" changes nothing.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;

private:
    void loadPage(const Params& params, bool refresh, ResponseBlock completion);
};

}  // namespace tovan
