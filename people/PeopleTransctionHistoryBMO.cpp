/*
 * Keeps one conversation as day sections and pages it from the service. loadPage notes in
 * isDataRefreshNeeded whether the awaited page replaces or extends the conversation, and
 * writeToObjectWithParams reads that flag when a page is parsed. Parsed rows go through
 * filterMessageBasedOnDate, which files older rows in front, while a message just sent goes
 * through messageSendToReceiver to the end. intEndIndex counts rows from both ways, since the next
 * page starts there.
 */
#include "people/PeopleTransctionHistoryBMO.h"

#include <algorithm>

#include "core/crypto/UtilsCrypto.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "core/net/UtilsSession.h"
#include "p2p/IP2PTransactionDataHandler.h"
#include "p2p/P2pTransactionInfo.h"
#include "p2p/detail/ModelSupport.h"
#include "people/P2pUser.h"
#include "platform/base/Device.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

using detail::hasTag;
using detail::showNetworkActivity;
using Row = PeopleTransctionHistoryBMO::Row;

// Oldest first; a row without a date counts as older than any dated row.
bool older(const Row& a, const Row& b) {
    // Two undated rows compare as equal, which keeps this a strict ordering as the sorts require;
    // the dates are dereferenced only once both are known to exist.
    if (!a->dateMessage || !b->dateMessage) return !a->dateMessage && b->dateMessage;
    return *a->dateMessage < *b->dateMessage;
}

bool sameDay(const std::string& a, const std::string& b) { return plat::equalsIgnoringAsciiCase(a, b); }

// A missing "user" entry, a value of another type and a null pointer all come back as no person;
// the pointer form of any_cast returns null where the reference form would throw.
std::shared_ptr<P2pUser> personOf(const PeopleTransctionHistoryBMO::Params& params) {
    auto it = params.find("user");
    if (it == params.end()) return nullptr;
    const auto* person = std::any_cast<std::shared_ptr<P2pUser>>(&it->second);
    return person ? *person : nullptr;
}

}  // namespace

void PeopleTransctionHistoryBMO::refreshLatestTransactionListWithCompletionHandler(const Params& params,
                                                                                   ResponseBlock completion) {
    loadPage(params, true, std::move(completion));
}

void PeopleTransctionHistoryBMO::fetchNextTransactionRecordWithCompletionHandler(const Params& params,
                                                                                 ResponseBlock completion) {
    loadPage(params, false, std::move(completion));
}

void PeopleTransctionHistoryBMO::loadPage(const Params& params, bool refresh, ResponseBlock completion) {
    showNetworkActivity(true);
    isDataRefreshNeeded = refresh;
    const auto person = personOf(params);
    const std::string number = person ? person->strMobileNumber.value_or("") : std::string();
    std::string profileId = person ? person->strProfileId.value_or("") : std::string();
    // A person without a profile id, or no person at all, is asked for with the id "0".
    if (profileId.empty()) profileId = "0";
    // After a full first page intEndIndex is 30, so the next request covers 30 to 60; with one
    // message sent in between it covers 31 to 61.
    const int64_t from = refresh ? 0 : intEndIndex;
    auto self = shared_from_this();
    auto handler = P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(1, self);
    handler->retriveTransactionHistoryAndTokenIdAndProfileIdAndStartIndexAndEndIndexCompleteHandler(
        number.empty() ? std::string() : Utils::encryptData(number), Utils::getTokenID(), profileId, from,
        from + kPageSize, [self, completion = std::move(completion)](std::shared_ptr<Response> response) {
            showNetworkActivity(false);
            if (completion) completion(std::move(response));
        });
}

void PeopleTransctionHistoryBMO::sendMessageAndreceiverMoberNumberWithCompletionHandler(const std::string& message,
                                                                                       const std::string& mobileNumber,
                                                                                       SendBlock completion) {
    auto self = shared_from_this();
    auto handler = P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(1, self);
    showNetworkActivity(true);
    handler->sendMessageAndAuthTokenIdAndreceiverMobileNumberCompleteHandler(
        message, Utils::getTokenID(), mobileNumber.empty() ? std::string() : Utils::encryptData(mobileNumber),
        [self, message, completion = std::move(completion)](std::shared_ptr<ResponseInfo> info) {
            showNetworkActivity(false);
            // No answer object counts as a failure too: the caller gets null sections and the
            // conversation stays as it was.
            if (!info || !info->isSuccess()) {
                if (completion) completion(std::move(info), nullptr);
                return;
            }
            auto row = std::make_shared<P2pTransactionInfo>();
            // One reading of the clock feeds the date, the time text and the day key, so they
            // cannot disagree around midnight.
            const plat::Date now = plat::Device::currentDate();
            row->strMessage = message;
            row->dateMessage = now;
            row->strdateTime = Utils::relativeDateStringForDateWithFormat(now, kTimeFormat);
            row->strDate = Utils::relativeDateStringForDateWithFormat(now, kDayFormat);
            row->strCategory = "Sent";
            row->strType = "100";
            self->messageSendToReceiver(row);
            if (completion) completion(std::move(info), self->transactionHistory);
        });
}

void PeopleTransctionHistoryBMO::messageSendToReceiver(const Row& row) {
    if (!row) return;
    if (!transactionHistory) transactionHistory = std::make_shared<Sections>();
    auto section = std::find_if(transactionHistory->begin(), transactionHistory->end(),
                                [&](const DaySection& s) { return s.day == row->strDate; });
    if (section != transactionHistory->end()) section->rows.push_back(row);
    else transactionHistory->push_back(DaySection{row->strDate, {row}});
    // The sent message is now the newest row in the server's count and pushes the older ones back
    // by one; without this step the next page would repeat a row.
    ++intEndIndex;
}

void PeopleTransctionHistoryBMO::filterMessageBasedOnDate(std::vector<Row> rows) {
    if (!transactionHistory) transactionHistory = std::make_shared<Sections>();
    rows.erase(std::remove(rows.begin(), rows.end(), nullptr), rows.end());
    // The loop below erases from rows as it groups them, so the order of visiting needs a copy of
    // its own.
    std::vector<Row> newestFirst = rows;
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const Row& a, const Row& b) { return older(b, a); });
    // The first row of a day takes that whole day out of rows; later rows of the same day find an
    // empty group and change nothing.
    for (const Row& visited : newestFirst) {
        const std::string day = visited->strDate;
        std::vector<Row> group;
        for (auto it = rows.begin(); it != rows.end();) {
            if (sameDay((*it)->strDate, day)) {
                group.push_back(*it);
                it = rows.erase(it);
            } else {
                ++it;
            }
        }
        // A page lists the newest first, so of two rows stamped in the same second the later
        // one in the page is the older; rows without a time keep the page's order.
        std::reverse(group.begin(), group.end());
        std::stable_sort(group.begin(), group.end(), older);
        // The reversal above also turned the undated rows round. They sort to the front of the
        // group, so reversing just that stretch restores the page's order.
        const auto undated = std::find_if(group.begin(), group.end(), [](const Row& r) { return r->dateMessage; });
        std::reverse(group.begin(), undated);
        auto section = std::find_if(transactionHistory->begin(), transactionHistory->end(),
                                    [&](const DaySection& s) { return s.day == day; });
        if (section != transactionHistory->end()) {
            // Put in front before the stable sort, the page's rows stay ahead of held rows with
            // the same time, as the older part of the conversation.
            section->rows.insert(section->rows.begin(), group.begin(), group.end());
            std::stable_sort(section->rows.begin(), section->rows.end(), older);
        } else if (!group.empty()) {
            // Days are visited newest first, so inserting at the front leaves them oldest first:
            // 03, 02, 01 ends as 01, 02, 03. Undated rows are visited last and land before them.
            transactionHistory->insert(transactionHistory->begin(), DaySection{day, std::move(group)});
        }
    }
}

plat::Json PeopleTransctionHistoryBMO::readObject(const plat::Json&) { return plat::Json::object(); }

void PeopleTransctionHistoryBMO::writeToObjectWithParams(const plat::Json& json, const plat::Json& params) {
    // The send callback adds the message itself once the answer is a success.
    if (hasTag(params, "SendMessage")) return;
    if (!json.is_object()) return;
    const auto messages = json.find("messages");
    if (messages == json.end() || !messages->is_array()) return;
    if (!transactionHistory) transactionHistory = std::make_shared<Sections>();
    if (isDataRefreshNeeded) {
        // Emptied in place, not replaced, so that a screen holding the shared list sees the new
        // conversation.
        transactionHistory->clear();
        intEndIndex = 0;
    }
    std::vector<Row> page;
    for (const auto& object : *messages) {
        auto row = std::make_shared<P2pTransactionInfo>();
        row->writeToObjectWithParams(object, nullptr);
        // A time that does not read leaves the row without date and day; it stays in the
        // conversation all the same.
        if (auto date = Utils::dateFromStringWithDatFormat(row->strdateTime, kTimeFormat)) {
            row->dateMessage = date;
            row->strdateTime = Utils::relativeDateStringForDateWithFormat(*date, kTimeFormat);
            row->strDate = Utils::relativeDateStringForDateWithFormat(*date, kDayFormat);
        }
        page.push_back(std::move(row));
        // Rows without a readable date count as well, because the server counted them when it cut
        // the page.
        ++intEndIndex;
    }
    filterMessageBasedOnDate(std::move(page));
}

}  // namespace tovan
