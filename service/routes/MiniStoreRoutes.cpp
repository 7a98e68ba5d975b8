// The mini-store room of the merchant service: the shop's pages, which make the person's orders,
// and the approve that pays only such an order.
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "service/LocalService.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "service/world/detail/MerchantWorld.h"
#include "service/routes/Replies.h"

namespace tovan::service::merchant {

namespace {

using detail::bodyOf;
using detail::tokenOf;

// How long an order a shop's page made waits to be paid, as long as a BankID page lasts.
constexpr double kOrderSeconds = 5 * 60;

// A page of the mini store, in the language the route set (ReplyLanguage).
Reply htmlReply(const std::string& title, const std::string& body, int status = 200) {
    const std::string language = worded("en", "nb");
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Content-Language", language}};
    reply.body = "<!DOCTYPE html>\n<html lang=\"" + language + "\"><head><meta charset=\"utf-8\"><title>" + title +
                 "</title></head>\n<body>\n<h1>" + title + "</h1>\n" + body + "</body></html>\n";
    return reply;
}

}  // namespace

void installMiniStoreRoutes(LocalService& service, const std::shared_ptr<World>& world) {
    LocalService* owner = &service;
    service.setRoute("v1/payment/ministore/approve", approveRoute(service, world, "tovanTransactionId", Road::MiniStore));
    service.setRoute("v1/payment/ministore/authenticate", authenticateRoute(service, world));

    // --- the mini store's pages (plain HTML, GET): the shop makes a fresh order each time it
    // is shown to a session (the app sends its request token), the order of that session's
    // person, and its "Buy" link (id "buy" in any language) hands that order back to the app
    // at the redirect address. A page shown without a session makes no order and offers no
    // "Buy". An order nobody paid goes after kOrderSeconds, and a person's orders beyond
    // kUnpaidPerPersonAndRoad let her oldest go. The pages and the order's text are
    // in the phone's language (its Accept-Language).
    service.setRoute("pages/ministore", [owner, world](const Request& request) {
        const ReplyLanguage language(request);
        const auto person = owner->world().userForToken(tokenOf(request, plat::Json::object()));
        std::string body = std::string("<p>") + worded("Socks, 3 pairs: kr 89.00", "Sokker, 3 par: kr 89,00") + "</p>\n";
        if (person) {
            std::string id;
            {
                std::lock_guard lock(world->mutex);
                world->dropExpiredOrders();
                id = world->newId();
                Payment order{"204", 8900, 5, false, worded("Minibutikken order ", "Minibutikken ordre ") + id};
                order.owner = person->mobileNumber;
                order.madeAt = serviceStamp(std::time(nullptr));
                world->addUnpaid(id, std::move(order), kOrderSeconds);
            }
            const std::string buy = miniStorePage(owner->rootUrl(), "/paid?transactionId=" + id);
            body += "<p><a id=\"buy\" href=\"" + buy + "\">" + worded("Buy", "Kjøp") + "</a></p>\n";
        } else {
            body += std::string("<p>") + worded("Open the shop in Tovan to buy.", "Åpne butikken i Tovan for å kjøpe.") +
                    "</p>\n";
        }
        body += std::string("<p><a href=\"tel:+4722000000\">") + worded("Call the shop", "Ring butikken") + "</a></p>\n";
        return htmlReply("Minibutikken", body);
    });
    service.setRoute("pages/ministore/paid", [](const Request& request) {
        const ReplyLanguage language(request);
        return htmlReply("Minibutikken", std::string("<p>") +
                                             worded("The order is handed to Tovan.", "Bestillingen er sendt til Tovan.") +
                                             "</p>\n");
    });
    service.setRoute("pages/ministore/receipt", [world](const Request& request) {
        const ReplyLanguage language(request);
        const std::string query = request.query;
        const std::string prefix = "transactionId=";
        const size_t at = query.find(prefix);
        std::string id = at == std::string::npos ? std::string() : query.substr(at + prefix.size());
        id = id.substr(0, id.find('&'));
        std::lock_guard lock(world->mutex);
        world->dropExpiredOrders();
        auto it = world->payments.find(id);
        if (it == world->payments.end() || it->second.merchant != "204") return htmlReply("Minibutikken", "", 404);
        const bool paid = it->second.status == 3;
        return htmlReply("Minibutikken", worded("<p>Order ", "<p>Ordre ") + id +
                                             (paid ? worded(" is paid", " er betalt") : worded(" is not paid", " er ikke betalt")) +
                                             worded(": kr 89.00</p>\n<p>Thank you for shopping with us.</p>\n",
                                                    ": kr 89,00</p>\n<p>Takk for handelen.</p>\n"));
    });
}

}  // namespace tovan::service::merchant
