#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/Response.h"
#include "core/net/iSerializableProtocol.h"

namespace tovan {

// The answer to the request for an invoice document's secure address.
class P2BInvoiceSecureURLInfo : public iSerializableProtocol,
                                public std::enable_shared_from_this<P2BInvoiceSecureURLInfo> {
public:
    std::optional<std::string> invoiceSecureURL;

    void setInvoiceSecureURL(std::optional<std::string> value) { invoiceSecureURL = std::move(value); }

    plat::Json readObject(const plat::Json&) override { return plat::Json::object(); }
    // Takes "invoiceInfo"."invoiceURL" (its text form); a missing or null step leaves the field.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;

    // Asks the merchant service for the address; the Response's result is a new
    // P2BInvoiceSecureURLInfo made by the data handler, not this object.
    void fetchInvoiceSecureURLWithIdAndURLWithCompletionHandler(const std::string& invoiceId,
                                                               const std::string& invoiceUrl,
                                                               std::function<void(std::shared_ptr<Response>)> completion);
};

}  // namespace tovan
