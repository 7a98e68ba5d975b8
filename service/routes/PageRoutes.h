#pragma once
#include <optional>
#include <string>

#include "service/world/OperatorWorld.h"
#include "service/world/SecureValidationRecords.h"

namespace tovan::service {

class LocalService;

// The operator's web pages, one route family "pages/<kind>" under the person-to-person base
// path, served as plain HTML without script (GET). Each page ends by navigating to where
// its outcome goes:
//   pages/bankid?mobile=true|false&id=P
//                                    BankID for the page P that utility/getBankIdURL opened:
//                                    what the person approves, a form "Approve" posted to
//                                    pages/bankid/approve (id=P) with her national identity
//                                    number "socialSecurityNumber" and the BankID code sent
//                                    to her "bankIdCode"; when both are hers it records the
//                                    approval and redirects (302) to the js2ios:// message
//                                    args [1, "APPROVED"]; a wrong answer shows the page again
//                                    with the reason and the identity number typed (never the
//                                    code), an answer that cannot be right (a field empty, an
//                                    identity number not 11 digits, a code not 8) likewise
//                                    without counting as a try; a "Cancel" link goes to the
//                                    message [0, "CANCELLED"]. An answer naming an identity
//                                    number whose answers are frozen or spent for the day
//                                    (OperatorWorld::approveBankIdPage) says so with only
//                                    Cancel, alike for every identity number; a page opened
//                                    past a cap on pages (no code went out) says which cap and
//                                    in how long a page may get a code, when opened and when
//                                    answered, with only a "Close" link (id "close") to the
//                                    message [0, "REFUSED"]; a page that is no longer
//                                    open (unknown, approved already, past its code's time,
//                                    voided by a freeze or by its last answer) says that.
//   pages/card?pspTransactionId=T    the card acquirer: a form (cardNumber, expiry MM/YY)
//                                    posted to pages/card/submit, which redirects (302) to
//                                    the configured "redirectURL" with
//                                    "?pspTransactionId=T&responseCode=OK" (a card it
//                                    refuses, a number failing the Luhn check or a card
//                                    other than Visa and Mastercard, shows the form again
//                                    with the reason); a
//                                    "Cancel" link ends with "responseCode=Cancel"
//   pages/3dsecure?transactionId=T&secret=S
//                                    3-D Secure: a "Complete" link to pages/3dsecure/complete
//                                    with T and S, which records the check of the page the
//                                    service opened for T when S is that page's secret and
//                                    unused (SecureValidationRecords) and redirects (302) to the
//                                    "redirectURL" with "?transactionId=T&responseCode=OK"
//                                    ("...=Cancel" when it records nothing); a "Cancel" link
//                                    to the "redirectURL" with "...=Cancel"
//   pages/terms                      the terms: links "Accept" and "Cancel" to the
//                                    "redirectURL" with "?page=terms&responseCode=OK" or
//                                    "...=Cancel"
// The redirect address is read from the configuration reply at each request, so a world
// file or a test that changes "redirectURL" changes the pages. Unknown kinds answer 404.
//
// Also the BankID requests: "utility/getBankIdURL" opens a page (OperatorWorld::openBankIdPage)
// for the step named by "bankIdStep" ("reactivation", "forgottenPin", "accountChange",
// "limitRaise", "stepUp"; another answers 1024) and the person logged in on the token, or,
// before a login, the person of the number sent (the number must be that person's: else
// 4002), sends that person the page's BankID code (a "BANKID" entry of the request log, the
// code masked; OperatorWorld::lastBankIdCode holds it; none past a cap on pages, the strangers'
// shared by the client address that asked) and answers the page's address on the host the request came to. VALIDATE_BANKID_URL only
// asks whether the person of the number sent completed a page under the token and the
// approval still waits: 9000 for "responseStatus" "1" and such an approval, else 1029 (BankID
// authentication failed). It takes nothing; the step's own request takes the approval.
void installPageRoutes(LocalService& service);

// The card a person entered on the card page for a provider transaction and the acquirer took
// (the last one when the form was sent more than once): the number masked as the service
// reports numbers ("4925XXXXXXXX0004"), the scheme by the issuer prefix ("VISA" or
// "MASTERCARD": the page refuses every other card) and the expiry. None when no card was taken.
using EnteredCard = OperatorWorld::PageCard;
std::optional<EnteredCard> cardEnteredOnPage(const LocalService& service, const std::string& pspTransactionId);

// The address of the 3-D Secure page for a card payment held until the card issuer's check, on
// the service's own root, with the page's secret: what an approve that asks for the check hands
// the app. It opens the page for that transaction, the owner's (a mobile number), checking the
// card she pays with as she holds it now, keeping held with it (SecureValidationRecords::open):
// whatever was recorded for it before is gone.
std::string secureValidationPageUrl(const LocalService& service, const std::string& transactionId,
                                    const std::string& owner, const OperatorWorld::HeldCard& card,
                                    std::string held = {});
// Takes the owner's record of the transaction's 3-D Secure page: whether the person completed
// the page secureValidationPageUrl opened for it, the card it checked and what it held; none
// when she has no such page open. The app's report of the outcome proves nothing. A passed
// check pays only with the card it checked (OperatorWorld::usableCardAsChecked); a card deleted,
// replaced or expired since is refused with OperatorWorld::kNoSuchCard and its reason
// (detail::checkedCardGoneText, service/routes/Replies.h).
std::optional<SecureValidationRecords::Taken> takeSecureValidation(const LocalService& service,
                                                                   const std::string& transactionId,
                                                                   const std::string& owner);

// How long until a capped code (a BankID page's, an SMS code) may go again, in the phone's
// language as the BankID page says it: minutes rounded up, up to 90 of them, hours past
// ("58 minutes", "2 timer").
std::string capWaitText(double seconds, bool norwegian);

// The js2ios:// address a BankID page link navigates to: the message object
// {"functionname", "args": [status, text], "success", "error"}, percent-escaped.
std::string bankIdMessageUrl(int status, const std::string& text);

}  // namespace tovan::service
