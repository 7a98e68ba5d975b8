/*
 * Answers list requests (payments, people, messages, purchases, merchant search) with rows
 * computed from their index, so the same request gets the same rows and no lock is needed. Each
 * filler takes its window from the body through windowOf, has rows build the entries that fall
 * inside both the window and the list's length, and wraps them with listed in a success envelope.
 * The search alone filters first and cuts the window out of its matches. installListRoutes binds
 * the fillers to their paths with the access its caller chose.
 */
#include "service/routes/ListRoutes.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/LooseValue.h"
#include "service/LocalService.h"
#include "service/routes/Replies.h"

namespace tovan::service {

namespace {

using detail::bodyOf;

int64_t integerMember(const plat::Json& object, const char* member, int64_t fallback) {
    // A body that is no object, a missing member and a null all give the fallback; anything else
    // is turned to text first, so 20 and "20" are read alike.
    if (!object.is_object() || !object.contains(member) || object[member].is_null()) return fallback;
    return plat::loose::integerValue(plat::loose::textOf(object[member]));
}

using Window = ListWindow;

}  // namespace

// The indices may sit in a "pageInfo" object or directly in the body; a "pageInfo" that is no
// object is passed over for the body.
ListWindow windowOf(const plat::Json& body) {
    const plat::Json& page = body.contains("pageInfo") && body["pageInfo"].is_object() ? body["pageInfo"] : body;
    Window w;
    // A negative start becomes 0, which lets the row builders index from it without a check of
    // their own.
    w.from = std::max<int64_t>(0, integerMember(page, "startIndex", 0));
    // An end of 0 counts as not given, even when the client sent it.
    w.to = integerMember(page, "endIndex", 0);
    // The indices are the client's: any 64-bit value may come, so the default end saturates.
    if (w.to == 0) w.to = w.from > INT64_MAX - 10 ? INT64_MAX : w.from + 10;
    return w;
}

namespace {

// Both ends of the window are included: from 20 with no end gives 20 to 30, eleven rows if the
// list is that long. A start past the list, or an end before the start, gives an empty array. The
// test against count also stops the loop when the end is INT64_MAX.
plat::Json rows(int64_t count, Window w, const std::function<plat::Json(int64_t)>& row) {
    plat::Json out = plat::Json::array();
    for (int64_t i = w.from; i <= w.to && i < count; ++i) out.push_back(row(i));
    return out;
}

// A list answer of the newer services.
Reply listed(plat::Json result) { return detail::envelope(detail::kSuccess, std::move(result), "Success"); }

// The cast matters: std::tolower is undefined for negative values, which a plain char can hold for
// bytes above 127.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

namespace {

Reply paymentList(const Request& request, int64_t count, bool withCount) {
    const Window w = windowOf(bodyOf(request));
    plat::Json result = {{"transactions", rows(count, w, [](int64_t i) {
                              return plat::Json{{"transactionInfo", {{"tovanTransactionId", "D" + std::to_string(i)}}}};
                          })}};
    // The total is that of the whole list, not of the window, and is sent as text.
    if (withCount) result["totalRequestCount"] = std::to_string(count);
    return listed(result);
}

}  // namespace

Reply duePaymentsFiller(const Request& request) { return paymentList(request, kDuePaymentCount, true); }

Reply latestPeopleFiller(const Request& request) {
    const Window w = windowOf(bodyOf(request));
    return listed({{"total", std::to_string(kLatestPeopleCount)},
                                    {"totalUnreadCount", "2"},
                                    {"users", rows(kLatestPeopleCount, w, [](int64_t i) {
                                         return plat::Json{{"mobileNumber", std::to_string(90000000 + i)}};
                                     })}});
}

Reply userHistoryFiller(const Request& request) {
    const Window w = windowOf(bodyOf(request));
    return listed({{"messages", rows(kUserHistoryCount, w, [](int64_t i) {
                                         // Newest first: 8 a day, an hour apart, from 20.12.2024 11 AM.
                                         const int64_t day = 20 - i / 8, hour = 11 - i % 8;
                                         return plat::Json{{"transactionId", "M" + std::to_string(i)},
                                                           {"category", i % 2 ? "Received" : "Sent"},
                                                           {"type", "100"},
                                                           {"message", "Melding " + std::to_string(i)},
                                                           {"messageTimeStamp", std::to_string(day) + ".12.2024 " +
                                                                                    (hour < 10 ? "0" : "") +
                                                                                    std::to_string(hour) + ":00:00 AM"}};
                                     })}});
}

Reply purchasesFiller(const Request& request) {
    const Window w = windowOf(bodyOf(request));
    return listed({{"transactions", rows(kPurchaseCount, w, [](int64_t i) {
                                         // Purchases rotate through five sale units, 100 to 104:
                                         // row 7 belongs to 102.
                                         return plat::Json{
                                             {"transactionInfo", {{"tovanTransactionId", "P" + std::to_string(i)}}},
                                             {"merchantInfo", {{"saleUnitId", std::to_string(100 + i % 5)}}}};
                                     })}});
}

Reply merchantSearchFiller(const Request& request) {
    const plat::Json body = bodyOf(request);
    const Window w = windowOf(body);
    const std::string text = lower(plat::loose::nullSafeMember(body, "searchString"));
    plat::Json found = plat::Json::array();
    // The whole catalogue is filtered before the window applies, so the indices count matches, not
    // merchants. An empty search text is found in every name and thus lists them all.
    for (int64_t i = 0; i < kMerchantCount; ++i) {
        const std::string name = "Merchant " + std::to_string(i);
        const std::string serial = "S" + std::to_string(i);
        if (lower(name).find(text) != std::string::npos || lower(serial).find(text) != std::string::npos)
            found.push_back(detail::saleUnit(i, name));
    }
    const int64_t total = static_cast<int64_t>(found.size());
    return listed(rows(total, w, [&](int64_t i) { return found[i]; }));
}

Reply saleUnitHistoryFiller(const Request& request) {
    const plat::Json body = bodyOf(request);
    const Window w = windowOf(body);
    const std::string saleUnit = body.contains("merchantInfo") ? plat::loose::nullSafeMember(body["merchantInfo"], "saleUnitId") : "";
    return listed({{"transactionList", rows(kSaleUnitTransactionCount, w, [&](int64_t i) {
                                         // Twenty rows share a month, counting back from December:
                                         // row 45 gives 12 - 2, "2024-10". January ends at row
                                         // 239, the last index this formula can date.
                                         return plat::Json{{"tovanTransactionId", saleUnit + "-" + std::to_string(i)},
                                                           {"transactionMonth", "2024-" + std::to_string(12 - i / 20)}};
                                     })}});
}

void installListRoutes(LocalService& service, RouteAccess access) {
    service.setRoute("v2/merchant/transaction/latest", purchasesFiller, access);
    service.setRoute("v2/merchant/transaction", saleUnitHistoryFiller, access);
    service.setRoute("v2/merchant/transaction/due", duePaymentsFiller, access);
    // The archive shares paymentList with the due list, without the total; its ids also start at
    // "D0".
    service.setRoute("v2/merchant/transaction/archive", [](const Request& request) {
        return paymentList(request, kArchivedPaymentCount, false);
    }, access);
    service.setRoute("chatV01/getAllRecentMessagesV01", latestPeopleFiller, access);
    service.setRoute("chatV02/getMessagesByUserV02", userHistoryFiller, access);
    service.setRoute("saleUnit/searchWithLocation", merchantSearchFiller, access);
}

}  // namespace tovan::service
