#include "purchases/P2BMerchantSearchBMO.h"

#include "core/net/UtilsSession.h"
#include "core/net/detail/PagedListRequest.h"
#include "merchant/P2BMerchantInfo.h"
#include "platform/base/LooseValue.h"

namespace tovan {

namespace {

// The body of a merchant search for `text` (none: every merchant), rows `from` to `to`.
plat::Json searchBody(const std::string& text, int64_t from, int64_t to) {
    plat::Json body = {{"tokenID", Utils::getTokenID()},
                       {"pageInfo", {{"startIndex", std::to_string(from)}, {"endIndex", std::to_string(to)}}}};
    if (!text.empty()) body["searchString"] = text;
    body["locationInfo"] = {{"latitude", ""}, {"longitude", ""}};
    return body;
}

}  // namespace

void P2BMerchantSearchBMO::refreshP2BMerchantWithCompletionHandler(const Params& params, ResponseBlock completion) {
    merchantList.clear();
    search(params, 0, 20, std::move(completion));
}

void P2BMerchantSearchBMO::fetchNextRecordWithCompletionHandler(const Params& params, ResponseBlock completion) {
    const auto held = static_cast<int64_t>(merchantList.size());
    search(params, held + 1, held + 20, std::move(completion));
}

void P2BMerchantSearchBMO::search(const Params& params, int64_t from, int64_t to, ResponseBlock completion) {
    std::string text;
    if (auto it = params.find("P2BMerchanSearchtext"); it != params.end()) {
        if (const auto* value = std::any_cast<std::string>(&it->second)) text = *value;
    }
    detail::postListPage(detail::ListService::PersonToBusiness, "MERCHANT_SEARCH_LOCATION_URL",
                         searchBody(text, from, to), false, shared_from_this(), std::move(completion));
}

void P2BMerchantSearchBMO::fetchMerchantDetailsForMerchantSerialNumberAndMerchantSalesUnitIdWithCompletionHandler(
    const std::string& serialNumber, const std::string& saleUnitId, ResponseBlock completion) {
    validateMerchant.reset();
    auto self = shared_from_this();
    detail::postListPage(
        detail::ListService::PersonToBusiness, "MERCHANT_SEARCH_LOCATION_URL", searchBody(serialNumber, 0, 20), false,
        self,
        [self, completion = std::move(completion)](std::shared_ptr<Response> reply) {
            auto response = Response::initWithEmptyResult(self);
            if (reply) response->responseInfo = reply->responseInfo;
            response->result = self->validateMerchant;
            if (completion) completion(response);
        },
        {{"fetchMerchantDetails", "fetchMerchantDetails"}, {"saleUnitId", saleUnitId}});
}

plat::Json P2BMerchantSearchBMO::readObject(const plat::Json&) { return plat::Json::object(); }

void P2BMerchantSearchBMO::writeToObjectWithParams(const plat::Json& json, const plat::Json& params) {
    const bool validation = params.is_object() && plat::loose::nullSafeMember(params, "fetchMerchantDetails") ==
                                                      "fetchMerchantDetails";
    if (!json.is_array()) return;
    if (validation) {
        const std::string saleUnitId = params.value("saleUnitId", std::string());
        // When the reply lists the sale unit more than once, the last row wins.
        for (const auto& row : json) {
            if (!row.is_object() || plat::loose::nullSafeMember(row, "saleUnitId") != saleUnitId) continue;
            validateMerchant = P2BMerchantInfo::merchantFromJson(row);
            validateMerchant->merchantType = 1;
        }
        return;
    }
    for (const auto& row : json) merchantList.push_back(row);
}

}  // namespace tovan
