// The in-app room of the merchant service: requests another application hands over, the merchant
// check before the login and the order's validation, approve and authenticate after it.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "service/LocalService.h"
#include "service/routes/MerchantRoutes.h"
#include "service/routes/P2PRoutes.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/PageRoutes.h"
#include "service/world/detail/Amounts.h"
#include "service/world/detail/MerchantWorld.h"
#include "service/routes/Replies.h"

namespace tovan::service::merchant {

namespace {

using detail::bodyOf;
using detail::tokenOf;

// An in-app order as the operator knows it: the merchant's app and the order id that app gave;
// empty without an order id.
std::string inAppOrderOf(const plat::Json& body) {
    const std::string orderId = text(section(section(body, "transactionInfo"), "transactionSupportData"), "orderId");
    if (orderId.empty()) return {};
    return text(section(body, "merchantInfo"), "appId") + '\n' + orderId;
}

// The answer to an in-app order that is paid already, to its validation and its approve alike:
// nothing is charged again, and the payment that paid it (its id, its paid status) goes back so
// that the app tells the person and hands the merchant's app that payment's result.
Reply paidOrder(const std::string& id, const Payment& p) {
    plat::Json t = transactionJson(id, p);
    t["is3DRequired"] = "false";
    t["terminalURL"] = "";
    return answer(kSuccess, {{"merchantInfo", merchantJson(*merchantBy(kInAppMerchantSerial))}, {"transactionInfo", t}});
}

// How long an order waits to be paid: the app's in-app time-out ("timeOutConfigParam" "INAPP"
// minutes; 5 when that is 0 or less, or absent, as the app reads it), which bounds the whole
// payment on the phone. Past it the app has answered the shop's app, so nothing may pay the
// order any more, and an order nobody pays leaves nothing behind.
double inAppOrderSeconds(const OperatorWorld& world) {
    const plat::Json configuration = world.configuration();
    const plat::Json& timeOuts = section(configuration, "timeOutConfigParam");
    const auto minutes = timeOuts.find("INAPP");
    const int64_t value = minutes != timeOuts.end() && minutes->is_number_integer() ? minutes->get<int64_t>() : 0;
    return static_cast<double>(value > 0 && value < 24 * 60 ? value : 5) * 60;
}

}  // namespace

void installInAppRoutes(LocalService& service, const std::shared_ptr<World>& world) {
    LocalService* owner = &service;
    // The in-app merchant, asked for by its own app: nothing, or the refusal. The identifier is
    // the app that opened the request, and only the merchant's own app may ask in its name. A
    // shop the operator does not let be paid is refused with its reason, as by the payment
    // routes, so the phone can say why.
    auto inAppMerchantRefusal = [](const plat::Json& merchant, const Request& request) -> std::optional<Reply> {
        if (const Merchant* m = merchantBy(text(merchant, "serialNumber")); m && !isPayable(*m))
            return merchantNotPayable(*m, request);
        if (text(merchant, "serialNumber") != kInAppMerchantSerial || text(merchant, "appId") != kInAppMerchantAppId)
            return answer(kMerchantUnknown);
        if (text(merchant, "appIdentifier") != kInAppMerchantAppIdentifier) return answer(kInAppAppNotMerchants);
        return std::nullopt;
    };
    // The merchant check of a request from another application runs when the request arrives,
    // before the login it waits for: any known token may ask it.
    service.setRoute("validate/v01/inApp", [owner, inAppMerchantRefusal](const Request& request) {
        const plat::Json body = bodyOf(request);
        if (!owner->world().knowsToken(tokenOf(request, body))) return answer(kSessionExpired);
        if (auto refusal = inAppMerchantRefusal(body, request)) return std::move(*refusal);
        return answer(kSuccess, {{"merchantInfo", merchantJson(*merchantBy(kInAppMerchantSerial))}});
    });
    // An in-app amount is whole øre, up to the in-app merchant's limit of 50 000 kroner.
    auto inAppAmount = [](const plat::Json& info) -> std::optional<int64_t> {
        const auto ore = detail::paymentOre(text(info, "amount"), detail::AmountIn::Ore);
        return ore && *ore <= 5000000 ? ore : std::nullopt;
    };
    // An amount above that limit is refused with the limit named; one that is no amount at all,
    // as on every other route.
    auto inAppAmountRefused = [](const plat::Json& info) {
        const std::string amount = text(info, "amount");
        if (amount.empty() || amount.find_first_not_of("0123456789") != std::string::npos ||
            amount.find_first_not_of('0') == std::string::npos)
            return refused(kInvalidAmount);
        return answer(kAmountAboveMerchantLimit, plat::Json::object(),
                      worded("The amount is above 50 000 kr, the most a shop's app can ask for in one payment.",
                             "Beløpet er over 50 000 kr, det meste en butikks app kan be om i én betaling."));
    };
    service.setRoute("v1/payment/inapp/validate", route(service, [inAppMerchantRefusal, inAppAmount, inAppAmountRefused, world, owner](
                                                            const Request& request, const plat::Json& body,
                                                            const std::string&, const OperatorWorld::User& person) {
        if (auto refusal = inAppMerchantRefusal(section(body, "merchantInfo"), request)) return std::move(*refusal);
        const std::string order = inAppOrderOf(body);
        if (order.empty()) return answer(kPaymentNotPending);
        const auto ore = inAppAmount(section(body, "transactionInfo"));
        if (!ore) return inAppAmountRefused(section(body, "transactionInfo"));
        const double orderSeconds = inAppOrderSeconds(owner->world());
        std::lock_guard lock(world->mutex);
        const auto [id, p] = world->orderPayment(order, person, orderSeconds);
        if (!p) return answer(kPaymentNotPending);
        if (p->status == 3) return paidOrder(id, *p);
        if (p->status != 5) return answer(kPaymentNotPending);
        // Until it is approved, the order is what its latest request says; a payment held for
        // the card issuer's check keeps the amount that check is for.
        if (!p->awaitsSecureValidation) {
            p->amountOre = *ore;
            p->text = text(section(body, "transactionInfo"), "transactionText");
        }
        return answer(kSuccess, {{"merchantInfo", merchantJson(*merchantBy(kInAppMerchantSerial))},
                                 {"transactionInfo", transactionJson(id, *p)}});
    }));
    service.setRoute("v1/payment/inapp/approve", route(service, [inAppMerchantRefusal, inAppAmount, inAppAmountRefused, world, owner](
                                                           const Request& request, const plat::Json& body,
                                                           const std::string&, const OperatorWorld::User& person) {
        if (auto refusal = inAppMerchantRefusal(section(body, "merchantInfo"), request)) return std::move(*refusal);
        const plat::Json& info = section(body, "transactionInfo");
        const std::string card = text(info, "paymentCardId");
        const std::string order = inAppOrderOf(body);
        if (card.empty() || order.empty()) return answer(kPaymentNotPending);
        const auto ore = inAppAmount(info);
        if (!ore) return inAppAmountRefused(info);
        const auto paying = owner->world().usableCard(person, card);
        if (!paying) return refused(OperatorWorld::kNoSuchCard);
        const double orderSeconds = inAppOrderSeconds(owner->world());
        std::lock_guard lock(world->mutex);
        const auto [id, found] = world->orderPayment(order, person, orderSeconds);
        if (!found) return answer(kPaymentNotPending);
        Payment& p = *found;
        if (p.status == 3) return paidOrder(id, p);
        if (p.status != 5) return answer(kPaymentNotPending);
        p.amountOre = *ore;
        p.text = text(info, "transactionText");
        const bool held = world->approve(id, p, *paying);
        return answer(kSuccess, {{"transactionInfo", {{"tovanTransactionId", id},
                                                      {"is3DRequired", held ? "true" : "false"},
                                                      {"terminalURL", held ? secureValidationPageUrl(*owner, id, person.mobileNumber, *paying) : ""}}}});
    }));
    service.setRoute("v1/payment/inapp/authenticate", route(service, [world, owner](const plat::Json& body,
                                                                                const std::string&,
                                                                                const OperatorWorld::User& person) {
        const std::string id = text(section(body, "transactionInfo"), "tovanTransactionId");
        std::lock_guard lock(world->mutex);
        const int code = authenticateHeld(*owner, *world, id, person, text(section(body, "authenticationInfo"), "3DSecureStatus"));
        if (code != kSuccess) return refusedAfterCheck(code);
        return answer(kSuccess, {{"transactionInfo", {{"tovanTransactionId", id}}}});
    }));

}

}  // namespace tovan::service::merchant
