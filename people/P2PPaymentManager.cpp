/*
 * Keeps the paged list of latest transactions and runs the people search over it. Page loads go
 * through loadPage, one at a time; the reply's JSON is parsed into rows by
 * writeToObjectWithParams, and the completion then tells the caller. A search first filters a
 * working copy of the list and answers locally, then, for a text worth it, waits on a timer and
 * asks the server. Server hits are merged into that copy, so the latest list itself stays as the
 * page loads left it. Late replies are recognised by comparing their text with currentSearchText_.
 */
#include "people/P2PPaymentManager.h"

#include <algorithm>
#include <cctype>

#include "core/net/P2PDataHandlerFactory.h"
#include "p2p/IP2PTransactionDataHandler.h"
#include "p2p/P2PPaymentInfo.h"
#include "p2p/detail/ModelSupport.h"
#include "people/P2pUser.h"
#include "platform/base/LooseValue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextFolding.h"
#include "ui/ValidationClass.h"

namespace tovan {

namespace {

using detail::hasTag;
using detail::showNetworkActivity;

constexpr int64_t kPageSize = 10;

// For "  ab " first stops at index 2 and last at index 4, giving "ab". In an all-blank text first
// reaches the end and last the beginning, so the comparison is what prevents building a string
// from a reversed range.
std::string trimmed(const std::string& text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string lowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Each "," of a search text reads as a blank.
std::string withoutCommas(std::string text) {
    std::replace(text.begin(), text.end(), ',', ' ');
    return text;
}

// A text worth asking the server: at least two characters, and a name, or a Norwegian mobile
// number of exactly eight characters.
bool isServerSearchText(const std::string& text) {
    const size_t length = plat::utf16Length(text);
    if (length < 2) return false;
    if (ValidationClass::validateName(text)) return true;
    return ValidationClass::validateMobileNumber(text) && length == 8;
}

// The owner is the object that receives the reply's JSON: the manager itself for pages, a
// SearchAnswer for a search.
std::shared_ptr<IP2PTransactionDataHandler> handlerFor(std::shared_ptr<iSerializableProtocol> owner) {
    return P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(1, std::move(owner));
}

}  // namespace

// The owner of one server search's reply: the hits reach the manager only while the search
// they answer is still the one in the field.
class SearchAnswer : public iSerializableProtocol {
public:
    SearchAnswer(std::weak_ptr<P2PPaymentManager> manager, std::string text)
        : manager_(std::move(manager)), text_(std::move(text)) {}
    plat::Json readObject(const plat::Json&) override { return plat::Json::object(); }
    void writeToObjectWithParams(const plat::Json& json, const plat::Json&) override {
        auto manager = manager_.lock();
        // A cancelled search leaves currentSearchText_ without a value, which equals no text, so
        // its late hits are dropped here too.
        if (manager && manager->currentSearchText_ == text_) manager->mergeSearchHits(json);
    }

private:
    std::weak_ptr<P2PPaymentManager> manager_;
    std::string text_;
};

// Does nothing while a page is loading, and the completion is then not called either.
void P2PPaymentManager::refreshLatestTrasnactionListWithCompletionHandler(ResponseBlock completion) {
    if (isWebServiceprogress) return;
    // Set only after the check above: raised during a running next-page load, it would make that
    // answer clear the list instead of extending it.
    isDataRefreshNeeded = true;
    // A refresh that fails leaves the list as it was, whatever the failed answer carried.
    auto kept = std::make_shared<std::tuple<Rows, int64_t, int64_t>>(latestTransactionArray, totalTransactionCount,
                                                                      totalUnreadCount);
    auto self = shared_from_this();
    loadLatestTransactionListFromIndexWithCompletionHandler(
        0, [self, kept, completion = std::move(completion)](std::shared_ptr<Response> response) {
            self->isDataRefreshNeeded = false;
            if (!response || !response->isSuccess())
                std::tie(self->latestTransactionArray, self->totalTransactionCount, self->totalUnreadCount) = *kept;
            if (completion) completion(std::move(response));
        });
}

void P2PPaymentManager::fetchNextTransactionRecordWithCompletionHandler(ResponseBlock completion) {
    if (isWebServiceprogress) return;
    isDataRefreshNeeded = false;
    loadNextLatestTransactionWithCompletionHandler(static_cast<int64_t>(latestTransactionArray.size()),
                                                   std::move(completion));
}

// Asks for the range from index up to kPageSize; the refresh passes 0 and so gets 0 to 10.
void P2PPaymentManager::loadLatestTransactionListFromIndexWithCompletionHandler(int64_t index,
                                                                                ResponseBlock completion) {
    loadPage(index, kPageSize, std::move(completion));
}

// The upper bound grows with the rows already held: with 20 rows the request runs from 20 to 30.
void P2PPaymentManager::loadNextLatestTransactionWithCompletionHandler(int64_t index, ResponseBlock completion) {
    loadPage(index, static_cast<int64_t>(latestTransactionArray.size()) + kPageSize, std::move(completion));
}

void P2PPaymentManager::loadPage(int64_t from, int64_t to, ResponseBlock completion) {
    if (isWebServiceprogress) return;
    isWebServiceprogress = true;
    showNetworkActivity(true);
    auto self = shared_from_this();
    handlerFor(self)->fetchLatestP2PTransactionListListFromIndexToIndexWithCompletionHandler(
        from, to, [self, completion = std::move(completion)](std::shared_ptr<Response> response) {
            // Lowered before the completion runs, so that the completion may start another load
            // without being turned away by the check at the top.
            self->isWebServiceprogress = false;
            if (completion) completion(std::move(response));
            showNetworkActivity(false);
        });
}

// A row matches by name, compared folded, or by any part of its number: "123" finds "47123456".
// Rows without a person are left out, and order is kept.
P2PPaymentManager::Rows P2PPaymentManager::filteredRows(const Rows& rows, const std::string& text) {
    const std::string part = plat::foldedForSearch(text);
    const std::string digits = lowerAscii(text);
    Rows out;
    for (const auto& row : rows) {
        const P2pUser* person = row ? row->p2pUser.get() : nullptr;
        if (!person) continue;
        const bool byName = person->strUserName && plat::containsFolded(*person->strUserName, part);
        const bool byNumber =
            person->strMobileNumber && lowerAscii(*person->strMobileNumber).find(digits) != std::string::npos;
        if (byName || byNumber) out.push_back(row);
    }
    return out;
}

void P2PPaymentManager::searchTransactionCompletionHandlerLocalWithtTransactionSearchServer(
    const std::string& text, LocalSearchBlock local, ServerSearchBlock server) {
    shouldCallBack = false;
    if (timerSearchPeople) timerSearchPeople->invalidate();
    // The copy is taken at the first text of a search and reused for the following ones, so hits
    // merged for "an" are still there to be filtered for "ann". Pages loaded meanwhile do not
    // enter it.
    if (!searchTransactionArray) searchTransactionArray = latestTransactionArray;

    // Cancelling drops the copy with its merged hits and hands back the full latest list. The flag
    // and the missing text both keep a request still under way from delivering.
    if (text == kCancelSearch) {
        searchTransactionArray.reset();
        currentSearchText_.reset();
        shouldCallBack = true;
        if (local) local(latestTransactionArray);
        return;
    }
    const std::string searchText = withoutCommas(text);
    currentSearchText_ = trimmed(searchText);
    // An empty text bypasses the filter, which would otherwise leave out rows without a person.
    if (local) local(searchText.empty() ? *searchTransactionArray : filteredRows(*searchTransactionArray, searchText));

    // The local callback has just run and may itself have cancelled the search, which sets
    // shouldCallBack; no request is scheduled then.
    if (!shouldCallBack && isServerSearchText(searchText))
        serverTransactionSeachWithcompleHandler(trimmed(searchText), std::move(server));
}

// Restarts the wait with every call, so a run of quick keystrokes leads to one request, for the
// last text.
void P2PPaymentManager::serverTransactionSeachWithcompleHandler(const std::string& text, ServerSearchBlock server) {
    if (timerSearchPeople) timerSearchPeople->invalidate();
    timerSearchPeople.reset();
    std::weak_ptr<P2PPaymentManager> weak = weak_from_this();
    // The timer holds the manager weakly, so a pending search does not keep it alive.
    timerSearchPeople = plat::Timer::scheduled(kServerSearchDelay, false, [weak](plat::Timer& timer) {
        if (auto self = weak.lock()) self->seachTransactionFromWebserver(timer);
    });
    timerSearchPeople->userInfo = ServerSearch{std::move(server), text};
}

void P2PPaymentManager::seachTransactionFromWebserver(plat::Timer& timer) {
    const auto* carried = std::any_cast<ServerSearch>(&timer.userInfo);
    if (!carried) return;
    // Copied because the reply may come after a newer search has replaced the timer that carries
    // it.
    ServerSearch search = *carried;
    showNetworkActivity(true);
    auto self = shared_from_this();
    auto owner = std::make_shared<SearchAnswer>(weak_from_this(), search.searchText);
    handlerFor(owner)->transactionSearchCompleteHandler(
        search.searchText, [self, owner, search](std::shared_ptr<Response> response) {
            showNetworkActivity(false);
            // Delivered only while the field still shows the text that was searched: a late
            // answer for an older text would replace the results of the newer one.
            if (self->shouldCallBack || !self->searchTransactionArray || self->currentSearchText_ != search.searchText)
                return;
            // Filters again because the reply's hits have been merged into the copy by now; a hit
            // matching neither by name nor by number stays in the copy but is not shown. The
            // response is passed on even when it failed, together with the local matches.
            if (search.handler) search.handler(filteredRows(*self->searchTransactionArray, search.searchText), response);
        });
}

plat::Json P2PPaymentManager::readObject(const plat::Json&) { return plat::Json::object(); }

void P2PPaymentManager::writeToObjectWithParams(const plat::Json& json, const plat::Json& params) {
    if (hasTag(params, "SearchTransaction")) {
        mergeSearchHits(json);
        return;
    }
    // A refresh replaces the rows while a next page appends to them. Clearing comes before the
    // check for "users", so a successful refresh without that array leaves the list empty; after a
    // failed one the refresh completion puts the old rows back.
    if (isDataRefreshNeeded) latestTransactionArray.clear();
    // Both totals are overwritten by each page's answer, not added up.
    totalUnreadCount = plat::loose::integerValue(plat::loose::textOfMember(json, "totalUnreadCount"));
    totalTransactionCount = plat::loose::integerValue(plat::loose::textOfMember(json, "total"));
    const auto users = json.is_object() ? json.find("users") : json.end();
    if (!json.is_object() || users == json.end() || !users->is_array()) return;
    for (const auto& object : *users) {
        auto row = std::make_shared<P2PPaymentInfo>();
        row->writeToObjectWithParams(object, nullptr);
        latestTransactionArray.push_back(std::move(row));
    }
}

// Needs a search in progress: after a cancel there is no copy to merge into and the hits are
// ignored.
void P2PPaymentManager::mergeSearchHits(const plat::Json& json) {
    if (!searchTransactionArray || !json.is_object()) return;
    const auto users = json.find("users");
    if (users == json.end() || !users->is_array()) return;
    const plat::Json params = {{"SearchTransaction", "SearchTransaction"}};
    for (const auto& object : *users) {
        auto hit = std::make_shared<P2PPaymentInfo>();
        hit->writeToObjectWithParams(object, params);
        // A person without a profile ("0" or none) is nobody's twin: the hit is added.
        const std::string id = hit->p2pUser ? hit->p2pUser->strProfileId.value_or("") : std::string();
        const bool hasProfile = !id.empty() && id != "0";
        // The lookup also covers hits added earlier in this loop, so two objects with profile "7"
        // in one answer end as one row holding the later one. A replaced row keeps its position,
        // while new people go to the end.
        auto same = std::find_if(searchTransactionArray->begin(), searchTransactionArray->end(), [&](const auto& row) {
            return hasProfile && row && row->p2pUser && row->p2pUser->strProfileId == id;
        });
        if (same != searchTransactionArray->end()) *same = std::move(hit);
        else searchTransactionArray->push_back(std::move(hit));
    }
}

}  // namespace tovan
