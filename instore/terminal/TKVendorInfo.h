#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace tovan {

// The application's identity towards the terminals: the vendor application id sent in every
// transaction request, and the payment providers it stands for, one bit each.
class TKVendorInfo {
public:
    TKVendorInfo(std::string appId, uint64_t providerBitmask);
    static std::shared_ptr<TKVendorInfo> initWithAppIdProviderBitmask(const std::string& appId,
                                                                      uint64_t providerBitmask);
    // The values agreed with the terminal vendor for this deployment: the settings
    // "terminalAppId" and "terminalProviderBitmask".
    static std::shared_ptr<TKVendorInfo> fromSettings();

    const std::string appId;
    const uint64_t providerBitmask;
};

}  // namespace tovan
