/*
 * Installs demo list routes that make up their rows on request from fixed counts, so the same
 * request gets the same answer. Each handler reads a window of row numbers from the body and has
 * rows() build just the part of the list inside it. The merchant search differs in that it first
 * gathers its matches and then applies the window to them.
 */
#include "service/ListRoutes.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <string>

#include "platform/base/LooseValue.h"
#include "service/LocalService.h"
#include "service/detail/Replies.h"

namespace tovan::service {

namespace {

using detail::bodyOf;
using detail::success;

// A missing or null member, or a body that is no object, gives the fallback. Other values go
// through their text, so 20 and "20" read alike.
int64_t integerMember(const plat::Json& object, const char* member, int64_t fallback) {
    if (!object.is_object() || !object.contains(member) || object[member].is_null()) return fallback;
    return plat::loose::integerValue(plat::loose::textOf(object[member]));
}

struct Window {
    int64_t from = 0;
    int64_t to = 0;  // included
};

// The window of a body, from "pageInfo" or from its top level; an end of 0 or none means start + 10.
Window windowOf(const plat::Json& body) {
    // A "pageInfo" that is not an object is ignored and the top level is read instead.
    const plat::Json& page = body.contains("pageInfo") && body["pageInfo"].is_object() ? body["pageInfo"] : body;
    Window w;
    // A negative start becomes 0, so row numbers are never negative.
    w.from = std::max<int64_t>(0, integerMember(page, "startIndex", 0));
    w.to = integerMember(page, "endIndex", 0);
    // A start near the top of the range (the integer reader saturates) ends there.
    constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
    // Both ends are included, so a start of 20 without an end gives 20 to 30, eleven rows. The
    // test subtracts from kLast because from + 10 could itself overflow.
    if (w.to == 0) w.to = w.from > kLast - 10 ? kLast : w.from + 10;
    return w;
}

plat::Json rows(int64_t count, Window w, const std::function<plat::Json(int64_t)>& row) {
    plat::Json out = plat::Json::array();
    // The count ends the loop even when the window reaches to the largest integer. A window that
    // starts past the last row, or ends before it starts, gives an empty array.
    for (int64_t i = w.from; i <= w.to && i < count; ++i) out.push_back(row(i));
    return out;
}

std::string lower(std::string text) {
    // The cast matters: tolower is undefined for a negative value, which a plain char may hold for
    // bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void installListRoutes(LocalService& service) {
    service.setRoute("v2/merchant/transaction/latest", [](const Request& request) {
        const Window w = windowOf(bodyOf(request));
        return Reply::json({{"responseInfo", success()},
                            {"result", {{"transactionList", rows(kPurchaseCount, w, [](int64_t i) {
                                             // The rows take turns over five sale units, 100 to
                                             // 104: row 7 is "P7" at unit 102.
                                             return plat::Json{{"tovanTransactionId", "P" + std::to_string(i)},
                                                               {"merchant", {{"saleUnitId", std::to_string(100 + i % 5)}}}};
                                         })}}}});
    });
    service.setRoute("v2/merchant/transaction", [](const Request& request) {
        const plat::Json body = bodyOf(request);
        const Window w = windowOf(body);
        // The sale unit asked for becomes the prefix of the row ids, so lists of different units
        // do not share ids.
        const std::string saleUnit = body.contains("merchantInfo") ? plat::loose::nullSafeMember(body["merchantInfo"], "saleUnitId") : "";
        return Reply::json({{"responseInfo", success()},
                            {"result", {{"transactionList", rows(kSaleUnitTransactionCount, w, [&](int64_t i) {
                                             return plat::Json{{"tovanTransactionId", saleUnit + "-" + std::to_string(i)},
                                                               {"transactionMonth", "2024-" + std::to_string(12 - i / 20)}};
                                         })}}}});
    });
    // Makes the handler for both payment lists, which differ in length and in whether they tell
    // the total. The inner lambda copies count and withCount because it outlives this call.
    auto paymentList = [](int64_t count, bool withCount) {
        return [count, withCount](const Request& request) {
            const Window w = windowOf(bodyOf(request));
            plat::Json result = {{"transactionList", rows(count, w, [](int64_t i) {
                                      return plat::Json{{"tovanTransactionId", "D" + std::to_string(i)},
                                                        {"transactionMonth", "2024-" + std::to_string(12 - i / 5)}};
                                  })}};
            // The length of the whole list as text, not the number of rows in this window.
            if (withCount) result["totalRequestCount"] = std::to_string(count);
            return Reply::json({{"responseInfo", success()}, {"result", result}});
        };
    };
    service.setRoute("v2/merchant/transaction/due", paymentList(kDuePaymentCount, true));
    service.setRoute("v2/merchant/transaction/archive", paymentList(kArchivedPaymentCount, false));
    service.setRoute("chatV01/getAllRecentMessagesV01", [](const Request& request) {
        const Window w = windowOf(bodyOf(request));
        return Reply::json({{"responseInfo", success()},
                            {"result", {{"total", std::to_string(kLatestPeopleCount)},
                                        {"totalUnreadCount", "2"},
                                        {"users", rows(kLatestPeopleCount, w, [](int64_t i) {
                                             // Each row gets its own number, counted up from the
                                             // base: row 3 is "90000003".
                                             return plat::Json{{"mobileNumber", std::to_string(90000000 + i)}};
                                         })}}}});
    });
    service.setRoute("chatV02/getMessagesByUserV02", [](const Request& request) {
        const Window w = windowOf(bodyOf(request));
        return Reply::json({{"responseInfo", success()},
                            {"result", {{"transactionHistory", rows(kUserHistoryCount, w, [](int64_t i) {
                                             return plat::Json{{"messageId", std::to_string(i)}};
                                         })}}}});
    });
    service.setRoute("saleUnit/searchWithLocation", [](const Request& request) {
        const plat::Json body = bodyOf(request);
        const Window w = windowOf(body);
        const std::string text = lower(plat::loose::nullSafeMember(body, "searchString"));
        plat::Json found = plat::Json::array();
        // The whole list is filtered before the window applies, so startIndex counts matches and
        // not merchants.
        for (int64_t i = 0; i < kMerchantCount; ++i) {
            const std::string name = "Merchant " + std::to_string(i);
            const std::string serial = "S" + std::to_string(i);
            // Both sides are in lower case, so "s1" finds serial "S1" and "MERCHANT 1" finds the
            // name. An empty search text is found in every name and so keeps all merchants.
            if (lower(name).find(text) != std::string::npos || lower(serial).find(text) != std::string::npos)
                found.push_back(detail::saleUnit(i, name));
        }
        const int64_t total = static_cast<int64_t>(found.size());
        return Reply::json({{"responseInfo", success()},
                            {"result", rows(total, w, [&](int64_t i) { return found[i]; })}});
    });
}

}  // namespace tovan::service
