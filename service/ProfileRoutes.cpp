/*
 * Installs the routes for the profile, its limits and its payment cards on the local service. The
 * handlers share one Profile through a shared pointer, and those that read or change it hold its
 * mutex. Each request passes a token check first, and the token then also decides how card and
 * account numbers are encrypted in the answer. Adding or renewing a card takes two steps:
 * psp/initializePSP hands out a transaction id and the card page's address, and the later add or
 * update call picks up the card entered there by that id.
 */
#include "service/ProfileRoutes.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "service/LocalService.h"
#include "service/OperatorWorld.h"
#include "service/PageRoutes.h"
#include "service/detail/Replies.h"

namespace tovan::service {

namespace {

using detail::bodyOf;
using detail::kSessionExpired;
using detail::kSuccess;
using detail::member;
using detail::tokenOf;

// Answered when the paymentCardDetailID of a delete, update, alias or default request matches no
// card in the list.
constexpr int kNoSuchCard = 4070;

// Puts the result's fields beside "errorCode" at the top level of the reply, not in an object of
// their own. The code goes out as text, so kNoSuchCard becomes "4070".
Reply answer(int code, plat::Json result = plat::Json::object()) {
    plat::Json reply = plat::Json::object();
    reply["errorCode"] = std::to_string(code);
    for (auto& [key, value] : result.items()) reply[key] = value;
    return Reply::json(reply);
}

// The answers carry truth values as the texts "true" and "false", not as JSON booleans.
std::string flag(bool value) { return value ? "true" : "false"; }

// What the profile routes change.
struct Profile {
    // Caller holds mutex.
    std::vector<ProfileCard>& cards(LocalService& service) {
        // The list is made once. An optional tells "not made yet" from "made and now empty", so
        // deleting the last card doesn't bring the demo cards back.
        if (!cardList) cardList = demoProfileCards(service.world().user());
        return *cardList;
    }
    // Guards the fields below. It isn't recursive, so a handler must not hold it when calling
    // profileAnswer, which locks it too.
    std::mutex mutex;
    // Made from the world's user on first use: a world file changes the user after install.
    std::optional<std::vector<ProfileCard>> cardList;
    std::string email;  // empty: the world user's
    // Only whether there is a photo is kept, not the image.
    bool hasPhoto = false;
    // Ids for added cards, counted up and not reused after a delete: the first is "6001", the next
    // "6002".
    int nextCard = 6001;
    // Numbers the card page transactions: "PSP1", "PSP2" and so on.
    int nextPspTransaction = 1;
};

// The number comes in already encrypted, since that depends on the request's token, which this
// function doesn't have. "isActive" is simply the opposite of "isExpired". A deleted card leaves
// the list altogether, so "isDeleted" is fixed.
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

// The counts every answer shares; the two answers spell the BankID amount limits differently.
plat::Json counts() {
    return {{"dailyRequestPaymentCountLimit", std::to_string(kDemoDailyRequestCountLimit)},
            {"weeklyRequestPaymentCountLimit", std::to_string(kDemoWeeklyRequestCountLimit)},
            {"dailyRequestPaymentCount", std::to_string(kDemoDailyRequestCount)},
            {"weeklyRequestPaymentCount", std::to_string(kDemoWeeklyRequestCount)},
            {"dailySentTransactionCount", std::to_string(kDemoDailySentCount)},
            {"weeklySentTransactionCount", std::to_string(kDemoWeeklySentCount)}};
}

// Shared by both answers but placed differently: the profile answer nests these fields in
// "transactionViewDTO", the limits answer has them at the top level.
plat::Json sentAmounts() {
    return {{"sentYearlyAmount", kDemoYearlySentAmount},
            {"receivedYearlyAmount", "3150.50"},
            {"sentWeeklyAmount", std::to_string(kDemoWeeklySentAmount)},
            {"weeklySentAmountLimit", std::to_string(kDemoWeeklySentAmountLimit)},
            {"dailySentTransactionCountLimit", std::to_string(kDemoDailySentCountLimit)},
            {"weeklySentTransactionCountLimit", std::to_string(kDemoWeeklySentCountLimit)}};
}

// Builds the whole profile answer under one lock, so the card list, the default card, the photo
// and the email address belong to the same moment.
plat::Json profileAnswer(LocalService& service, Profile& profile, const std::string& token) {
    // Who logged in with the token: a person who registered meanwhile sees their own names.
    const OperatorWorld::User user = service.world().userForToken(token);
    // Mobile, account and card numbers all go through this, bound to the token of the request, so
    // the same number has to be encrypted anew for each answer.
    auto encrypt = [&](const std::string& text) { return service.world().encryptForToken(token, text); };
    std::lock_guard lock(profile.mutex);
    plat::Json cards = plat::Json::array();
    // Points into the profile's own list. It stays valid because the lock is held to the end of
    // the function and nothing here adds or removes cards.
    const ProfileCard* defaultCard = nullptr;
    for (const auto& card : profile.cards(service)) {
        cards.push_back(cardObject(card, encrypt(card.number)));
        // Should more than one card be marked as default, the first in the list is the one
        // reported.
        if (card.isDefault && !defaultCard) defaultCard = &card;
    }
    // The photo's id and date are empty texts while there is no photo. The email address set
    // through profile/updateEmailAddress wins over the world user's, which is used as long as none
    // is set.
    plat::Json reply = {{"userLoyaltyCount", "3"},
                        {"profilePhotoId", profile.hasPhoto ? "1" : ""},
                        {"profilePhotoUpdatedDate", profile.hasPhoto ? "14.12.2026 10:00:00" : ""},
                        {"firstName", user.firstName},
                        {"lastName", user.lastName},
                        {"mobileNumber", encrypt(user.mobileNumber)},
                        {"emailAddress", profile.email.empty() ? user.email : profile.email},
                        {"bankAccountNumber", encrypt(user.bankAccountNumber)},
                        {"balanceAmount", "1250.00"},
                        {"invoiceOpted", user.invoiceOpted},
                        {"totalAvailableLimit", "500.00"},
                        {"bankAccountStatus", "100"},
                        {"isCardExpirationAlertRequired", "true"},
                        {"isBankIdAuthenticated", "false"},
                        {"paymentCardInfoList", cards},
                        {"receiverbankIDAmountLimit", "100000.00"},
                        {"senderbankIDAmountLimit", kDemoYearlySentAmountLimit},
                        {"currentYear", "2026"},
                        {"defaultPaymentSourceDetails", "CARD"},
                        {"maximumNumberOfCard", "5"}};
    reply.update(counts());
    // Without a default card, as when the list is empty, "paymentCardInfo" is left out rather than
    // sent empty.
    if (defaultCard) {
        reply["paymentCardInfo"] = {{"paymentCardNumber", encrypt(defaultCard->number)},
                                    {"paymentCardExpiryYear", defaultCard->expiryYear},
                                    {"paymentCardExpiryMonth", defaultCard->expiryMonth},
                                    {"paymentCardType", defaultCard->type},
                                    {"paymentCardStatus", "100"},
                                    {"paymentCardDetailID", defaultCard->id}};
    }
    // The yearly limits are split by direction and by whether BankID was used: 25000.00 may be
    // received without it and 100000.00 with it.
    plat::Json view = {{"forcedBankIDAuthenticationRequired", "false"},
                       {"maxReceivedAmountWithBankId", "100000.00"},
                       {"maxReceivedAmountWithoutBankId", "25000.00"},
                       {"maxSentAmountWithBankId", "100000.00"},
                       {"maxSentAmountWithoutBankId", kDemoYearlySentAmountLimit},
                       {"yearlyReceivedAmountLimit", "25000.00"},
                       {"yearlySentAmountLimit", kDemoYearlySentAmountLimit},
                       {"transferLimitText", "Med BankID kan du sende inntil 100 000 kroner i året."}};
    view.update(sentAmounts());
    reply["transactionViewDTO"] = view;
    return reply;
}

// Reads no profile state, so it needs neither the lock nor the token.
plat::Json limitsAnswer() {
    plat::Json reply = counts();
    reply.update(sentAmounts());
    reply["receiverBankIdAmountLimit"] = "100000.00";
    reply["senderBankIdAmountLimit"] = kDemoYearlySentAmountLimit;
    reply["isBankIdAuthenticated"] = "false";
    return reply;
}

}  // namespace

// Three different cases to work with: the user's own card, which is the default; an expired card;
// and one under OperatorWorld::kSecureCardId. The last two values of each are the default and
// expired flags, and only one card starts as default.
std::vector<ProfileCard> demoProfileCards(const OperatorWorld::User& user) {
    return {{user.cardId, user.maskedCardNumber, "VISA", "Lønnskonto", "08", "29", true, false},
            {"5002", "5413XXXXXXXX0005", "MASTERCARD", "Reisekort", "01", "24", false, true},
            {OperatorWorld::kSecureCardId, "5200XXXXXXXX0007", "MASTERCARD", "Kredittkort", "06", "30", false, false}};
}

// Call it once the world's paths are available, as one route below takes its path from the world
// here and not at each request. The handlers keep the Profile alive through their copies of the
// shared pointer.
void installProfileRoutes(LocalService& service) {
    auto profile = std::make_shared<Profile>();
    // The handlers keep this plain pointer, so the service must outlive its routes.
    LocalService* owner = &service;
    // A route behind the request token: the handler gets the body and the token.
    auto route = [owner](auto handle) {
        return [owner, handle](const Request& request) {
            const plat::Json body = bodyOf(request);
            const std::string token = tokenOf(request, body);
            // An unknown token is answered here, before the handler runs, so no profile state is
            // touched for it.
            if (!owner->world().knowsToken(token)) return answer(kSessionExpired);
            return handle(body, token);
        };
    };
    // Takes no lock here: profileAnswer locks the profile itself, and locking it twice on one
    // thread would hang.
    service.setRoute("profile/getProfileInfoV03", route([owner, profile](const plat::Json&, const std::string& token) {
                         return answer(kSuccess, profileAnswer(*owner, *profile, token));
                     }));
    // The home tab bar asks for waiting money requests once the profile is in; none wait here.
    // The person-to-person routes, installed later, answer it in full.
    service.setRoute("payment/getReceivePendingTransaction", route([](const plat::Json&, const std::string&) {
                         return answer(kSuccess, {{"isBankIdRequired", "N"},
                                                  {"pendingTransactionList", plat::Json::array()},
                                                  {"lstTransactionDTO", plat::Json::array()}});
                     }));
    service.setRoute("profile/fetchLimits",
                     route([](const plat::Json&, const std::string&) { return answer(kSuccess, limitsAnswer()); }));
    service.setRoute("profile/UpdateP2PProfilePhoto", route([profile](const plat::Json& body, const std::string&) {
                         std::lock_guard lock(profile->mutex);
                         // An empty image clears the photo, so one route serves both to set and to
                         // remove it.
                         profile->hasPhoto = !member(body, "profileImage").empty();
                         return answer(kSuccess);
                     }));
    service.setRoute("profile/updateEmailAddress", route([profile](const plat::Json& body, const std::string&) {
                         std::lock_guard lock(profile->mutex);
                         // Storing an empty address brings back the world user's address in the
                         // profile answer.
                         profile->email = member(body, "emailAddress");
                         return answer(kSuccess);
                     }));
    // Both paths just confirm; neither reads the body or touches the profile, so one handler does
    // for both.
    for (const char* path : {"login/logoutP2PUser", "profile/deleteP2PProfile"}) {
        service.setRoute(path, route([](const plat::Json&, const std::string&) { return answer(kSuccess); }));
    }
    // The card acquirer's page of this service (pages/card), for a new provider transaction.
    service.setRoute("psp/initializePSP", route([owner, profile](const plat::Json&, const std::string&) {
                         std::lock_guard lock(profile->mutex);
                         // The id links the two steps. With "PSP1" the address ends in
                         // "pages/card?pspTransactionId=PSP1", and the add or update call that
                         // names "PSP1" afterwards gets the card entered on that page.
                         const std::string id = "PSP" + std::to_string(profile->nextPspTransaction++);
                         return answer(kSuccess, {{"pspTransactionId", id},
                                                  {"terminalURL", owner->rootUrl() + kP2PBasePath +
                                                                      "pages/card?pspTransactionId=" + id}});
                     }));
    service.setRoute("paymentCard/deletePaymentCard", route([owner, profile](const plat::Json& body, const std::string&) {
                         std::lock_guard lock(profile->mutex);
                         const std::string id = member(body, "paymentCardDetailID");
                         auto& cards = profile->cards(*owner);
                         for (auto it = cards.begin(); it != cards.end(); ++it) {
                             if (it->id != id) continue;
                             // Read before the erase, which destroys the card and makes the
                             // iterator invalid. The loop can't go on from it either, so the
                             // handler returns from inside the loop.
                             const bool wasDefault = it->isDefault;
                             cards.erase(it);
                             // The user always has a default card while any card is left.
                             if (wasDefault && !cards.empty()) cards.front().isDefault = true;
                             return answer(kSuccess, {{"paymentCardDetailID", id}});
                         }
                         return answer(kNoSuchCard);
                     }));
    service.setRoute("paymentCard/updatePaymentCard",
                     route([owner, profile](const plat::Json& body, const std::string& token) {
                         std::lock_guard lock(profile->mutex);
                         const std::string id = member(body, "paymentCardDetailID");
                         // None when no card was taken on the page for this transaction; the
                         // update then still goes through with the values set below.
                         const auto entered = cardEnteredOnPage(*owner, member(body, "pspTransactionId"));
                         for (auto& card : profile->cards(*owner)) {
                             if (card.id != id) continue;
                             // Renewing makes the card valid again. Without an entered card only
                             // the year changes and the month stays: the demo card "01"/"24"
                             // becomes "01"/"30". An entered card then replaces the number, type
                             // and whole expiry, while the id and alias are kept.
                             card.isExpired = false;
                             card.expiryYear = "30";
                             if (entered) {
                                 card.number = entered->maskedNumber;
                                 card.type = entered->type;
                                 card.expiryMonth = entered->expiryMonth;
                                 card.expiryYear = entered->expiryYear;
                             }
                             card.isDefault = member(body, "isDefault") == "true" || card.isDefault;
                             return answer(kSuccess,
                                           cardObject(card, owner->world().encryptForToken(token, card.number)));
                         }
                         return answer(kNoSuchCard);
                     }));
    // The path comes from the world by name, unlike the fixed ones around it.
    service.setRoute(service.world().path("MAKE_PAYMENT_CARD_DEFAULT"),
                     route([owner, profile](const plat::Json& body, const std::string& token) {
                         std::lock_guard lock(profile->mutex);
                         auto& cards = profile->cards(*owner);
                         const std::string id = member(body, "paymentCardDetailID");
                         auto found = std::find_if(cards.begin(), cards.end(), [&](const auto& c) { return c.id == id; });
                         // Checked before any flag is changed, so an unknown id leaves the present
                         // default in place.
                         if (found == cards.end()) return answer(kNoSuchCard);
                         // Sets the chosen card and clears the others in one pass, so the old
                         // default needs no search. It comes before the reply is built, which then
                         // shows the card as "isDefault" "true".
                         for (auto& card : cards) card.isDefault = card.id == id;
                         return answer(kSuccess, cardObject(*found, owner->world().encryptForToken(token, found->number)));
                     }));
    service.setRoute("v1/paymentCard/updateAlias", route([owner, profile](const plat::Json& body, const std::string& token) {
                         std::lock_guard lock(profile->mutex);
                         auto& cards = profile->cards(*owner);
                         const std::string id = member(body, "paymentCardDetailID");
                         auto found = std::find_if(cards.begin(), cards.end(), [&](const auto& c) { return c.id == id; });
                         if (found == cards.end()) return answer(kNoSuchCard);
                         found->alias = member(body, "cardAliasName");
                         // Only "true" moves the default to this card. Another value leaves the
                         // flags alone, so renaming the default card doesn't take the default away
                         // from it.
                         if (member(body, "isDefault") == "true")
                             for (auto& card : cards) card.isDefault = card.id == id;
                         return answer(kSuccess, cardObject(*found, owner->world().encryptForToken(token, found->number)));
                     }));
    service.setRoute("paymentCard/addPaymentCard", route([owner, profile](const plat::Json& body, const std::string& token) {
                         std::lock_guard lock(profile->mutex);
                         auto& cards = profile->cards(*owner);
                         // These values stand when no card was entered on the page. The card
                         // becomes the default only if the list is empty, so the first card after
                         // all were deleted is the default without a further call.
                         ProfileCard card{std::to_string(profile->nextCard++), "4571XXXXXXXX9876", "VISA", "", "12",
                                          "30", cards.empty(), false};
                         // Replaces what the page knows: number, type and expiry. The id, the
                         // empty alias and the default flag stay as set above.
                         if (const auto entered = cardEnteredOnPage(*owner, member(body, "pspTransactionId"))) {
                             card.number = entered->maskedNumber;
                             card.type = entered->type;
                             card.expiryMonth = entered->expiryMonth;
                             card.expiryYear = entered->expiryYear;
                         }
                         // The list gets a copy, and the reply is built from the local card, so it
                         // doesn't depend on where the list keeps its elements after growing.
                         cards.push_back(card);
                         return answer(kSuccess, cardObject(card, owner->world().encryptForToken(token, card.number)));
                     }));
}

}  // namespace tovan::service
