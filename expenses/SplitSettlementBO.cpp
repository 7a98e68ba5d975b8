/*
 * Turns one settlement row of the service into the names, initials, status line, colour and role
 * that a screen can show. The row gives payer and receiver by id; both are looked up in the member
 * list, and the user's side sets a first role. Whether the settlement has started, whether the
 * user is admin and the transaction status may then overrule that role, each step reading what the
 * one before left in settleMentStatus.
 */
#include "expenses/SplitSettlementBO.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "core/Localized.h"
#include "groups/GroupBO.h"
#include "groups/GroupParticipantBO.h"
#include "platform/base/LooseValue.h"

namespace tovan {

namespace {

using plat::loose::integerValue;
using plat::loose::nullSafeMember;

// The first name rule: a first name "(null)" stands for the full name.
std::string firstNameOf(const GroupParticipantBO* member) {
    if (!member) return {};
    return member->strGroupUserFastName == "(null)" ? member->strGroupUserName : member->strGroupUserFastName;
}

}  // namespace

// Cuts at the first boundary ICU finds, so an e followed by a combining accent comes out whole,
// where taking one byte or one code unit would split it.
std::string SplitSettlementBO::firstCharacter(const std::string& text) {
    if (text.empty()) return {};
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Fallback for when ICU gives no iterator: one UTF-16 unit, or two when the text opens with a
    // surrogate pair, since half a pair is no valid character.
    int32_t end = unicode.length() > 0 ? 1 : 0;
    if (U_SUCCESS(status)) {
        characters->setText(unicode);
        characters->first();
        const int32_t next = characters->next();
        if (next != icu::BreakIterator::DONE) end = next;
    } else if (end == 1 && U16_IS_LEAD(unicode.charAt(0)) && unicode.length() > 1) {
        end = 2;
    }
    std::string out;
    unicode.tempSubString(0, end).toUTF8String(out);
    return out;
}

// A name of one or three words gives the first character of each, so "Ada Bo Cy" gives "ABC".
// Other counts, two included, use firstName and lastName as passed and ignore the words.
std::string SplitSettlementBO::initialsOf(const std::string& name, const std::string& firstName,
                                          const std::string& lastName) {
    std::string collapsed;
    // Writes a pair of blanks as one, so that "Ada  Bo" counts as two words and not as three with
    // an empty one between.
    for (size_t i = 0; i < name.size(); ++i) {
        collapsed += name[i];
        if (name[i] == ' ' && i + 1 < name.size() && name[i + 1] == ' ') ++i;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t blank = collapsed.find(' ', start);
        parts.push_back(collapsed.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    if (parts.size() == 1 || parts.size() == 3) {
        std::string out;
        for (const auto& part : parts) out += firstCharacter(part);
        return out;
    }
    return firstCharacter(firstName) + firstCharacter(lastName);
}

void SplitSettlementBO::getSettlementBOWithArrGroupmember(
    const plat::Json& row, const std::vector<std::shared_ptr<GroupParticipantBO>>& members) {
    // 1
    strNoImageFromName.clear();
    strSettlementStatus.clear();
    strSettlementid.clear();
    settleMentStatus = 5;
    // 2
    strAmount = nullSafeMember(row, "amount");
    strParticipantBorrowID = nullSafeMember(row, "splitBillParticipantFrom");
    // The admin is that of the shared group instance, not looked up by the row's own group id, so
    // that instance must hold the row's group when this runs.
    const auto group = GroupBO::groupShardInstance();
    const auto admin = group ? group->getAdminUser() : nullptr;
    const bool userIsAdmin = admin && admin->isLoginUser;
    const auto payer = getparticiPantIdWithArrayofGroupMember(strParticipantBorrowID, members);
    // 3
    strParticipantBorrowerName = payer ? payer->strGroupUserName : std::string();
    strParticipantBorrowerFirstName = firstNameOf(payer.get());
    const std::string payerName = strParticipantBorrowerName;
    // 4
    strSettlementid = nullSafeMember(row, "expenseSettlementId");
    strTransactionRequestId = nullSafeMember(row, "requestTransactionId");
    strTransactionSendId = nullSafeMember(row, "p2pTransactionId");
    intstatus = integerValue(nullSafeMember(row, "status"));
    strRequestId = nullSafeMember(row, "expenseRequestId");
    // 5
    if (payer && payer->isLoginUser) {
        settleMentStatus = 2;
        strParticipantBorrowerName = L("YOU_TEXT");
        strSettlementStatus = L("SWIPE_RIGHT_TO_SETTLE_TEXT");
        colorSettlementStatusColor = actionColor();
    }
    // 6
    strimgBorrowerUserID = payer ? payer->strImageId : std::string();
    if (integerValue(strimgBorrowerUserID) == 0) {
        if (payer && payer->isLoginUser) strNoImageFromName = L("YOU_TEXT");
        else if (!payerName.empty() && payer) strNoImageFromName = initialsOf(payerName, firstNameOf(payer.get()), payer->strGroupUserLastName);
    }
    // 7
    strParticipantOweID = nullSafeMember(row, "splitBillParticipantTo");
    const auto receiver = getparticiPantIdWithArrayofGroupMember(strParticipantOweID, members);
    strParticipantOweFirstName = firstNameOf(receiver.get());
    stroweName = receiver ? receiver->strGroupUserName : std::string();
    // Done before receiverName is copied, so the initials too are taken from the number.
    if (stroweName == "<null>" && receiver) stroweName = receiver->strMobileNumber;
    const std::string receiverName = stroweName;
    // 8
    if (receiver && receiver->isLoginUser) {
        // Comes after step 5, so a row with the user on both sides ends as 1.
        settleMentStatus = 1;
        stroweName = L("YOU_TEXT");
        strSettlementStatus = L("SWIPE_LEFT_TO_SETTLE_TEXT");
        colorSettlementStatusColor = actionColor();
    }
    // 9
    strimgOwsUserId = receiver ? receiver->strImageId : std::string();
    strgroupId = nullSafeMember(row, "splitBillGroupId");
    strNoImageToName.clear();
    if (integerValue(strimgOwsUserId) == 0) {
        if (receiver && receiver->isLoginUser) strNoImageToName = L("YOU_TEXT");
        else if (!receiverName.empty() && receiver) strNoImageToName = initialsOf(receiverName, firstNameOf(receiver.get()), receiver->strGroupUserLastName);
    }

    const bool started = integerValue(strSettlementid) != 0;
    const bool hasTransaction = integerValue(strTransactionRequestId) != 0 || integerValue(strTransactionSendId) != 0;
    // Puts the transaction's state on the row. Status 3 gives the settled line, the settled colour
    // and role 3; status 8 changes only the line, so the role stays as it was. Outside 1 to 9
    // nothing changes, which also keeps the index into lines in range.
    auto applyTransaction = [&] {
        static const char* const lines[] = {"PENDING_TEXT", "REFUNDED_TEXT", "SETTLED_TEXT",
                                            "REJECTED_TEXT", "MONEY_REQUEST_SENT_TEXT", "MONEY_REQUEST_ACCEPTED_TEXT",
                                            "MONEY_REQUEST_REJECTED_TEXT", "MONEY_REQUEST_FAILED_TEXT", "MONEY_REQUEST_CANCEL_TEXT"};
        if (intstatus < 1 || intstatus > 9) return;
        strSettlementStatus = L(lines[intstatus - 1]);
        // A rejected payment or a rejected, failed or cancelled request leaves the row open.
        if (intstatus == 4 || intstatus >= 7) return;
        settleMentStatus = 3;
        if (intstatus == 3) colorSettlementStatusColor = settledColor();
    };
    // 10
    if (!started) {
        // Before the start only the admin gets a role to act in: 1 or 2 from above is kept, and 5
        // becomes 1. Anyone else gets 4, even as payer or receiver, which also keeps step 12 away
        // from the row.
        if (userIsAdmin) {
            if (settleMentStatus == 5) settleMentStatus = 1;
            strSettlementStatus = L("SWIPE_TO_SETTLE");
            colorSettlementStatusColor = actionColor();
        } else {
            settleMentStatus = 4;
            strSettlementStatus = L("NOT_SETTLED_STATUS_TEXT");
            colorSettlementStatusColor = notSettledColor();
        }
    }
    // 11
    if (settleMentStatus == 5) {
        // Only a started row can still be 5 here, as step 10 turned the others into 1 or 4. An
        // admin gets 1 and goes on to step 12, which applies any transaction; other users stay 5
        // unless the transaction moves them to 3.
        if (userIsAdmin && started) {
            settleMentStatus = 1;
            strSettlementStatus = L("SWIPE_LEFT_TO_SETTLE_TEXT");
            colorSettlementStatusColor = actionColor();
        } else {
            strSettlementStatus = L("NOT_SETTLED_STATUS_TEXT");
            colorSettlementStatusColor = notSettledColor();
            if (hasTransaction) applyTransaction();
        }
    }
    // 12
    if ((settleMentStatus == 1 || settleMentStatus == 2) && hasTransaction) applyTransaction();
}

}  // namespace tovan
