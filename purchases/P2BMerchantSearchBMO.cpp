#include "purchases/P2BMerchantSearchBMO.h"

#include "core/net/UtilsSession.h"
#include "core/net/detail/PagedListRequest.h"
#include "merchant/P2BMerchantInfo.h"
#include "platform/base/LooseValue.h"

namespace tovan {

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
    plat::Json body = {{"tokenID", Utils::getTokenID()},
                       {"pageInfo", {{"startIndex", std::to_string(from)}, {"endIndex", std::to_string(to)}}}};
    if (!text.empty()) body["searchString"] = text;
    body["locationInfo"] = {{"latitude", ""}, {"longitude", ""}};
    detail::postListPage(detail::ListService::PersonToBusiness, "MERCHANT_SEARCH_LOCATION_URL", body, false,
                         shared_from_this(), std::move(completion));
}

void P2BMerchantSearchBMO::fetchMerchantDetailsForMerchantSerialNumberAndMerchantSalesUnitIdWithCompletionHandler(
    const std::string& serialNumber, const std::string& saleUnitId, ResponseBlock completion) {
    saleUnitIdUnderValidation_ = saleUnitId;
    validateMerchant.reset();
    plat::Json body = {{"tokenID", Utils::getTokenID()}, {"pageInfo", {{"startIndex", "0"}, {"endIndex", "20"}}}};
    if (!serialNumber.empty()) body["searchString"] = serialNumber;
    body["locationInfo"] = {{"latitude", ""}, {"longitude", ""}};
    auto self = shared_from_this();
    detail::postListPage(
        detail::ListService::PersonToBusiness, "MERCHANT_SEARCH_LOCATION_URL", body, false, self,
        [self, completion = std::move(completion)](std::shared_ptr<Response> reply) {
            self->saleUnitIdUnderValidation_.clear();
            auto response = Response::initWithEmptyResult(self);
            if (reply) response->responseInfo = reply->responseInfo;
            response->result = self->validateMerchant;
            if (completion) completion(response);
        },
        {{"fetchMerchantDetails", "fetchMerchantDetails"}});
}

plat::Json P2BMerchantSearchBMO::readObject(const plat::Json&) { return plat::Json::object(); }

void P2BMerchantSearchBMO::writeToObjectWithParams(const plat::Json& json, const plat::Json& params) {
    const bool validation = params.is_object() && plat::loose::nullSafeMember(params, "fetchMerchantDetails") ==
                                                      "fetchMerchantDetails";
    if (!json.is_array()) return;
    if (validation) {
        // When the reply lists the sale unit more than once, the last row wins.
        for (const auto& row : json) {
            if (!row.is_object() || plat::loose::nullSafeMember(row, "saleUnitId") != saleUnitIdUnderValidation_) continue;
            validateMerchant = P2BMerchantInfo::merchantFromJson(row);
            validateMerchant->merchantType = 1;
        }
        return;
    }
    for (const auto& row : json) merchantList.push_back(row);
}

}  // namespace tovan
