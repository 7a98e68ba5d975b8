#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/iSerializableProtocol.h"
#include "core/store/HXDBDataBaseCacheProtocol.h"
#include "platform/base/Types.h"
#include "ui/TVNMenuProtocol.h"

namespace tovan {

// A merchant's sale unit. Text fields hold a text or nothing.
class P2BMerchantInfo : public HXDBDataBaseCacheProtocol,
                        public TVNMenuProtocol,
                        public iSerializableProtocol,
                        public std::enable_shared_from_this<P2BMerchantInfo> {
public:
    std::optional<std::string> saleUnitId;
    std::optional<std::string> saleUnitName;
    std::optional<std::string> companyName;
    std::optional<std::string> saleUnitType;
    std::optional<std::string> storeURL;
    std::optional<std::string> redirectionURL;

    // The sale-unit id: the merchant's identity in the recent-items lists.
    std::string fetchUniqueId() const override;

    // The merchant's logo: its id (0: none), its update time as received, and the cache key
    // made of both.
    struct MerchantImage {
        int64_t logoId = 0;
        std::optional<std::string> updatedOn;
        std::string logoUrl;
        void updateLogoUrlPath();
    };
    MerchantImage merchantImage;
    std::optional<std::string> serialNumber;
    int64_t merchantType = 0;     // 1 counts for the merchant menu
    int64_t merchantSubType = 0;  // 0 "P2B", 1 "MINISTORE" (a mini store), 2 "P2B_MINISTORE"
    int64_t status = 0;

    // --- the menu strip
    std::string getMenuTitle() const override { return saleUnitName.value_or(""); }
    std::string getMenuImageId() const override { return std::to_string(merchantImage.logoId); }

    // The subtype's text, or the empty text for a value outside the table.
    std::string merchantSubtype() const;
    // The subtype of a text of the table; none for any other text.
    static std::optional<int64_t> subTypeFromText(const std::string& text);
    void assignMerchantType();

    // Fills the record from a sale-unit object; an absent or null member leaves its field.
    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;
    // A new record filled from a sale-unit object (a purchase's "merchant", a search row).
    static std::shared_ptr<P2BMerchantInfo> merchantFromJson(const plat::Json& json);

    // Stores the record in the local database as one transaction: operation 1 the user paid
    // this merchant, 0 the user picked it from a search, any other value refreshes the
    // merchant's own rows only. The block gets the transaction's success on the main thread.
    void insertSelectedMerchantToDatabaseForMerchantOperationTypeWithCompletionHandler(
        uint64_t operationType, std::function<void(bool ok)> completion);
};

}  // namespace tovan
