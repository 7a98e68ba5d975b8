#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/P2PLazyListSource.h"
#include "core/net/Response.h"
#include "core/net/ResponseInfo.h"

namespace tovan {

class P2PPaymentBMO;
class P2PPaymentManager;
class PeopleTransctionHistoryBMO;

// Pages one server list for one screen: refresh from the start, or the next page. The list
// type is fixed at creation: 1 purchases, 2 history of a sale unit, 5 due payments, 6
// archived payments, 7 latest transactions with people, 9 history with one person, 10
// merchant search; the model behind each type is registered by its subsystem at start-up
// (registerListSource), and a type without one does nothing. Only the purchase list ends, on
// a page of 10 rows or fewer. At most one request per loader is under way: a call made while
// one is running sends nothing and is answered at once with the dropped answer (no rows, no
// status, extras {kDropped: true}), so that a screen can end the spinner it started for it.
// Types 7 and 9: the rows a screen shows are the model's own lists
// (p2pPeopleLatestTransaction()->latestTransactionArray, transactionHistory()->transactionHistory),
// which a sent message changes at once; the loader's rows are their JSON image. Main thread only.
class P2PCommonLazyLoader {
public:
    using Rows = P2PLazyListSource::Rows;
    using Extras = P2PLazyListSource::Extras;
    using Params = P2PLazyListSource::Params;
    // (rows to show or nothing, the answer's status or nothing, extra values or nothing)
    using CompletionHandler = std::function<void(std::optional<Rows> rows, std::shared_ptr<ResponseInfo> info,
                                                 std::optional<Extras> extras)>;
    using SourceMaker = std::function<std::shared_ptr<P2PLazyListSource>()>;

    // Registers the model of a list type; a later registration of the type replaces it. The
    // registrations are the program's wiring, the same in every process, so they outlive
    // ProcessState resets.
    static void registerListSource(int64_t type, SourceMaker maker);

    explicit P2PCommonLazyLoader(int64_t type);
    static std::shared_ptr<P2PCommonLazyLoader> initWithType(int64_t type);

    // The extras key of the dropped answer.
    static constexpr const char* kDropped = "dropped";
    // The answer is the dropped answer of a call made while another was under way.
    static bool isDroppedAnswer(const std::optional<Extras>& extras);

    int64_t type() const { return type_; }
    // Type 1: the last page has been loaded. Types 7, 9 and 10: a request is under way.
    bool serverCallNotRequiredCheckerFlag = false;

    Rows fetchDataArray() const { return dataArray_; }
    // The models of types 5 and 6, 7 and 9: nothing before the first load.
    std::shared_ptr<P2PPaymentBMO> getPaymentBMO() const;
    std::shared_ptr<P2PPaymentManager> p2pPeopleLatestTransaction() const;
    std::shared_ptr<PeopleTransctionHistoryBMO> transactionHistory() const;

    // param: type 2 the sale-unit id (std::string); types 9 and 10 a Params map ("user",
    // "P2BMerchanSearchtext"); other types none.
    void refreshTableWithParamAndCompletionHandler(const std::any& param, CompletionHandler completion);
    void updateTableWithParamAndCompletionHandler(const std::any& param, CompletionHandler completion);

private:
    // Marks a request as under way; false when one already is: the call is then answered with
    // the dropped answer and goes no further.
    bool beginRequest(const CompletionHandler& completion);
    void endRequest();
    // The flag that marks a request as under way for this list type.
    bool& busyFlag();
    // The source of this list type, made on first use; nothing for a type without one.
    P2PLazyListSource* source();
    template <class Model>
    std::shared_ptr<Model> modelOf() const;
    // The answer, handled only while the loader lives, after the busy mark is cleared.
    P2PLazyListSource::PageBlock answer(CompletionHandler completion);

    int64_t type_;
    Rows dataArray_;
    bool isLoading_ = false;  // types 1, 2, 5 and 6; types 7, 9 and 10 use the flag above
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<P2PLazyListSource> source_;
};

}  // namespace tovan
