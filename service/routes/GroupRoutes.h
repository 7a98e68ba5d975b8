#pragma once

#include "service/world/GroupLedger.h"

namespace tovan::service {

class LocalService;
class OperatorWorld;

// The group calls against the world's groups (service/world/GroupLedger.h), each behind a known
// request token (else 1003), answered with "errorCode" and the answer's members at the top:
//   "SplitBillGroup/fetchAllGroups"               the caller's groups, latest change first,
//                                                 "startIndex" to "endIndex" (texts or numbers)
//   "SplitBillGroup/createGroup"                  a group with the caller as admin; unregistered
//                                                 numbers arrive encrypted
//   "SplitBillGroup/editGroup"                    name, photo, added and removed participants
//                                                 (admin only)
//   "SplitBillGroup/deleteGroup"                  (admin only)
//   "SplitBillParticipants/fetchAllParticipants"  members only; a deleted group has nobody, a
//                                                 removed member sees only the admin
//   "SplitBillGroupChat/fetchAllGroupChat"        newest first; what is handed out is read
//   "SplitBillGroupChat/sendMessageOnGroupChat"   members only, never a blank message
//   "SplitBillParticipants/markAsSettled"         own flag, or others' (admin only); the
//                                                 last one done starts the settlement
//   "SplitBillExpense/addExpense", "editExpense", "removeExpense"
//                                                 checked against the shares and the burden
//   "SplitBillExpense/fetchAllExpenseDistribution", "fetchAllExpensesByParticipant",
//   "fetchGroupBurden", "fetchSettlementExpense"  for members
// Refusals: GroupLedger::kNotMember, kNotAdmin, kNoSuchGroup, kBadRequest, kSettlementStarted,
// kNotAllowed, kOutOfBalance, kNoSuchExpense, kAboveCeiling.
void installGroupRoutes(LocalService& service);

// Whether a payment has settled a row: the groups' rule of who still holds a share asks it.
GroupLedger::RowSettled paidRows(OperatorWorld& world);

}  // namespace tovan::service
