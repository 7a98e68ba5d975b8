/*
 * Puts the sale-unit id into a new object on each call and passes it to storeSection with the
 * merchantInfo field.
 */
#include "merchant/P2BMerchantRequest.h"

#include "merchant/detail/RequestSection.h"

namespace tovan {

plat::Json P2BMerchantRequest::readObject(const plat::Json&) {
    plat::Json inner = plat::Json::object();
    detail::putText(inner, "saleUnitId", saleUnitId);
    return detail::storeSection(merchantInfo, "merchantInfo", std::move(inner));
}

}  // namespace tovan
