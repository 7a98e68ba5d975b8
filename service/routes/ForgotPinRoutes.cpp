#include "service/routes/ForgotPinRoutes.h"

#include <algorithm>

#include "service/world/OperatorWorld.h"
#include "service/routes/ProfileRoutes.h"
#include "service/routes/Replies.h"

namespace tovan::service {

using detail::answer;

namespace {

using detail::bodyOf;
using detail::kProofsFrozen;
using detail::kSessionExpired;
using detail::kSuccess;
using detail::member;
using detail::tokenOf;

constexpr int kUnknownNumber = 4002;
constexpr int kBankIdNotConfirmed = 1029;  // BankID authentication failed


// The registered card: the default one among the user's cards.
ProfileCard registeredCard(const OperatorWorld::User& user) {
    const auto cards = demoProfileCards(user);
    auto it = std::find_if(cards.begin(), cards.end(), [](const ProfileCard& card) { return card.isDefault; });
    return it != cards.end() ? *it : cards.front();
}

bool isNewPin(const std::string& pin) {
    return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string provenCardNumber(const std::string& maskedNumber) {
    if (maskedNumber.size() != 16) return {};
    std::string full = maskedNumber;
    std::replace(full.begin(), full.end(), 'X', '0');
    return full.substr(0, 6) + "******" + full.substr(12);
}

std::string provenCardNumber(const ProfileCard& card) {
    return card.provenNumber.empty() ? provenCardNumber(card.number) : card.provenNumber;
}

std::string provenCardNumberOfDigits(const std::string& digits) {
    if (digits.size() < 10) return {};
    return digits.substr(0, 6) + "******" + digits.substr(digits.size() - 4);
}

void installForgotPinRoutes(LocalService& service) {
    LocalService* owner = &service;
    OperatorWorld& world = service.world();
    // Handlers see the person of the number sent, the body and the members the service
    // decrypted, behind a valid token. A number the world does not know answers 4002.
    auto route = [owner](auto decide) {
        return [owner, decide](const Request& request) {
            const plat::Json body = bodyOf(request);
            const std::string token = tokenOf(request, body);
            if (!owner->world().knowsToken(token)) return answer(kSessionExpired);
            const auto person = owner->world().person(member(request.decrypted, "mobileNumber"));
            if (!person) return answer(kUnknownNumber);
            return decide(*person, body, request.decrypted, token);
        };
    };
    // The card proofs run on the phone the profile is registered on, known by its channel; any
    // other phone, whatever device id it names, hears that the profile is there but its card is
    // checked elsewhere (BankID still proves it here).
    auto onOwnPhone = [owner](auto decide) {
        return [owner, decide](const OperatorWorld::User& person, const plat::Json& body, const plat::Json& fields,
                               const std::string& token) {
            if (!owner->world().onRegisteredPhone(token, person.mobileNumber)) return answer(kCardCheckOnItsPhone);
            return decide(person, body, fields, token);
        };
    };
    // The card named and the digits typed for it, on her registered phone. Wrong digits count
    // with the phone's wrong SMS codes: the third in a row freezes them for the number, and while
    // they are frozen no digits are judged (2006).
    auto cardProof = [owner](const OperatorWorld::User& person, const std::string& cardId, const std::string& typed) {
        OperatorWorld& w = owner->world();
        if (w.isFrozen(person.mobileNumber)) return kProofsFrozen;
        const ProfileCard card = registeredCard(person);
        if (cardId == card.id && !typed.empty() && typed == provenCardNumber(card)) {
            w.countRightProof(person.mobileNumber);
            return kSuccess;
        }
        return w.countWrongProof(person.mobileNumber) ? kProofsFrozen : kCardDoesNotMatch;
    };

    service.setRoute(world.path("GET_CARD_INFO_URL"),
                     route(onOwnPhone([owner](const OperatorWorld::User& person, const plat::Json&, const plat::Json&,
                                              const std::string& token) {
                         const ProfileCard card = registeredCard(person);
                         return answer(kSuccess, {{"paymentCardType", card.type},
                                                    {"paymentCardNumber", owner->world().encryptForToken(token, card.number)},
                                                    {"paymentCardExpiryYear", card.expiryYear},
                                                    {"paymentCardExpiryMonth", card.expiryMonth},
                                                    {"paymentCardDetailID", card.id}});
                     })));
    service.setRoute(world.path("GET_VALIDATE_CARD_URL"),
                     route(onOwnPhone([cardProof](const OperatorWorld::User& person, const plat::Json& body,
                                                  const plat::Json& fields, const std::string&) {
                         return answer(cardProof(person, member(body, "paymentCardDetailID"),
                                                 member(fields, "paymentCardNumber")));
                     })));
    service.setRoute(world.path("GET_REACTIVE_PROFILE_BY_CARD_URL"),
                     route(onOwnPhone([owner, cardProof](const OperatorWorld::User& person, const plat::Json& body,
                                                         const plat::Json& fields, const std::string& token) {
                         const std::string pin = member(fields, "newPinNumber");
                         if (!isNewPin(pin)) return answer(kInvalidNewPin);
                         const int code = cardProof(person, member(body, "cardID"), member(fields, "cardNumber"));
                         if (code != kSuccess) return answer(code);
                         owner->world().setNewPin(person.mobileNumber, pin);
                         owner->world().completeOnPhone(token, person.mobileNumber);
                         return answer(kSuccess);
                     })));
    // Only on the service's own record: the person completed a BankID page opened for a
    // re-activation or a forgotten PIN under this token; the status the phone sends proves
    // nothing on its own.
    service.setRoute(world.path("GET_REACTIVE_PROFILE_BY_BANKID_URL"),
                     route([owner](const OperatorWorld::User& person, const plat::Json& body, const plat::Json& fields,
                                   const std::string& token) {
                         if (member(body, "bankIdStatus") != "1") return answer(kCardDoesNotMatch);
                         const std::string pin = member(fields, "newPinNumber");
                         if (!isNewPin(pin)) return answer(kInvalidNewPin);
                         using Step = OperatorWorld::BankIdStep;
                         if (!owner->world().takeBankIdApproval(token, person.mobileNumber,
                                                                {Step::Reactivation, Step::ForgottenPin}))
                             return answer(kBankIdNotConfirmed);
                         owner->world().setNewPin(person.mobileNumber, pin);
                         owner->world().completeOnPhone(token, person.mobileNumber);
                         return answer(kSuccess);
                     }));
}

}  // namespace tovan::service
