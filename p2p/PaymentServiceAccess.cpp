/*
 * Puts the session's token into a request body and hands it, with the caller's completion, to the
 * shared POST helper, passing this object as the connection.
 */
#include "p2p/PaymentServiceAccess.h"

#include "core/net/TemplateBody.h"
#include "core/net/UtilsSession.h"
#include "core/net/detail/ServicePost.h"

namespace tovan {

void PaymentServiceAccess::getReceivePendingTransactionWithBlock(CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID());
    detail::postRequest(*this, detail::p2pPath("payment/getReceivePendingTransaction"), body.text(), false,
                        std::move(completion));
}

}  // namespace tovan
