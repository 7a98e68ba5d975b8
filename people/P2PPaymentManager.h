#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/Response.h"
#include "core/net/iSerializableProtocol.h"

namespace plat {
class Timer;
}

namespace tovan {

class P2PPaymentInfo;

// The people tab's model: one row per person the user has exchanged money or messages with,
// newest exchange first, page by page from the person-to-person service; the number of such
// people and the unread messages over all of them; and the search over that list, at once
// over the rows held and, 1.5 s after the last keystroke, on the server. Main thread only.
class P2PPaymentManager : public iSerializableProtocol, public std::enable_shared_from_this<P2PPaymentManager> {
public:
    using Rows = std::vector<std::shared_ptr<P2PPaymentInfo>>;
    using ResponseBlock = std::function<void(std::shared_ptr<Response>)>;
    using LocalSearchBlock = std::function<void(Rows rows)>;
    using ServerSearchBlock = std::function<void(Rows rows, std::shared_ptr<Response> response)>;

    // The search text that closes the search.
    static constexpr const char* kCancelSearch = "||CNCL||";
    // Seconds without a further search step before the server is asked.
    static constexpr double kServerSearchDelay = 1.5;

    bool isWebServiceprogress = false;  // a page load is in flight
    // The pending one-shot server search; its user info is a ServerSearch.
    std::shared_ptr<plat::Timer> timerSearchPeople;
    bool isDataRefreshNeeded = false;  // the page awaited replaces the rows
    bool shouldCallBack = false;       // the search was cancelled: server results are not delivered
    Rows latestTransactionArray;       // in the order the service sent them, pages appended
    // The rows of the open search (a copy of the people rows with the server's hits); none
    // while no search is open.
    std::optional<Rows> searchTransactionArray;
    int64_t totalTransactionCount = 0;
    int64_t totalUnreadCount = 0;

    // What the server-search timer carries.
    struct ServerSearch {
        ServerSearchBlock handler;
        std::string searchText;
    };

    // Rows 0 to 10; the answer replaces the rows, and a failed answer keeps them as they were.
    void refreshLatestTrasnactionListWithCompletionHandler(ResponseBlock completion);
    // From the number of rows held to that number plus 10; the answer adds to them.
    void fetchNextTransactionRecordWithCompletionHandler(ResponseBlock completion);
    // A page from the index to 10. While a page load is in flight the call is ignored and its
    // block never runs (the paging loader answers such a call for the screens).
    void loadLatestTransactionListFromIndexWithCompletionHandler(int64_t index, ResponseBlock completion);
    // A page from the index to the rows held plus 10; the same rule.
    void loadNextLatestTransactionWithCompletionHandler(int64_t index, ResponseBlock completion);

    // One step of a search, with the trimmed text of the search field, or kCancelSearch when
    // the search closes. The local block runs at once with the matches among the rows held; a
    // text worth asking the server arms the server search, whose block runs with the matches
    // after the server's hits were merged in, unless the field's text has changed by then.
    void searchTransactionCompletionHandlerLocalWithtTransactionSearchServer(const std::string& text,
                                                                          LocalSearchBlock local,
                                                                          ServerSearchBlock server);
    // Arms the server search for the text in 1.5 s, replacing a pending one.
    void serverTransactionSeachWithcompleHandler(const std::string& text, ServerSearchBlock server);
    // The timer fired: sends the search it carries.
    void seachTransactionFromWebserver(plat::Timer& timer);

    // The rows whose person's name holds the text ignoring case and diacritics, or whose
    // mobile number holds it ignoring case; in their order.
    static Rows filteredRows(const Rows& rows, const std::string& text);

    plat::Json readObject(const plat::Json& params) override;
    // A page (no params) or the server's search hits (params {"SearchTransaction": ...}), merged
    // into the open search by profile id.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;

private:
    void loadPage(int64_t from, int64_t to, ResponseBlock completion);
    void mergeSearchHits(const plat::Json& json);
    // The search text whose answer may still change the open search: the field's text after
    // the last step; none once the search closed.
    std::optional<std::string> currentSearchText_;
    friend class SearchAnswer;
};

}  // namespace tovan
