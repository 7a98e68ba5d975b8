/*
 * Builds the page section from the two indexes; a start of 20 and an end of 0 give only
 * "startIndex": 20.
 */
#include "merchant/P2BPageInfoRequest.h"

#include "merchant/detail/RequestSection.h"

namespace tovan {

plat::Json P2BPageInfoRequest::readObject(const plat::Json&) {
    plat::Json inner = plat::Json::object();
    inner["startIndex"] = startIndex;
    if (endIndex != 0) inner["endIndex"] = endIndex;
    return detail::storeSection(pageinfo, "pageInfo", std::move(inner));
}

}  // namespace tovan
