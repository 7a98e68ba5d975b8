// The invoice room of the merchant service: the person's invoices, their document, approve,
// scheduling and removal from the due list.
#include <memory>
#include <mutex>
#include <string>

#include "service/LocalService.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "service/world/detail/MerchantWorld.h"
#include "service/routes/Replies.h"

namespace tovan::service::merchant {

// The handlers that capture world share its ownership, so it lives as long as they do; the service
// is captured as a bare pointer and must outlive them.
void installInvoiceRoutes(LocalService& service, const std::shared_ptr<World>& world) {
    LocalService* owner = &service;
    service.setRoute("v1/payment/invoice/details", route(service, [world, owner](const plat::Json& body, const std::string&,
                                                                            const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanInvoiceId");
        if (id.empty()) return answer(kPaymentNotPending);
        // Fetched before the lock is taken, so the world's mutex is held just for the lookup and
        // the answer made from it.
        const std::string demo = demoNumber(*owner);
        std::lock_guard lock(world->mutex);
        // Only the person's own invoice, read as it stands: any other payment is no invoice.
        const Payment* found = world->invoice(id, person, demo);
        if (!found) return answer(kPaymentNotPending);
        const Payment& p = *found;
        // The payment belongs to the world and may change once the mutex is free, so the answer is
        // built while the lock is still held. The id comes in under "transactionInfo", but the
        // invoice goes back under "invoiceInfo".
        return answer(kSuccess, {{"invoiceInfo", transactionJson(id, p)},
                                 {"merchantInfo", merchantJson(*merchantBy(p.merchant))}});
    }));
    // Approval is the handler the in-store room uses too; here it is told to read the id from
    // "tovanInvoiceId" and to take Road::Request instead of Road::Instore.
    service.setRoute("v1/payment/invoice/approve", approveRoute(service, world, "tovanInvoiceId", Road::Request));
    service.setRoute("v1/payment/invoice/authenticate", authenticateRoute(service, world));
    service.setRoute("v1/payment/invoice/archive", route(service, [world, owner](const plat::Json& body, const std::string&,
                                                                            const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanInvoiceId");
        if (id.empty()) return answer(kPaymentNotPending);
        const std::string demo = demoNumber(*owner);
        std::lock_guard lock(world->mutex);
        // Only the person's own invoice that still waits: a paid one, or any other payment,
        // keeps its status.
        Payment* p = world->invoice(id, person, demo);
        if (!p || !isUnpaidInvoice(*p)) return answer(kPaymentNotPending);
        // Archiving changes the status and erases nothing: the payment stays in the world under
        // its id.
        p->status = 20;
        return answer(kSuccess);
    }));
    service.setRoute("v1/merchant/invoice/geturl", route(service, [](const plat::Json& body) {
        const std::string id = text(section(body, "invoiceInfo"), "tovanInvoiceId");
        // The id is the last part of the link, so an empty one is refused rather than answered
        // with a link that names no invoice.
        if (id.empty()) return answer(kPaymentNotPending);
        return answer(kSuccess, {{"invoiceInfo", {{"invoiceURL", "https://faktura.tovan.example/secure/" + id}}}});
    }));
    service.setRoute("v1/payment/invoice/schedulePayment", route(service, [owner](const plat::Json& body, const std::string&,
                                                                         const OperatorWorld::User& person) {
        const plat::Json& info = section(body, "schedulingInfo");
        if (text(info, "tovanInvoiceId").empty()) return answer(kPaymentNotPending);
        // Cards are the operator world's, not the merchant world's, so this check needs no lock on
        // the merchant mutex.
        if (!owner->world().holdsUsableCard(person, text(info, "paymentCardId"))) return refused(OperatorWorld::kNoSuchCard);
        return answer(kSuccess);
    }));
}

}  // namespace tovan::service::merchant
