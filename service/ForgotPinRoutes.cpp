/*
 * Installs the routes a user with a forgotten PIN goes through: fetch the registered card, prove
 * it, and set a new PIN. A shared wrapper checks the token and the mobile number before any route
 * decides, then hands it the user, the plain body, the decrypted members and the token. Nothing is
 * remembered between the calls, so the route that sets a PIN by card proves the card again.
 */
#include "service/ForgotPinRoutes.h"

#include <algorithm>

#include "service/OperatorWorld.h"
#include "service/ProfileRoutes.h"
#include "service/detail/Replies.h"

namespace tovan::service {

namespace {

using detail::bodyOf;
using detail::kSessionExpired;
using detail::kSuccess;
using detail::member;
using detail::tokenOf;

// Answered when the decrypted mobile number is not the registered user's.
constexpr int kUnknownNumber = 4002;

// Members at the top level for the connection transport's parsers, and the data handlers'
// envelope beside them.
Reply answer(int code, plat::Json result = plat::Json::object()) {
    // The result is copied to the top level before it is moved under "result", so a member such as
    // "paymentCardType" appears in both places. The names set below win over members of the same
    // name in the copy.
    plat::Json reply = result;
    reply["errorCode"] = std::to_string(code);
    reply["responseInfo"] = {{"responseCode", std::to_string(code)}, {"responseMessage", ""}};
    reply["result"] = std::move(result);
    return Reply::json(reply);
}

// The registered card: the default one among the user's cards.
ProfileCard registeredCard(const OperatorWorld::User& user) {
    const auto cards = demoProfileCards(user);
    auto it = std::find_if(cards.begin(), cards.end(), [](const ProfileCard& card) { return card.isDefault; });
    // With no default card the first one stands, which relies on demoProfileCards giving at least
    // one card.
    return it != cards.end() ? *it : cards.front();
}

// Exactly four characters from '0' to '9': "0042" passes, while "042" and "12a4" do not.
bool isNewPin(const std::string& pin) {
    return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Gives the form in which the card has to be typed: the first six characters, six stars and the
// last four. An X becomes 0 before the cut, which shows where the mask reaches into the first six:
// "1234XXXXXXXX5678" gives "123400******5678". A number of another length gives an empty text,
// which cardProved cannot match.
std::string provenCardNumber(const std::string& maskedNumber) {
    if (maskedNumber.size() != 16) return {};
    std::string full = maskedNumber;
    std::replace(full.begin(), full.end(), 'X', '0');
    return full.substr(0, 6) + "******" + full.substr(12);
}

void installForgotPinRoutes(LocalService& service) {
    // The handlers keep this plain pointer, so the service has to outlive its routes.
    LocalService* owner = &service;
    OperatorWorld& world = service.world();
    // Handlers see the body and the members the service decrypted, behind a valid token, and
    // only for the registered user's number.
    auto route = [owner](auto decide) {
        return [owner, decide](const Request& request) {
            const plat::Json body = bodyOf(request);
            // The token is judged first, so an expired session is reported as such whatever number
            // came with it.
            if (!owner->world().knowsToken(tokenOf(request, body))) return answer(kSessionExpired);
            // Read anew for each request, so a change to the registered user takes effect without
            // installing the routes again.
            const OperatorWorld::User user = owner->world().user();
            if (member(request.decrypted, "mobileNumber") != user.mobileNumber) return answer(kUnknownNumber);
            return decide(user, body, request.decrypted, tokenOf(request, body));
        };
    };
    // The card named and the digits typed for it.
    auto cardProved = [](const OperatorWorld::User& user, const std::string& cardId, const std::string& typed) {
        const ProfileCard card = registeredCard(user);
        // Both the card's id and the typed number have to match. The test for an empty text
        // matters because provenCardNumber itself may return one.
        return cardId == card.id && !typed.empty() && typed == provenCardNumber(card.number);
    };

    service.setRoute(world.path("GET_CARD_INFO_URL"),
                     route([owner](const OperatorWorld::User& user, const plat::Json&, const plat::Json&,
                                   const std::string& token) {
                         const ProfileCard card = registeredCard(user);
                         // Only the card number is encrypted, for the token that asked; the type,
                         // expiry and id go out in plain form.
                         return answer(kSuccess, {{"paymentCardType", card.type},
                                                    {"paymentCardNumber", owner->world().encryptForToken(token, card.number)},
                                                    {"paymentCardExpiryYear", card.expiryYear},
                                                    {"paymentCardExpiryMonth", card.expiryMonth},
                                                    {"paymentCardDetailID", card.id}});
                     }));
    service.setRoute(world.path("GET_VALIDATE_CARD_URL"),
                     route([cardProved](const OperatorWorld::User& user, const plat::Json& body,
                                        const plat::Json& fields, const std::string&) {
                         // The id comes from the plain body and the number from the decrypted
                         // members. The result is only reported, not stored.
                         const bool proved = cardProved(user, member(body, "paymentCardDetailID"),
                                                        member(fields, "paymentCardNumber"));
                         return answer(proved ? kSuccess : kCardDoesNotMatch);
                     }));
    service.setRoute(world.path("GET_REACTIVE_PROFILE_BY_CARD_URL"),
                     route([owner, cardProved](const OperatorWorld::User& user, const plat::Json& body,
                                               const plat::Json& fields, const std::string&) {
                         // The same proof as in validation, under other member names. It comes
                         // before the PIN check, so a wrong card is reported even when the PIN is
                         // malformed too.
                         if (!cardProved(user, member(body, "cardID"), member(fields, "cardNumber")))
                             return answer(kCardDoesNotMatch);
                         const std::string pin = member(fields, "newPinNumber");
                         if (!isNewPin(pin)) return answer(kInvalidNewPin);
                         owner->world().setNewPin(pin);
                         return answer(kSuccess);
                     }));
    service.setRoute(world.path("GET_REACTIVE_PROFILE_BY_BANKID_URL"),
                     route([owner](const OperatorWorld::User&, const plat::Json& body, const plat::Json& fields,
                                   const std::string&) {
                         if (member(body, "bankIdStatus") != "1") return answer(kCardDoesNotMatch);
                         const std::string pin = member(fields, "newPinNumber");
                         // The rule of the card route holds here as well: a malformed PIN is
                         // refused before setNewPin is reached.
                         if (!isNewPin(pin)) return answer(kInvalidNewPin);
                         owner->world().setNewPin(pin);
                         return answer(kSuccess);
                     }));
}

}  // namespace tovan::service
