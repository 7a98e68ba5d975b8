#include "p2p/PendingTransactionBL.h"

#include "core/net/ServiceValueConverter.h"
#include "p2p/PaymentServiceAccess.h"
#include "platform/base/LooseValue.h"

namespace tovan {

void PendingTransactionBL::chekMemoryForWebAcessLayer() {
    if (!objWebAcessPendingTransaction) objWebAcessPendingTransaction = std::make_shared<PaymentServiceAccess>();
}

void PendingTransactionBL::callPendingTransactionWithBlock(WebserviceCallback block) {
    // Each call gets a connection of its own and is answered through its own block: a second
    // call while the first is under way neither cancels the first nor takes its answer.
    auto access = std::make_shared<PaymentServiceAccess>();
    objWebAcessPendingTransaction = access;
    setBlockWebserviceCallback(block);
    std::weak_ptr<PendingTransactionBL> weak = shared_from_this();
    std::weak_ptr<PaymentServiceAccess> weakAccess = access;
    access->getReceivePendingTransactionWithBlock(
        [weak, weakAccess, block = std::move(block)](const std::optional<plat::net::HttpResponse>& response,
                                                     const std::optional<std::string>& body,
                                                     const std::optional<plat::net::HttpError>& error) {
            auto self = weak.lock();
            if (!self) return;
            self->setBlockWebserviceCallback(block);
            self->answering_ = weakAccess;
            self->checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(response, body, error,
                                                                                 kPendingTransactionTag);
            self->answering_.reset();
        });
}

void PendingTransactionBL::webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) {
    if (tag != kPendingTransactionTag) return;
    // The connection that answered is done; a later call's connection runs on.
    if (auto answered = answering_.lock()) answered->removeConnection();
    // Any waiting amount that needs BankID holds the user's money: one such element is enough.
    bool required = false;
    if (reply && reply->is_object()) {
        if (auto list = reply->find("lstTransactionDTO"); list != reply->end() && list->is_array()) {
            for (const auto& element : *list) {
                if (!element.is_object()) continue;
                auto flag = element.find("isBankIDRequired");
                if (flag != element.end() && !flag->is_null() && toBool(plat::loose::textOf(*flag))) required = true;
            }
        }
    }
    isBankIdRequiredForPeningTransaction = required;
    if (blockWebserviceCallback) blockWebserviceCallback(std::any(), 0, kPendingTransactionTag);
}

void PendingTransactionBL::cancelPendingTransactionRequest() {
    if (objWebAcessPendingTransaction) objWebAcessPendingTransaction->removeConnection();
}

}  // namespace tovan
