#pragma once
#include <optional>
#include <string>

#include "service/OperatorWorld.h"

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
//                                    identity number not 11 digits, a code not 8 digits) likewise
//                                    without counting as a try, a frozen number (OperatorWorld::
//                                    approveBankIdPage) says so with only Cancel; a "Cancel"
//                                    link goes to the message [0, "CANCELLED"]. A page that is
//                                    no longer open (unknown, approved already, past its
//                                    time) says so and offers only Cancel; so does its approve.
//   pages/card?pspTransactionId=T    the card acquirer: a form (cardNumber, expiry MM/YY)
//                                    posted to pages/card/submit, which redirects (302) to
//                                    the configured "redirectURL" with
//                                    "?pspTransactionId=T&responseCode=OK" (a card it
//                                    refuses shows the form again with the reason); a
//                                    "Cancel" link ends with "responseCode=Cancel"
//   pages/3dsecure?transactionId=T   3-D Secure: a "Complete" link to pages/3dsecure/complete,
//                                    which records the check of the page the service opened
//                                    for T (SecureValidationRecords) and redirects (302) to the
//                                    "redirectURL" with "?transactionId=T&responseCode=OK"
//                                    ("...=Cancel" when no page of T is open); a "Cancel" link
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
// code masked; OperatorWorld::lastBankIdCode holds it) and answers the page's address on the
// host the request came to. VALIDATE_BANKID_URL only
// asks whether the person of the number sent completed a page under the token and the
// approval still waits: 9000 for "responseStatus" "1" and such an approval, else 1029 (BankID
// authentication failed). It takes nothing; the step's own request takes the approval.
void installPageRoutes(LocalService& service);

// The card a person entered on the card page for a provider transaction and the acquirer took
// (the last one when the form was sent more than once): the number masked as the service
// reports numbers ("4925XXXXXXXX0004"), the scheme by the first digit ("MASTERCARD" for 2 and
// 5, else "VISA") and the expiry. None when no card was taken.
using EnteredCard = OperatorWorld::PageCard;
std::optional<EnteredCard> cardEnteredOnPage(const LocalService& service, const std::string& pspTransactionId);

// The address of the 3-D Secure page for a card payment held until the card issuer's check, on
// the service's own root: what an approve that asks for the check hands the app. It opens the
// page for that transaction: whatever was recorded for it before is gone.
std::string secureValidationPageUrl(const LocalService& service, const std::string& transactionId);
// Takes the record of the transaction's 3-D Secure page: true, once, when the person completed
// the page secureValidationPageUrl opened for it. The app's report of the outcome proves nothing.
bool takeSecureValidation(const LocalService& service, const std::string& transactionId);

// The js2ios:// address a BankID page link navigates to: the message object
// {"functionname", "args": [status, text], "success", "error"}, percent-escaped.
std::string bankIdMessageUrl(int status, const std::string& text);

}  // namespace tovan::service
