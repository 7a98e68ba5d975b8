#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/net/Response.h"
#include "core/net/iSerializableProtocol.h"

namespace tovan {

class P2BMerchantInfo;

// Merchant search, page by page. Rows are the server's sale-unit objects.
class P2BMerchantSearchBMO : public iSerializableProtocol, public std::enable_shared_from_this<P2BMerchantSearchBMO> {
public:
    using ResponseBlock = std::function<void(std::shared_ptr<Response>)>;
    using Params = std::map<std::string, std::any>;

    std::vector<plat::Json> merchantList;  // all merchants found so far

    // params "P2BMerchanSearchtext": the search text. Empties the list, asks for 0 to 20.
    void refreshP2BMerchantWithCompletionHandler(const Params& params, ResponseBlock completion);
    // From the number of merchants held plus 1 to that number plus 20.
    void fetchNextRecordWithCompletionHandler(const Params& params, ResponseBlock completion);

    // The merchant found by the last validation, or none.
    std::shared_ptr<P2BMerchantInfo> validateMerchant;
    // Asks for the merchant by its serial number and keeps the row of the given sale unit.
    // The block's Response carries the reply's status and, as its result, the merchant found
    // or none; a successful reply without the sale unit means the merchant is not available.
    void fetchMerchantDetailsForMerchantSerialNumberAndMerchantSalesUnitIdWithCompletionHandler(
        const std::string& serialNumber, const std::string& saleUnitId, ResponseBlock completion);

    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;

private:
    void search(const Params& params, int64_t from, int64_t to, ResponseBlock completion);
};

}  // namespace tovan
