#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/iSerializableProtocol.h"
#include "core/store/HXDBDataBaseCacheProtocol.h"
#include "core/store/HXSQLQuery.h"
#include "platform/base/Types.h"
#include "ui/P2PImage.h"
#include "ui/TVNMenuProtocol.h"

namespace tovan {

class HXDBDataTable;

// A merchant's sale unit: the shop, web shop, invoice issuer or mini store the user pays.
// Text fields hold a text or nothing; a new record has every number 0 and every flag NO.
class P2BMerchantInfo : public HXDBDataBaseCacheProtocol,
                        public TVNMenuProtocol,
                        public iSerializableProtocol,
                        public std::enable_shared_from_this<P2BMerchantInfo> {
public:
    std::optional<std::string> saleUnitId;
    std::optional<std::string> serialNumber;
    std::optional<std::string> saleUnitName;
    std::optional<std::string> saleUnitType;
    std::optional<std::string> companyName;
    std::optional<std::string> distance;    // set by the merchant search
    std::optional<std::string> merchantId;  // set by the in-store side
    std::optional<std::string> terminalId;
    // 100 active, 200 or 300 blocked, 400 inactive, 0 never received.
    int32_t status = 0;
    P2PImage merchantImage;
    bool canCheckout = false;
    int64_t pendingRequestCount = 0;
    std::optional<std::string> merchantWebsite;
    // One line: "address1, address2, postalCode city", each part only when not empty.
    std::optional<std::string> merchantAddress;
    std::optional<std::string> merchantOrganisationNumber;
    uint64_t merchantTerminalinternalIdentifier = 0;
    bool isP2BMerchant = false;
    bool supportsMultiplePaymentProviders = false;
    // 0 none, 1 P2B merchant (every record read from the database), 3 in-app merchant,
    // 4 no fee, message or order lines on the live payment, 5 e-commerce, 6 invoice issuer.
    int32_t merchantType = 0;
    std::optional<std::string> storeURL;
    // Prefix of the mini store's hand-back address.
    std::optional<std::string> redirectionURL;
    uint64_t merchantSubType = 0;  // 0 "P2B", 1 "MINISTORE", 2 "P2B_MINISTORE"

    // The sale-unit id: the merchant's identity in the recent-items lists and the database.
    std::string fetchUniqueId() const override;

    // --- the menu strip
    std::string getMenuTitle() const override { return saleUnitName.value_or(""); }
    std::string getMenuImageId() const override { return std::to_string(merchantImage.logoId); }

    // The subtype's text, or the empty text for a value outside the table.
    std::string merchantSubtype() const;
    // The subtype of a text of the table; none for any other text.
    static std::optional<uint64_t> subTypeFromText(const std::string& text);
    // The merchant type for `saleUnitType`; 3 and values outside 1 to 6 leave it as it was.
    void assignMerchantType();

    // The record is never sent: an empty object.
    plat::Json readObject(const plat::Json& params) override;
    // Fills the record from a sale-unit object; an absent or null member leaves its field.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;
    // A new record filled from a sale-unit object (a purchase's "merchant", a search row).
    static std::shared_ptr<P2BMerchantInfo> merchantFromJson(const plat::Json& json);

    // Stores the record in the local database as one transaction: operation 1 the user paid
    // this merchant, 0 the user picked it from a search, any other value refreshes the
    // merchant's own rows only. On success a paid or picked merchant heads its recent list in
    // memory. The block gets the transaction's success once, before the call returns.
    void insertSelectedMerchantToDatabaseForMerchantOperationTypeWithCompletionHandler(
        uint64_t operationType, const std::function<void(bool ok)>& completion);
    // The statements of that transaction, in the order they run.
    std::vector<HXSQLQuery> queriesForMerchantOperationType(uint64_t operationType) const;

    // A new record from one row of a read over Merchant_Table joined to Image_Table. Such a
    // record is always of type 1 and has no store or hand-back address.
    static std::shared_ptr<P2BMerchantInfo> getMerchantForRowFromTable(long row, const HXDBDataTable& table);
    // One record per row, in row order.
    static std::vector<std::shared_ptr<P2BMerchantInfo>> getMerchantListFromTable(const HXDBDataTable& table);
};

}  // namespace tovan
