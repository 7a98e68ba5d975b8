#include "service/routes/ProfileRoutes.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PixelBuffer.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/ForgotPinRoutes.h"
#include "service/world/GroupLedger.h"
#include "service/routes/GroupRoutes.h"
#include "service/world/P2PLedger.h"
#include "service/routes/PageRoutes.h"
#include "service/routes/RegistrationRoutes.h"
#include "service/routes/Replies.h"

namespace tovan::service {

using detail::answer;

namespace {

using detail::bodyOf;
using detail::kProofsFrozen;
using detail::kRefused;
using detail::randomDigits;
using detail::kSessionExpired;
using detail::kSuccess;
using detail::member;
using detail::tokenOf;

constexpr int kNoSuchCard = OperatorWorld::kNoSuchCard;
constexpr int kNotProved = 1029;       // no BankID approval of the service's own for the account change

// "dd.MM.yyyy HH:mm:ss" of the n-th upload: a time stamp of its own for every photo.
std::string photoTime(int n) {
    auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    return "14.12.2026 " + two(10 + n / 3600 % 12) + ":" + two(n / 60 % 60) + ":" + two(n % 60);
}


std::string flag(bool value) { return value ? "true" : "false"; }

// What the profile routes change of one person.
struct Profile {
    std::vector<ProfileCard> cards;
    std::string email;  // empty: the world's record of the person
    // The photo: its id (empty: none) and the time it was changed; every upload gets a new
    // id, so the app fetches the new picture instead of its cached one.
    std::string photoId;
    std::string photoUpdated;
};

// Every person's profile, by mobile number, made from the world's record on first use (a
// world file changes the user after install). Ids are counted over all persons, so no two
// persons' cards or photos share one.
struct Profiles {
    std::mutex mutex;
    std::map<std::string, Profile> byNumber;
    int nextPhoto = 9001;
    int nextCard = 6001;

    // Caller holds mutex.
    Profile& of(LocalService& service, const OperatorWorld::User& person) {
        auto it = byNumber.find(person.mobileNumber);
        if (it != byNumber.end()) return it->second;
        Profile profile;
        profile.cards = profileCardsOf(service.world(), person);
        return byNumber.emplace(person.mobileNumber, std::move(profile)).first->second;
    }
};

plat::Json cardObject(const ProfileCard& card, const std::string& encryptedNumber) {
    return {{"paymentCardNumber", encryptedNumber},
            {"cardAliasName", card.alias},
            {"paymentCardType", card.type},
            {"paymentCardExpiryMonth", card.expiryMonth},
            {"paymentCardExpiryYear", card.expiryYear},
            {"paymentCardDetailID", card.id},
            {"isExpired", flag(card.isExpired)},
            {"isDeleted", "false"},
            {"isActive", flag(!card.isExpired)},
            {"isDefault", flag(card.isDefault)}};
}

plat::Json profileAnswer(LocalService& service, Profiles& profiles, const OperatorWorld::User& user,
                         const std::string& token, bool norwegian) {
    auto encrypt = [&](const std::string& text) { return service.world().encryptForToken(token, text); };
    std::lock_guard lock(profiles.mutex);
    const Profile& profile = profiles.of(service, user);
    const bool raised = service.world().hasRaisedLimits(user.mobileNumber);
    plat::Json cards = plat::Json::array();
    const ProfileCard* defaultCard = nullptr;
    for (const auto& card : profile.cards) {
        cards.push_back(cardObject(card, encrypt(card.number)));
        if (card.isDefault && !defaultCard) defaultCard = &card;
    }
    const LimitUse used = limitUseOf(service, user.mobileNumber);
    plat::Json reply = {{"userLoyaltyCount", "3"},
                        {"profilePhotoId", profile.photoId},
                        {"profilePhotoUpdatedDate", profile.photoUpdated},
                        {"firstName", user.firstName},
                        {"lastName", user.lastName},
                        {"mobileNumber", encrypt(user.mobileNumber)},
                        {"emailAddress", profile.email.empty() ? user.email : profile.email},
                        {"bankAccountNumber", encrypt(user.bankAccountNumber)},
                        {"balanceAmount", "1250.00"},
                        {"invoiceOpted", user.invoiceOpted},
                        {"bankAccountStatus", "100"},
                        {"isCardExpirationAlertRequired", "true"},
                        {"isBankIdAuthenticated", raised ? "true" : "false"},
                        {"paymentCardInfoList", cards},
                        {"currentYear", "2026"},
                        {"defaultPaymentSourceDetails", "CARD"},
                        {"maximumNumberOfCard", "5"}};
    reply.update(profileLimits(used, raised));
    if (defaultCard) {
        reply["paymentCardInfo"] = {{"paymentCardNumber", encrypt(defaultCard->number)},
                                    {"paymentCardExpiryYear", defaultCard->expiryYear},
                                    {"paymentCardExpiryMonth", defaultCard->expiryMonth},
                                    {"paymentCardType", defaultCard->type},
                                    {"paymentCardStatus", "100"},
                                    {"paymentCardDetailID", defaultCard->id}};
    }
    reply["transactionViewDTO"] = profileTransactionView(used, raised, norwegian);
    return reply;
}

}  // namespace

std::vector<ProfileCard> profileCardsOf(const OperatorWorld& world, const OperatorWorld::User& person) {
    if (world.isDemoUser(person.mobileNumber)) return demoProfileCards(person);
    // Every other person starts with the one card they registered.
    return {{person.cardId, person.maskedCardNumber, person.cardType, person.cardAlias, person.cardExpiryMonth,
             person.cardExpiryYear, true, false, person.cardProvenNumber}};
}

std::vector<ProfileCard> demoProfileCards(const OperatorWorld::User& user) {
    return {{user.cardId, user.maskedCardNumber, user.cardType, "Lønnskonto", user.cardExpiryMonth, user.cardExpiryYear,
             true, false, user.cardProvenNumber},
            {"5002", "5413XXXXXXXX0005", "MASTERCARD", "Reisekort", "01", "24", false, true, ""},
            {OperatorWorld::kSecureCardId, "5200XXXXXXXX0007", "MASTERCARD", "Kredittkort", "06", "30", false, false,
             ""}};
}

void installProfileRoutes(LocalService& service) {
    auto profiles = std::make_shared<Profiles>();
    LocalService* owner = &service;
    // Every payment checks its card against the cards the person's profile holds now.
    service.world().setCardsOf([owner, profiles](const OperatorWorld::User& person) {
        std::lock_guard lock(profiles->mutex);
        std::vector<OperatorWorld::HeldCard> held;
        for (const auto& card : profiles->of(*owner, person).cards)
            held.push_back({card.id, card.isDefault, card.isExpired, card.number, card.type, card.provenNumber,
                            card.expiryMonth, card.expiryYear});
        return held;
    });
    // Every payment and money request a person makes is held to the limits answered here.
    holdToLimits(service);
    // A route for the person logged in on the request token: the handler gets the body, the
    // token and the person.
    auto route = [owner](auto handle) {
        return [owner, handle](const Request& request) {
            const plat::Json body = bodyOf(request);
            const std::string token = tokenOf(request, body);
            const auto person = owner->world().userForToken(token);
            if (!person) return answer(kSessionExpired);
            if constexpr (std::is_invocable_v<decltype(handle), const Request&, const plat::Json&, const std::string&,
                                              const OperatorWorld::User&>)
                return handle(request, body, token, *person);
            else
                return handle(body, token, *person);
        };
    };
    using User = OperatorWorld::User;
    service.setRoute("profile/getProfileInfoV03",
                     route([owner, profiles](const Request& request, const plat::Json&, const std::string& token,
                                             const User& person) {
                         // The limits sentence is the operator's own, worded for the phone.
                         return answer(kSuccess, profileAnswer(*owner, *profiles, person, token,
                                                               detail::prefersNorwegian(request)));
                     }));
    // The home tab bar asks for waiting money requests once the profile is in; none wait here.
    // The person-to-person routes, installed later, answer it in full.
    service.setRoute("payment/getReceivePendingTransaction", route([](const plat::Json&, const std::string&, const User&) {
                         return answer(kSuccess, {{"isBankIdRequired", "N"},
                                                  {"pendingTransactionList", plat::Json::array()},
                                                  {"lstTransactionDTO", plat::Json::array()}});
                     }));
    // The limits; the app asks for them again after a limit raise's BankID step, so this is
    // where a limit-raise approval under the token is taken and lifts the limits.
    service.setRoute("profile/fetchLimits", route([owner](const plat::Json&, const std::string& token,
                                                          const User& person) {
                         OperatorWorld& world = owner->world();
                         const bool raised = world.raiseLimits(token, person.mobileNumber) ||
                                             world.hasRaisedLimits(person.mobileNumber);
                         return answer(kSuccess, limitsAnswer(limitUseOf(*owner, person.mobileNumber), raised));
                     }));
    service.setRoute("profile/UpdateP2PProfilePhoto",
                     route([owner, profiles](const plat::Json& body, const std::string&, const User& person) {
                         const std::string photo = member(body, "profileImage");
                         std::lock_guard lock(profiles->mutex);
                         Profile& profile = profiles->of(*owner, person);
                         if (photo.empty()) {
                             profile.photoId.clear();
                             profile.photoUpdated.clear();
                             return answer(kSuccess);
                         }
                         const int n = profiles->nextPhoto++;
                         profile.photoId = std::to_string(n);
                         profile.photoUpdated = photoTime(n);
                         // A picture is kept as a PNG, the form every picture of the service
                         // takes; other text leaves the made-up picture of the id.
                         const auto bytes = detail::unbase64(photo);
                         const auto pixels = bytes ? plat::codec::decode(*bytes) : std::nullopt;
                         if (const auto png = pixels ? plat::codec::encodePng(*pixels) : std::nullopt)
                             owner->world().setUploadedPicture(profile.photoId, *png);
                         return answer(kSuccess);
                     }));
    for (const bool receives : {true, false}) {
        service.setRoute(std::string("profile/invoice/") + (receives ? "true" : "false"),
                         route([owner, receives](const plat::Json&, const std::string& token, const User&) {
                             owner->world().setInvoiceOptedForToken(token, receives ? "Y" : "N");
                             return answer(kSuccess);
                         }));
    }
    service.setRoute("profile/updateEmailAddress",
                     route([owner, profiles](const plat::Json& body, const std::string&, const User& person) {
                         std::lock_guard lock(profiles->mutex);
                         profiles->of(*owner, person).email = member(body, "emailAddress");
                         return answer(kSuccess);
                     }));
    service.setRoute("login/logoutP2PUser", route([owner](const plat::Json&, const std::string& token, const User&) {
                         owner->world().endSession(token);
                         return answer(kSuccess);
                     }));
    // The profile is gone: its number logs in no more and its sessions end, and nothing of it
    // stays for anyone to see or for the number's next owner. Only the session's own profile
    // can be deleted. Her sessions end first, so nothing more is asked in her name (and the
    // ledger takes nothing from a sender it forgot); then the ledgers forget, outside the
    // world's lock: the merchant payments, told by the ledger, still learn her alias from the
    // world, which lets her go last.
    service.setRoute("profile/deleteP2PProfile",
                     route([owner, profiles](const plat::Json&, const std::string&, const User& person) {
                         OperatorWorld& world = owner->world();
                         world.endSessionsOf(person.mobileNumber);
                         world.ledger().forgetPerson(person.mobileNumber);
                         world.groups().forgetPerson(person.mobileNumber, paidRows(world));
                         world.deleteProfile(person.mobileNumber);
                         world.holdProofsOfDeletedProfile(person.mobileNumber);
                         std::lock_guard lock(profiles->mutex);
                         profiles->byNumber.erase(person.mobileNumber);
                         return answer(kSuccess);
                     }));
    // The payout account changes only to a valid account no other person holds, and only on
    // the service's own proof for this login: the approval of a BankID page opened for the
    // account change (taken once), or the card check made here, whose wrong tries count like
    // wrong SMS codes. "isBankIdAuthenticated" only says which proof to look for.
    service.setRoute(service.world().path("UPDATE_ACCOUNT_NUMBER_URL"),
                     route([owner, profiles](const Request& request, const plat::Json& body, const std::string& token,
                                             const User& person) {
        OperatorWorld& world = owner->world();
        const plat::Json& fields = request.decrypted;
        const std::string& me = person.mobileNumber;
        const std::string account = member(fields, "bankAccountNumber");
        if (!isAccountNumber(account)) return answer(kInvalidAccount);
        if (world.isAccountHeldByAnother(me, account)) return answer(kAccountTaken);
        if (body.contains("isBankIdAuthenticated")) {
            if (!world.takeBankIdApproval(token, me, {OperatorWorld::BankIdStep::AccountChange}))
                return answer(kNotProved);
        } else {
            if (world.isFrozen(me)) return answer(kProofsFrozen);
            const std::string cardId = member(body, "cardId");
            const std::string typed = member(fields, "cardNumber");
            bool matches = false;
            {
                std::lock_guard lock(profiles->mutex);
                for (const auto& card : profiles->of(*owner, person).cards)
                    if (card.id == cardId && !typed.empty() && typed == provenCardNumber(card)) matches = true;
            }
            if (!matches) return answer(world.countWrongProof(me) ? kProofsFrozen : kCardDoesNotMatch);
            world.countRightProof(me);
        }
        if (!world.changeBankAccount(me, account, bankNameFor(account, world.user())))
            return answer(kAccountTaken);
        return answer(kSuccess, {{"bankAccountNumber", account.substr(0, 4) + "." + account.substr(4, 2) + "." +
                                                           account.substr(6)}});
    }));
    // The card acquirer's page of this service (pages/card), for a new provider transaction.
    // The registration opens it before any login, so it needs no session.
    service.setRoute("psp/initializePSP", [owner, profiles](const Request& request) {
        if (!owner->world().knowsToken(tokenOf(request, bodyOf(request)))) return answer(kSessionExpired);
        const std::string id = "PSP" + randomDigits(10);
        if (!owner->world().openCardPage(id, request.peer)) return answer(kRefused);
        return answer(kSuccess, {{"pspTransactionId", id},
                                 {"terminalURL", owner->rootUrl() + kP2PBasePath + "pages/card?pspTransactionId=" + id}});
    });
    // An id that is not one of the person's own cards is unknown to them (4070).
    service.setRoute("paymentCard/deletePaymentCard",
                     route([owner, profiles](const plat::Json& body, const std::string&, const User& person) {
                         std::lock_guard lock(profiles->mutex);
                         const std::string id = member(body, "paymentCardDetailID");
                         auto& cards = profiles->of(*owner, person).cards;
                         for (auto it = cards.begin(); it != cards.end(); ++it) {
                             if (it->id != id) continue;
                             const bool wasDefault = it->isDefault;
                             cards.erase(it);
                             // The user always has a default card while any card is left.
                             if (wasDefault && !cards.empty()) cards.front().isDefault = true;
                             return answer(kSuccess, {{"paymentCardDetailID", id}});
                         }
                         return answer(kNoSuchCard);
                     }));
    service.setRoute("paymentCard/updatePaymentCard",
                     route([owner, profiles](const plat::Json& body, const std::string& token, const User& person) {
                         std::lock_guard lock(profiles->mutex);
                         const std::string id = member(body, "paymentCardDetailID");
                         const auto entered = cardEnteredOnPage(*owner, member(body, "pspTransactionId"));
                         for (auto& card : profiles->of(*owner, person).cards) {
                             if (card.id != id) continue;
                             // Only a card typed on a page the service still holds replaces it;
                             // without one the card stays as it was, expired or not.
                             if (!entered) return answer(kCardPageGone);
                             card.isExpired = false;
                             card.number = entered->maskedNumber;
                             card.provenNumber = entered->provenNumber;
                             card.type = entered->type;
                             card.expiryMonth = entered->expiryMonth;
                             card.expiryYear = entered->expiryYear;
                             card.isDefault = member(body, "isDefault") == "true" || card.isDefault;
                             return answer(kSuccess,
                                           cardObject(card, owner->world().encryptForToken(token, card.number)));
                         }
                         return answer(kNoSuchCard);
                     }));
    service.setRoute(service.world().path("MAKE_PAYMENT_CARD_DEFAULT"),
                     route([owner, profiles](const plat::Json& body, const std::string& token, const User& person) {
                         std::lock_guard lock(profiles->mutex);
                         auto& cards = profiles->of(*owner, person).cards;
                         const std::string id = member(body, "paymentCardDetailID");
                         auto found = std::find_if(cards.begin(), cards.end(), [&](const auto& c) { return c.id == id; });
                         if (found == cards.end()) return answer(kNoSuchCard);
                         for (auto& card : cards) card.isDefault = card.id == id;
                         return answer(kSuccess, cardObject(*found, owner->world().encryptForToken(token, found->number)));
                     }));
    service.setRoute("v1/paymentCard/updateAlias",
                     route([owner, profiles](const plat::Json& body, const std::string& token, const User& person) {
                         std::lock_guard lock(profiles->mutex);
                         auto& cards = profiles->of(*owner, person).cards;
                         const std::string id = member(body, "paymentCardDetailID");
                         auto found = std::find_if(cards.begin(), cards.end(), [&](const auto& c) { return c.id == id; });
                         if (found == cards.end()) return answer(kNoSuchCard);
                         found->alias = member(body, "cardAliasName");
                         if (member(body, "isDefault") == "true")
                             for (auto& card : cards) card.isDefault = card.id == id;
                         return answer(kSuccess, cardObject(*found, owner->world().encryptForToken(token, found->number)));
                     }));
    service.setRoute("paymentCard/addPaymentCard",
                     route([owner, profiles](const plat::Json& body, const std::string& token, const User& person) {
                         // Only the card typed on the page: a page the service no longer holds,
                         // or that took no card, adds none.
                         const auto entered = cardEnteredOnPage(*owner, member(body, "pspTransactionId"));
                         if (!entered) return answer(kCardPageGone);
                         std::lock_guard lock(profiles->mutex);
                         auto& cards = profiles->of(*owner, person).cards;
                         ProfileCard card{std::to_string(profiles->nextCard++), entered->maskedNumber, entered->type, "",
                                          entered->expiryMonth, entered->expiryYear, cards.empty(), false,
                                          entered->provenNumber};
                         cards.push_back(card);
                         return answer(kSuccess, cardObject(card, owner->world().encryptForToken(token, card.number)));
                     }));
}

}  // namespace tovan::service
