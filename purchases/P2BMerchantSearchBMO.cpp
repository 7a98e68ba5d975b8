/*
 * Searches merchants a window at a time, validates a single merchant and reads the recently
 * selected ones from the local database. Both network calls post the same service request, and
 * writeToObjectWithParams tells their answers apart by the extra params sent along. Search answers
 * add rows to merchantList, while validation answers set validateMerchant. A search stores its
 * text in searchText before posting, because the answer is matched against it on arrival. Network
 * completions run after the activity indicator is switched off.
 */
#include "purchases/P2BMerchantSearchBMO.h"

#include <cmath>
#include <cstdio>

#include "core/net/UtilsSession.h"
#include "core/net/detail/PagedListRequest.h"
#include "core/store/HXDBDataBaseCache.h"
#include "core/store/HXDBFunctions.h"
#include "merchant/P2BMerchantInfo.h"
#include "platform/base/Decimal.h"
#include "platform/base/Device.h"
#include "platform/base/Formatters.h"
#include "platform/base/LooseValue.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

// The inner join drops a search whose merchant row is gone, while the outer join keeps a merchant
// that has no image. Among equal timestamps the higher key comes first.
constexpr const char* kRecentSearchedMerchantsQuery =
    "SELECT * FROM Latest_Searched_Merchant_Table INNER JOIN Merchant_Table ON "
    "Latest_Searched_Merchant_Table.merchant_id = Merchant_Table.pk_merchant_id LEFT OUTER JOIN Image_Table ON "
    "Merchant_Table.image_table_id = Image_Table.pk_image_id ORDER BY "
    "Latest_Searched_Merchant_Table.update_timestamp DESC, Latest_Searched_Merchant_Table.pk_latest_merchant_id DESC;";

// The body of a merchant search for `text` (none: every merchant near the position).
plat::Json searchBody(const std::string& text, int64_t from, int64_t to, const std::string& latitude,
                      const std::string& longitude) {
    plat::Json body = {{"tokenID", Utils::getTokenID()},
                       {"pageInfo", {{"startIndex", std::to_string(from)}, {"endIndex", std::to_string(to)}}}};
    // An empty text leaves the key out altogether, whereas the position is sent even when both its
    // texts are empty.
    if (!text.empty()) body["searchString"] = text;
    body["locationInfo"] = {{"latitude", latitude}, {"longitude", longitude}};
    return body;
}

void showNetworkActivity(bool visible) {
    plat::ui::Application::sharedApplication().networkActivityIndicatorVisible = visible;
}

std::string paramText(const P2BMerchantSearchBMO::Params& params) {
    if (auto it = params.find("P2BMerchanSearchtext"); it != params.end()) {
        // The pointer form of any_cast gives null for another type instead of throwing, so a value
        // stored as a char pointer, for example, counts as no text.
        if (const auto* value = std::any_cast<std::string>(&it->second)) return *value;
    }
    return {};
}

}  // namespace

void P2BMerchantSearchBMO::setSearchKey(const Params& params) { searchText = paramText(params); }

std::map<std::string, std::string> P2BMerchantSearchBMO::getLatitudeAndLongitude() const {
    const LocationCoordinate where = AppDelegate::sharedDelegate().currentCoordinate;
    // The callback fills this in through a reference to a local, so the check has to call back
    // before it returns. Without a call the position counts as not permitted.
    bool permitted = false;
    AppDelegateExtension::sharedManager().checkLocationServiceAuthorizationStaus(
        [&](bool enabled, bool authorised) { permitted = enabled && authorised; });
    const bool valid = std::isfinite(where.latitude) && std::isfinite(where.longitude) &&
                       std::fabs(where.latitude) <= 90 && std::fabs(where.longitude) <= 180;
    if (!permitted || !valid || where.latitude == 0.0 || where.longitude == 0.0) {
        return {{"latitude", ""}, {"longitude", ""}};
    }
    // Within the ranges checked above "%f" writes at most 11 characters, as in "-180.000000", so
    // the buffers cannot cut a value short.
    char latitude[64], longitude[64];
    std::snprintf(latitude, sizeof latitude, "%f", where.latitude);
    std::snprintf(longitude, sizeof longitude, "%f", where.longitude);
    return {{"latitude", latitude}, {"longitude", longitude}};
}

std::string P2BMerchantSearchBMO::distanceText(const plat::Json& distance) {
    if (distance.is_null()) return {};
    const plat::Decimal metres = plat::Decimal::fromString(plat::loose::textOf(distance));
    if (metres.isNaN()) return {};
    // Rounding comes before the comparison so that 999.6 turns into 1000 and reads as kilometres,
    // not as "1000 m"; 999.4 stays "999 m".
    const plat::Decimal whole = metres.rounded(0, plat::Decimal::Rounding::Plain);
    if (whole > plat::Decimal(999)) {
        // Whole metres to kilometres: the same digits three places further right.
        const plat::Decimal kilometres = plat::Decimal::fromString(whole.toString() + "e-3");
        if (kilometres.isNaN()) return {};
        // Written with the phone's own decimal separator ("2,54 km" in Norwegian).
        std::string text = Utils::convertDecimalToTwoDigit(kilometres);
        const std::string separator = plat::NumberFormatter(plat::Device::preferredLanguageCode()).decimalSeparator();
        if (const size_t point = text.find('.'); point != std::string::npos && !separator.empty())
            text.replace(point, 1, separator);
        return text + " km";
    }
    return whole.toString() + " m";
}

void P2BMerchantSearchBMO::refreshP2BMerchantWithCompletionHandler(const Params& params, ResponseBlock completion) {
    // Emptied at once and not on the answer, because answers only append: old rows would otherwise
    // stay in front of the new ones. A list that is still none stays none.
    if (merchantList) merchantList->clear();
    search(params, 0, kPageSize, std::move(completion));
}

void P2BMerchantSearchBMO::fetchNextRecordWithCompletionHandler(const Params& params, ResponseBlock completion) {
    // The service's windows include both ends: the rows held are 0 to held - 1, so the next
    // window starts at held, as wide as the first.
    const auto held = static_cast<int64_t>(merchantList ? merchantList->size() : 0);
    // With 21 rows held, for example, the window asked for is 21 to 41.
    search(params, held, held + kPageSize, std::move(completion));
}

void P2BMerchantSearchBMO::search(const Params& params, int64_t from, int64_t to, ResponseBlock completion) {
    // Has to come before the request: writeToObjectWithParams drops an answer whose "Searchtext"
    // differs from searchText.
    setSearchKey(params);
    showNetworkActivity(true);
    // An answer that is not a list leaves this true, so a page that brought nothing usable does
    // not end the paging.
    isFetchNextRecordRequired = true;
    const std::string text = paramText(params);
    const auto position = getLatitudeAndLongitude();
    detail::postListPage(detail::ListService::PersonToBusiness, "MERCHANT_SEARCH_LOCATION_URL",
                         searchBody(text, from, to, position.at("latitude"), position.at("longitude")), false,
                         shared_from_this(),
                         [completion = std::move(completion)](std::shared_ptr<Response> response) {
                             showNetworkActivity(false);
                             if (completion) completion(response);
                         },
                         {{"Searchtext", text}});
}

void P2BMerchantSearchBMO::fetchMerchantDetailsForMerchantSerialNumberAndMerchantSalesUnitIdWithCompletionHandler(
    const std::string& serialNumber, const std::string& saleUnitId, ResponseBlock completion) {
    // Cleared first, or a reply without the sale unit would hand out the merchant of the previous
    // validation.
    validateMerchant.reset();
    showNetworkActivity(true);
    auto self = shared_from_this();
    // Sends the serial number as the search text and no position. The two params come back with
    // the answer: the first marks it as a validation, the second names the row to keep.
    detail::postListPage(
        detail::ListService::PersonToBusiness, "MERCHANT_SEARCH_LOCATION_URL", searchBody(serialNumber, 0, 20, "", ""),
        false, self,
        [self, completion = std::move(completion)](std::shared_ptr<Response> reply) {
            showNetworkActivity(false);
            // Only the status is taken over from the reply. The result is whatever
            // writeToObjectWithParams left in validateMerchant, so the rows must have been written
            // before this block runs.
            auto response = Response::initWithEmptyResult(self);
            if (reply) response->responseInfo = reply->responseInfo;
            response->result = self->validateMerchant;
            if (completion) completion(response);
        },
        {{"fetchMerchantDetails", "fetchMerchantDetails"}, {"saleUnitId", saleUnitId}});
}

void P2BMerchantSearchBMO::fetchRecentSelectedMerchantFromDatabase(
    std::function<void(std::optional<MerchantList>)> completion) {
    HXDBFunctions::sharedDBFunctions().readFromTableExecutingQueryWithCompletion(
        HXSQLQuery(kRecentSearchedMerchantsQuery),
        [completion = std::move(completion)](std::optional<HXDBDataTable> table) {
            std::optional<MerchantList> merchants;
            // A failed read passes none on and leaves the cached list as it was.
            if (table) {
                merchants = P2BMerchantInfo::getMerchantListFromTable(*table);
                // The cache gets its copy here, before the list is moved into the completion
                // below.
                HXDBDataBaseCache::sharedDBCache().latestSearchedMerchantList = *merchants;
            }
            if (completion) completion(std::move(merchants));
        });
}

// The request body is built by searchBody, so the object has nothing to add.
plat::Json P2BMerchantSearchBMO::readObject(const plat::Json&) { return plat::Json::object(); }

void P2BMerchantSearchBMO::writeToObjectWithParams(const plat::Json& json, const plat::Json& params) {
    const bool validation = params.is_object() && plat::loose::nullSafeMember(params, "fetchMerchantDetails") ==
                                                      "fetchMerchantDetails";
    // This branch returns before merchantList and the paging flag are touched, so a validation
    // does not disturb the search on screen.
    if (validation) {
        if (!json.is_array()) return;
        const std::string saleUnitId = plat::loose::nullSafeMember(params, "saleUnitId");
        // When the reply lists the sale unit more than once, the last row wins.
        for (const auto& row : json) {
            if (!row.is_object() || plat::loose::nullSafeMember(row, "saleUnitId") != saleUnitId) continue;
            validateMerchant = P2BMerchantInfo::merchantFromJson(row);
            validateMerchant->merchantType = 1;
            validateMerchant->distance = "";
        }
        return;
    }
    // Created before the type check, so even an answer that is not a list turns none into an empty
    // list.
    if (!merchantList) merchantList.emplace();
    if (!json.is_array()) return;
    isFetchNextRecordRequired = static_cast<int64_t>(json.size()) >= kPageSize;
    // An answer for a text the user has since changed belongs to no search on screen.
    if (plat::loose::nullSafeMember(params, "Searchtext") != searchText) return;
    for (const auto& row : json) {
        if (!row.is_object()) continue;
        auto merchant = P2BMerchantInfo::merchantFromJson(row);
        merchant->merchantType = 1;
        merchant->distance = "";
        if (auto it = row.find("distance"); it != row.end() && !it->is_null()) merchant->distance = distanceText(*it);
        merchantList->push_back(std::move(merchant));
    }
}

}  // namespace tovan
