#pragma once
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "service/world/Limits.h"
#include "service/world/OperatorWorld.h"

namespace tovan::service {

class LocalService;

// Each registered person's profile, payment cards and limits, and the requests that change them:
//   "profile/getProfileInfoV03"      the full profile: name, number and account (encrypted),
//                                    the cards, the registered card and the limits
//   "profile/fetchLimits"            the counts and limits alone; the limit raise: a limit-raise
//                                    BankID approval of the person under the token is taken
//                                    here, and from then on the profile and the limits answer
//                                    the limits with BankID ("isBankIdAuthenticated" "true")
//   "profile/UpdateP2PProfilePhoto"  a new photo id; a picture (Base64 of a PNG or JPEG) is
//                                    served under it by the picture route (anything else gets
//                                    the made-up picture of the id); empty removes the photo
//   "profile/invoice/true|false"     the next profile answers "invoiceOpted" Y or N
//   "profile/updateEmailAddress"     the next profile answer carries the new address
//   "login/logoutP2PUser"            answered 9000
//   "profile/deleteP2PProfile"       answered 9000; the number logs in no more (4002) until it
//                                    registers anew, and the profile is forgotten: its cards,
//                                    photo and e-mail, what it sent, asked and chatted
//                                    (P2PLedger::forgetPerson, which the merchant payments hear
//                                    of too) and its places in groups (GroupLedger::forgetPerson).
//                                    A number registered anew starts with none of it
//   UPDATE_ACCOUNT_NUMBER_URL        the payout account: one failing the MOD-11 check answers
//                                    4021, one another person holds 4017; then the proof:
//                                    with "isBankIdAuthenticated" the approval of a BankID
//                                    page opened for the account change under the token (else
//                                    1029), otherwise the card named by "cardId" and its first
//                                    six and last four digits (wrong: 4044; the third wrong
//                                    try in a row freezes the number like wrong SMS codes, and
//                                    until the freeze ends every card try answers 2006)
//   "psp/initializePSP"              the card acquirer's page (pages/card) and a new provider
//                                    transaction id
//   "paymentCard/deletePaymentCard"  removes the card (a removed default passes to the first
//                                    card left); an unknown id answers 4070
//   "paymentCard/updatePaymentCard"  the card typed on the page for the transaction replaces the
//                                    card (no longer expired), answered; an unknown id answers
//                                    4070, a page the service no longer holds or that took no
//                                    card 4053, and the card stays as it was
//   "paymentCard/addPaymentCard"     a new card, the one typed on the page for the transaction,
//                                    answered; without one (as above) 4053 and nothing added
//   MAKE_PAYMENT_CARD_DEFAULT        the card becomes the only default card, answered
//   "v1/paymentCard/updateAlias"     the card's alias, and the default when "isDefault" is "true"
//   "payment/getReceivePendingTransaction"   no waiting money requests (until the person-to-person
//                                    routes answer it)
// Cards travel with their numbers encrypted under the payload key of the call's token.
// Tests switch any answer with a canned reply (service codes, HTTP statuses, bodies that are
// not JSON, flags as JSON booleans).
void installProfileRoutes(LocalService& service);

// The user's cards as the profile answers them at start: the world user's card (default), an
// expired Mastercard and a Mastercard whose issuer asks for 3-D Secure (OperatorWorld::kSecureCardId).
struct ProfileCard {
    std::string id;
    std::string number;  // masked, clear text
    std::string type;    // "VISA" or "MASTERCARD"
    std::string alias;
    std::string expiryMonth;
    std::string expiryYear;
    bool isDefault = false;
    bool isExpired = false;
    // What proves the card (provenCardNumber): the first six and last four digits typed on the
    // acquirer's page; empty for a card typed nowhere.
    std::string provenNumber;
};
std::vector<ProfileCard> demoProfileCards(const OperatorWorld::User& user = {});
// The cards a person's profile starts with: the demo cards for the world's user, the one card
// they registered for anyone else.
std::vector<ProfileCard> profileCardsOf(const OperatorWorld& world, const OperatorWorld::User& person);

}  // namespace tovan::service
