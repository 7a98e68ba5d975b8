#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tovan {

// A detected terminal: its Bluetooth connection id, the merchant it advertises and whether it
// serves several payment providers.
class TKTerminal {
public:
    TKTerminal(uint64_t internalIdentifier, std::optional<std::string> merchantId, bool supportsMultiplePaymentProviders)
        : internalIdentifier(internalIdentifier),
          merchantId(std::move(merchantId)),
          supportsMultiplePaymentProviders(supportsMultiplePaymentProviders) {}
    static std::shared_ptr<TKTerminal> initWithInternalIdentifierMerchantIdSupportsMultiplePaymentProviders(
        uint64_t internalIdentifier, std::optional<std::string> merchantId, bool supportsMultiplePaymentProviders) {
        return std::make_shared<TKTerminal>(internalIdentifier, std::move(merchantId), supportsMultiplePaymentProviders);
    }

    const uint64_t internalIdentifier;
    const std::optional<std::string> merchantId;
    const bool supportsMultiplePaymentProviders;
};

}  // namespace tovan
