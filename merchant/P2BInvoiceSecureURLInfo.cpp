/*
 * Reads an invoice document's secure address out of a service answer, and asks for that address
 * through a data handler obtained from the factory. The fetch calls shared_from_this(), so the
 * object must already be owned by a shared_ptr when it is called.
 */
#include "merchant/P2BInvoiceSecureURLInfo.h"

#include "core/net/P2PDataHandlerFactory.h"
#include "merchant/TransactionDataHandler.h"
#include "platform/base/LooseValue.h"
#include "platform/base/RunLoop.h"

namespace tovan {

void P2BInvoiceSecureURLInfo::writeToObjectWithParams(const plat::Json& json, const plat::Json&) {
    if (!json.is_object()) return;
    auto info = json.find("invoiceInfo");
    if (info == json.end() || !info->is_object()) return;
    auto url = info->find("invoiceURL");
    if (url == info->end() || url->is_null()) return;
    invoiceSecureURL = plat::loose::textOf(*url);
}

void P2BInvoiceSecureURLInfo::fetchInvoiceSecureURLWithIdAndURLWithCompletionHandler(
    const std::string& invoiceId, const std::string& invoiceUrl,
    std::function<void(std::shared_ptr<Response>)> completion) {
    auto handler = P2PDataHandlerFactory::createTransactionDataHandlerForTypeWithCallerReference(0, shared_from_this());
    if (!handler) {
        // No merchant service layer to send it with: the caller still hears that nothing went.
        auto response = BaseDataHandler::notSentResponse(shared_from_this());
        // Posted to the main queue instead of called in place, so the completion runs after this
        // method has returned. An empty completion is tolerated here.
        plat::dispatchMainAsync([response, completion = std::move(completion)] {
            if (completion) completion(response);
        });
        return;
    }
    handler->fetchInvoiceSecureURLForInvoiceIdAndURLWithCompletionHandler(invoiceId, invoiceUrl, std::move(completion));
}

}  // namespace tovan
