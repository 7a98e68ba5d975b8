#pragma once
#include <cstdint>

namespace tovan::service {

class LocalService;

// The person-to-person operations against the world's ledger (service/world/P2PLedger.h), each
// behind a known request token (else 1003):
//   "profile/searchP2PProfile"              the ledger's people by number: every registered
//                                           person, the caller too, and the demo people
//   "chatV01/getAllRecentMessagesV01"       latest entry per counterpart, by "searchText", with
//                                           each one's "unreadCount" and their "totalUnreadCount"
//   "profile/getUnreadCounts"               the unread counts of the people list and of the
//                                           groups (service/world/GroupLedger.h); purchases 3
//   "chatV02/getMessagesByUserV02"          the conversation with "mobileNumber" (encrypted),
//                                           newest first ("messages"); reading it marks it read
//   "chatV01/sendMessageV01"                a chat message
//   "payment/getSurchargeFeeBeforePayment"  1 % of amounts above 200 kr, else 0
//   "v1/payment/p2p/approve"                money to a person, or paying a request of theirs;
//                                           when the world's card issuer asks for it
//                                           (OperatorWorld::cardPaymentNeedsSecureValidation)
//                                           the 3-D Secure check comes first
//   "v1/payment/p2p/authenticate"           the 3-D Secure outcome of such a payment: paid only
//                                           when the person completed the page the service
//                                           opened for it (takeSecureValidation), else
//                                           kSecureValidationFailed, and only with the card the
//                                           check was for while that is still one of the payer's
//                                           usable cards with the number and expiry checked
//                                           (OperatorWorld::usableCardAsChecked), else
//                                           OperatorWorld::kNoSuchCard with its reason
//                                           (detail::checkedCardGoneText); the hold is spent
//                                           either way.
//                                           The hold is the person's and goes with its page
//                                           (SecureValidationRecords: its time and the cap of
//                                           a person's pages): after that, kNoSuchRequest.
//                                           A limit met since the approve refuses it with the
//                                           limit's code and reason, as the approve would.
//                                           Its "netsTransactionId" is "N" and random digits
//   "v1/payment/splitbill/approve" and "/authenticate", "splitBillPayment/requestPayment"
//                                           the same for a row of a group's settlement
//                                           ("expenseSettlementId"): only the row's payer pays,
//                                           its receiver the row's amount, once; only its
//                                           receiver, or the group's admin on the receiver's
//                                           behalf, asks the payer for that amount, once, and
//                                           paying that request pays the receiver. Otherwise
//                                           GroupLedger::kNotTheRow or kRowSettled; a row the
//                                           caller's groups do not have, kNoSuchRequest
//   "payment/requestPaymentV02"             asking a person with a profile for money
//   "payment/rejectRequestPayment"          rejecting a pending request asked of the user, once
//   "chatV01/getUserDetailsV01"             a request with the person who asks
//   "payment/getTransactionDetailsV02"      what a money entry went through, as it recorded
//                                           them (encrypted): the card that paid, with its
//                                           scheme, to its payer only, and the account it
//                                           went into
//   "payment/getReceivePendingTransaction"  money waiting for the user ("lstTransactionDTO")
// A payment names one of the payer's own usable cards (OperatorWorld::usableCard, else
// OperatorWorld::kNoSuchCard with its reason in the phone's language, detail::notOwnCardText, as
// every road that pays answers it), which its entry records with the account it went into; a
// request it pays is one the ledger issued to the payer, still pending, paid with exactly its
// amount (else kNoSuchRequest); every amount is read by
// detail::paymentOre (else kInvalidAmount). A payment or money request that passes one of the
// payer's (or asker's) limits is refused with the limit's code and its reason in the phone's
// language (limitRefusal, service/routes/ProfileRoutes.h). A deleted profile is no person: it is not
// found, paid or asked (kNoSuchPerson), and nothing it made shows (P2PLedger::forgetPerson).
// Refusals: kNoSuchPerson, kNoSuchRequest, kInvalidAmount, kSecureValidationFailed, OperatorWorld::kNoSuchCard,
// kDailyCountReached, kWeeklyCountReached, kWeeklySumPassed, kYearlySumPassed.
void installP2PRoutes(LocalService& service);

inline constexpr int kNoSuchRequest = 1024;         // unknown, or no longer pending
inline constexpr int kNoSuchPerson = 1025;          // not a person the user can pay or ask
inline constexpr int kInvalidAmount = 6001;         // zero, negative, unreadable or above the ceiling
inline constexpr int kSecureValidationFailed = 6002;  // 3-D Secure ended without success

}  // namespace tovan::service
