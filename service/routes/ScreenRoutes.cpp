/*
 * Installs three canned routes whose answers are built from counters, so the same merchantCount
 * gives the same lists on each call.
 */
#include "service/routes/ScreenRoutes.h"

#include <string>

#include "service/routes/ListRoutes.h"
#include "service/routes/Replies.h"

namespace tovan::service {

using detail::saleUnit;

void installScreenRoutes(LocalService& service, int64_t merchantCount) {
    service.setRoute("payment/getReceivePendingTransaction", [](const Request&) {
        return detail::envelope(detail::kSuccess, {{"lstTransactionDTO", plat::Json::array()}});
    });
    // merchantCount is captured by value, since the parameter is gone by the time the route runs.
    service.setRoute("v2/merchant/transaction/latest", [merchantCount](const Request&) {
        plat::Json list = plat::Json::array();
        // Two purchases at merchants of another type come first; they never reach the menu.
        for (int i = 0; i < 2; ++i) {
            list.push_back({{"transactionInfo", {{"tovanTransactionId", "X" + std::to_string(i)}}},
                            {"merchantInfo", {{"saleUnitId", "90" + std::to_string(i)},
                                          {"saleUnitName", "Kiosk " + std::to_string(i)},
                                          {"saleUnitType", "2"}}}});
        }
        // The cap of 40 includes the two entries above: a count of 25 gives 27 entries, a count of
        // 100 stops after 38 merchants, and zero or less leaves just the two.
        for (int64_t i = 0; i < merchantCount && list.size() < 40; ++i) {
            list.push_back({{"transactionInfo", {{"tovanTransactionId", "P" + std::to_string(i)}}},
                            {"merchantInfo", saleUnit(i, "Butikk " + std::to_string(i))}});
        }
        return detail::envelope(detail::kSuccess, {{"transactions", list}}, "Success");
    });
    service.setRoute("saleUnit/searchWithLocation", merchantSearchFiller);
}

}  // namespace tovan::service
