#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/Response.h"
#include "core/net/iSerializableProtocol.h"

namespace tovan {

class P2BMerchantInfo;

// Merchant search by text near the phone's position, 20 merchants a page; the validation of
// one merchant by its serial number; the recently selected merchants. Main thread only.
class P2BMerchantSearchBMO : public iSerializableProtocol, public std::enable_shared_from_this<P2BMerchantSearchBMO> {
public:
    using ResponseBlock = std::function<void(std::shared_ptr<Response>)>;
    using Params = std::map<std::string, std::any>;
    using MerchantList = std::vector<std::shared_ptr<P2BMerchantInfo>>;

    static constexpr int64_t kPageSize = 20;

    // The text the merchants held belong to; an answer for another text is dropped.
    std::string searchText;
    // The merchants of the current search in reply order, later pages appended; none until
    // the first answer.
    std::optional<MerchantList> merchantList;
    // Another page may exist: set by every request, then by every answer's size (20 or more).
    bool isFetchNextRecordRequired = false;
    // The merchant found by the last validation, or none.
    std::shared_ptr<P2BMerchantInfo> validateMerchant;

    void setSearchText(std::string text) { searchText = std::move(text); }
    void setMerchantList(std::optional<MerchantList> list) { merchantList = std::move(list); }
    void setIsFetchNextRecordRequired(bool required) { isFetchNextRecordRequired = required; }
    void setValidateMerchant(std::shared_ptr<P2BMerchantInfo> merchant) { validateMerchant = std::move(merchant); }
    // searchText becomes the params' "P2BMerchanSearchtext" (a text), else the empty text.
    void setSearchKey(const Params& params);

    // The first page: empties the list now and asks for rows 0 to 20.
    void refreshP2BMerchantWithCompletionHandler(const Params& params, ResponseBlock completion);
    // The next page: from the number of merchants held plus 1 to that number plus 20.
    void fetchNextRecordWithCompletionHandler(const Params& params, ResponseBlock completion);
    // Asks for the merchant by its serial number and keeps the row of the given sale unit.
    // The block's Response carries the reply's status and, as its result, the merchant found
    // or none; a successful reply without the sale unit means the merchant is not available.
    void fetchMerchantDetailsForMerchantSerialNumberAndMerchantSalesUnitIdWithCompletionHandler(
        const std::string& serialNumber, const std::string& saleUnitId, ResponseBlock completion);
    // The recently selected merchants, newest first (none when the read fails); also kept as
    // the cache's recently searched list. The block runs once, on the main thread.
    void fetchRecentSelectedMerchantFromDatabase(std::function<void(std::optional<MerchantList>)> completion);

    // {"latitude", "longitude"}: the phone's last position as "%f" texts when location is
    // permitted and the position is valid and not on a zero axis; otherwise both empty.
    std::map<std::string, std::string> getLatitudeAndLongitude() const;
    // The distance text of a "distance" value in metres: "12 m", "1.00 km"; empty for a value
    // that is not a number.
    static std::string distanceText(const plat::Json& distance);

    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;

private:
    void search(const Params& params, int64_t from, int64_t to, ResponseBlock completion);
};

}  // namespace tovan
