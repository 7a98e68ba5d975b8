/*
 * Builds the vendor identity, either from values passed in or from the deployment's settings; both
 * ways end in the same factory.
 */
#include "instore/terminal/TKVendorInfo.h"

#include "platform/base/Settings.h"

namespace tovan {

TKVendorInfo::TKVendorInfo(std::string appId, uint64_t providerBitmask)
    : appId(std::move(appId)), providerBitmask(providerBitmask) {}

std::shared_ptr<TKVendorInfo> TKVendorInfo::initWithAppIdProviderBitmask(const std::string& appId,
                                                                        uint64_t providerBitmask) {
    return std::make_shared<TKVendorInfo>(appId, providerBitmask);
}

std::shared_ptr<TKVendorInfo> TKVendorInfo::fromSettings() {
    const plat::Json mask = plat::Settings::value("terminalProviderBitmask");
    // A setting that is not an unsigned number gives 0, a mask with no provider bit set.
    const uint64_t bits = mask.is_number_unsigned() ? mask.get<uint64_t>() : 0;
    return initWithAppIdProviderBitmask(plat::Settings::string("terminalAppId"), bits);
}

}  // namespace tovan
