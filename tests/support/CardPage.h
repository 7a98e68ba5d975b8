#pragma once
#include <string>

#include "platform/base/Types.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"
#include "tests/support/LocalService.h"

namespace tovan::test {

// A card typed on the card acquirer's page of the transaction, posted as the page's form posts
// it, whether or not the service holds the page.
inline void postCardForm(RunningService& running, const std::string& transaction, const std::string& number,
                         const std::string& expiry) {
    plat::net::HttpRequest request;
    request.method = "POST";
    request.url = running.url("pages/card/submit");
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = plat::toBytes(
        plat::net::formEncode({{"pspTransactionId", transaction}, {"cardNumber", number}, {"expiry", expiry}}));
    plat::net::HttpClient::sendBlocking(request, running.trustsOwnCertificate());
}

// The same on a page opened for the transaction first unless it is open already. True when the
// service then holds a card for the transaction.
inline bool typeCardOnPage(RunningService& running, const std::string& transaction, const std::string& number,
                           const std::string& expiry) {
    running.service.world().openCardPage(transaction, "127.0.0.1");
    postCardForm(running, transaction, number, expiry);
    const auto card = running.service.world().cardFromPage(transaction);
    return card.has_value();
}

}  // namespace tovan::test
